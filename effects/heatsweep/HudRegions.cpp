#include "effects/heatsweep/HudRegions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace heatsweep
{
namespace
{
// Pixels added around every piece: covers the rounding between these
// doubles and the program's floats many times over.
constexpr double kMargin = 1.0;

// Through the program's own location cache: no name lookup after the first
// frame.
void ReadFloats(const ffglex::FFGLShader& program, const char* name, float* v)
{
    const GLint at = program.Location(name);
    if (at >= 0) glGetUniformfv(program.GetGLID(), at, v);
}

void ReadInt(const ffglex::FFGLShader& program, const char* name, int& v)
{
    const GLint at = program.Location(name);
    if (at >= 0) glGetUniformiv(program.GetGLID(), at, &v);
}

// The pieces of one person's marks, boxes in P space: the person's marks are
// nothing outside them, so a region needs the person's bit only where it
// meets one of them (not wherever it meets the person's whole box, which
// would make every region inside a large box draw that person too).
struct BoxP
{
    static constexpr int kMax = 12; // a person has at most nine pieces
    double box[kMax][4] = {};
    int count = 0;
    bool nan = false;
    void Take(double ax, double ay, double bx, double by)
    {
        if (std::isnan(ax) || std::isnan(ay) || std::isnan(bx) || std::isnan(by)) nan = true;
        if (count == kMax) return;
        double* b = box[count++];
        b[0] = std::min(ax, bx);
        b[1] = std::min(ay, by);
        b[2] = std::max(ax, bx);
        b[3] = std::max(ay, by);
    }
};

// P space to the list's pixels.
class Placer
{
  public:
    Placer(const HudInputs& in, fx::MainRegionList& list) : out(list)
    {
        A = in.resolution[0] / std::max(in.resolution[1], 1.0f);
        sx = A != 0.0f ? out.Width() / static_cast<double>(A) : 0.0;
        sy = out.Height();
    }
    void Add(double x0, double y0, double x1, double y1)
    {
        out.Add(x0 * sx, y0 * sy, x1 * sx, y1 * sy, kMargin, 0);
    }
    // A piece of a person: added, and kept with the person's pieces.
    void Piece(BoxP& pieces, double x0, double y0, double x1, double y1)
    {
        Add(x0, y0, x1, y1);
        pieces.Take(x0, y0, x1, y1);
    }
    // Every region that meets one of the pieces gets the bits.
    void Mark(const BoxP& pieces, uint32_t bits)
    {
        if (pieces.nan)
        {
            out.Mark(NAN, NAN, NAN, NAN, kMargin, bits);
            return;
        }
        for (int i = 0; i < pieces.count; ++i)
        {
            const double* b = pieces.box[i];
            out.Mark(b[0] * sx, b[1] * sy, b[2] * sx, b[3] * sy, kMargin, bits);
        }
    }

    float A;

  private:
    fx::MainRegionList& out;
    double sx, sy;
};

float BrandW(const HudInputs& in, int k)
{
    return k >= 0 && k < std::min(in.brandLines, kMaxRows) ? in.brandWidth[k] : 0.0f;
}

// scaleMarks: the two bars with their ticks, 0.07 to 0.89 high; the ticks'
// coverage reaches half a pixel past their inner ends.
void PlaceScales(Placer& p, float px)
{
    p.Add(0.02, 0.07, 0.046 + 0.5 * px, 0.89);
    p.Add(p.A - 0.046 - 0.5 * px, 0.07, p.A - 0.02, 0.89);
}

// captionMarks: the caption rows, the logo after the fourth, the rule.
void PlaceCaptions(const HudInputs& in, Placer& p, float px)
{
    const float A = p.A;
    const float h = 0.036f * in.textSize;
    const float ty = 1.0f - 0.04f - 0.81f * h;
    for (int k = 0; k < 5; ++k)
    {
        if (!(k < std::min(in.brandLines, kMaxRows))) continue; // no line, no ink
        float x = 0.06f, y = ty, rh = h;
        if (k == 4)
        {
            y = 0.022f;
            rh = h * 0.9f;
        }
        else if (k > 0)
            x = A * (k == 1 ? 0.36f : (k == 2 ? 0.53f : 0.64f));
        p.Add(x, y, x + static_cast<double>(BrandW(in, k)) * rh, y + rh);
    }
    const bool withText = in.logoInfo[0] > 0.5f && std::lround(in.logoInfo[2]) == 1;
    if (withText)
    {
        const float lh = h * 1.25f * in.logoPos[2];
        const float asp = std::max(in.logoInfo[1], 0.05f);
        const double ox = A * 0.64f + BrandW(in, 3) * h + h * 0.35f + in.logoPos[0] * h * 3.0f;
        const double oy = ty + (h - lh) * 0.5f + in.logoPos[1] * h * 3.0f;
        p.Add(ox, oy, ox + lh * asp, oy + lh);
    }
    // The rule's coverage reaches half a pixel past its ends and edges.
    const double ry = ty - h * 0.35f;
    p.Add(0.05 - 0.5 * px, ry - 1.1 * px, A - 0.05 + 0.5 * px, ry + 1.1 * px);
}

// person and personMarks: frame, centre cross, head corners, tag with name
// and dot, temperature, foot marker; then every region one of the pieces
// meets gets its bit.
void PlacePerson(const HudInputs& in, Placer& p, int i, float px, BoxP& box)
{
    const float A = p.A;
    const float* b = in.blobBox[i];
    const double lw = 1.2 * px;
    const double lox = b[0] * A, loy = b[1], hix = b[2] * A, hiy = b[3];
    const double cx = (lox + hix) * 0.5, cy = (loy + hiy) * 0.5;
    const double hsx = (hix - lox) * 0.5, hsy = (hiy - loy) * 0.5;
    const double th = 0.03 * in.textSize;
    const float id = in.blobInfo[i][1];

    // Frame: within lw of the box outline (a box turned inside out draws
    // only near its centre).
    if (hsx >= 0.0 && hsy >= 0.0)
    {
        p.Piece(box, cx - hsx - lw, cy + hsy - lw, cx + hsx + lw, cy + hsy + lw);
        p.Piece(box, cx - hsx - lw, cy - hsy - lw, cx + hsx + lw, cy - hsy + lw);
        p.Piece(box, cx - hsx - lw, cy - hsy - lw, cx - hsx + lw, cy + hsy + lw);
        p.Piece(box, cx + hsx - lw, cy - hsy - lw, cx + hsx + lw, cy + hsy + lw);
    }
    else
        p.Piece(box, cx - std::abs(hsx) - lw, cy - std::abs(hsy) - lw, cx + std::abs(hsx) + lw,
                cy + std::abs(hsy) + lw);

    // Centre cross.
    p.Piece(box, cx - 0.012, cy - 0.012, cx + 0.012, cy + 0.012);

    // Head corners: the upper half of a square around the head centre.
    const double hr = std::abs(hsx * 0.42);
    const double hcx = cx, hcy = hiy - hsx * 0.42 * 1.1 - th * 1.3;
    p.Piece(box, hcx - hr - lw, hcy, hcx + hr + lw, hcy + hr + lw);

    // Name tag: background, name (row 5 + id mod 8; the widest row for an id
    // no integer can hold), red dot.
    float nameW = 0.0f;
    if (std::abs(id) < 1e9f)
        nameW = BrandW(in, 5 + (static_cast<int>(std::floor(id + 0.5f)) & 7));
    else
        for (int k = 5; k < 13; ++k)
            nameW = std::max(nameW, BrandW(in, k));
    const double tox = lox, toy = hiy + 0.006;
    const double tagW = std::max(nameW * th + th * 1.2, hsx * 2.0 * 0.85);
    const double dotR = std::abs(th * 0.18);
    const double dotX = tox + tagW - th * 0.4;
    const double textX1 = tox + th * 0.2 + nameW * th;
    p.Piece(box, std::min({tox, tox + th * 0.2, dotX - dotR}), toy - th * 0.04,
            std::max({tox + tagW, textX1, dotX + dotR}), std::max(toy + th, toy + th * 0.96));

    // Body temperature: six cells 0.75 h wide, h = 0.75 th.
    const double nx = tox + tagW - th * 4.4, ny = toy - th * 0.95, nh = th * 0.75;
    p.Piece(box, nx, ny, nx + 6.0 * 0.75 * nh, ny + nh);

    // Foot marker.
    p.Piece(box, cx - 0.008 / 1.7, loy - 0.03, cx + 0.008 / 1.7, loy - 0.022);
}
} // namespace

void ReadHudInputs(const ffglex::FFGLShader& program, HudInputs& in)
{
    char name[32];
    ReadFloats(program, "resolution", in.resolution);
    ReadInt(program, "blobCount", in.blobCount);
    const int n = std::clamp(in.blobCount, 0, kMaxPeople);
    for (int i = 0; i < n; ++i)
    {
        std::snprintf(name, sizeof name, "blobBox[%d]", i);
        ReadFloats(program, name, in.blobBox[i]);
        std::snprintf(name, sizeof name, "blobInfo[%d]", i);
        ReadFloats(program, name, in.blobInfo[i]);
    }
    ReadInt(program, "brandLines", in.brandLines);
    const int rows = std::clamp(in.brandLines, 0, 13); // captions 0 to 4, names 5 to 12
    for (int k = 0; k < rows; ++k)
    {
        float row[4] = {0, 0, 0, 0};
        std::snprintf(name, sizeof name, "brandRow[%d]", k);
        ReadFloats(program, name, row);
        in.brandWidth[k] = row[3];
    }
    ReadFloats(program, "brandLogoInfo", in.logoInfo);
    ReadFloats(program, "brandLogoPos", in.logoPos);
    ReadFloats(program, "Labels", &in.labels);
    ReadFloats(program, "Bars", &in.bars);
    ReadFloats(program, "Text_Size", &in.textSize);
}

void PlaceHudRegions(const HudInputs& in, fx::MainRegionList& out)
{
    Placer p(in, out);
    const float px = 1.0f / std::max(in.resolution[1], 1.0f);
    if (in.bars > 0.0f) PlaceScales(p, px);
    if (!(in.labels > 0.0f)) return;
    PlaceCaptions(in, p, px);
    BoxP boxes[kMaxPeople];
    bool shown[kMaxPeople] = {};
    const int n = std::clamp(in.blobCount, 0, kMaxPeople);
    for (int i = 0; i < n; ++i)
    {
        // The program leaves out a person below 0.02 (a NaN alpha stays in).
        if (in.blobInfo[i][0] * in.labels < 0.02f) continue;
        shown[i] = true;
        PlacePerson(in, p, i, px, boxes[i]);
    }
    for (int i = 0; i < n; ++i)
        if (shown[i]) p.Mark(boxes[i], 1u << i);
}
} // namespace heatsweep
