#pragma once
// CPU references of the HeatSweep effect for its GPU tests: the heat value
// and palette, the temperature scales, the person marks (with empty name
// rows, whose text has no ink), the rule under the captions, the 5 x 7 font
// and the temperature writer, plus a frame comparison that skips pixels
// whose expected value jumps within a hair of their centre and accepts any
// of several expectations where the noise's precision leaves a choice.
#include "GpuFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace heatref
{
struct C3
{
    double r, g, b;
};
// Premultiplied colour with alpha.
struct PM
{
    double r, g, b, a;
};

inline double Smooth(double e0, double e1, double x)
{
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

inline C3 Mix(C3 a, C3 b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline C3 Grey(double v)
{
    return {v, v, v};
}

// --- heat --------------------------------------------------------------------

inline const C3 kTherm[9] = {{0.391, 0.192, 0.241}, {0.461, 0.209, 0.285}, {0.656, 0.184, 0.571},
                             {0.796, 0.182, 0.667}, {0.854, 0.191, 0.601}, {0.885, 0.205, 0.533},
                             {0.893, 0.276, 0.451}, {0.905, 0.380, 0.297}, {0.918, 0.659, 0.274}};

inline C3 ThermPink(double x)
{
    x = std::clamp(x, 0.0, 1.0) * 8.0;
    int i = std::min(static_cast<int>(x), 7);
    return Mix(kTherm[i], kTherm[i + 1], x - i);
}

// The noise runs in single precision like the shader's.
inline float Fract(float v)
{
    return v - std::floor(v);
}
inline float Hash11(float p)
{
    p = Fract(p * 0.1031f);
    p *= p + 33.33f;
    p *= p + p;
    return Fract(p);
}
inline float Hash21(float x, float y)
{
    float a = Fract(x * 0.1031f), b = Fract(y * 0.1031f), c = Fract(x * 0.1031f);
    float d = a * (b + 33.33f) + b * (c + 33.33f) + c * (a + 33.33f);
    a += d;
    b += d;
    c += d;
    return Fract((a + b) * c);
}

// fbm2 in single precision, and what it would be had a lattice hash wrapped
// the other way. The hash's last fract takes an argument of up to ~20000, so
// only about 1/500 of precision is left: the GPU's lattice values differ a
// little, and one that lies next to a whole number may come out near 0 on one
// side and near 1 on the other, which moves a whole noise cell. `flips` gets
// the change of the result for each lattice value within kWrap of a wrap.
constexpr float kWrap = 0.01f;
inline float Fbm2(float x, float y, std::vector<float>* flips = nullptr)
{
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    float sum = 0.0f, amp = 0.5f;
    for (int k = 0; k < 5; ++k)
    {
        const float ix = std::floor(x), iy = std::floor(y), fx = x - ix, fy = y - iy;
        const float ux = fx * fx * (3.0f - 2.0f * fx), uy = fy * fy * (3.0f - 2.0f * fy);
        const float v[4] = {Hash21(ix, iy), Hash21(ix + 1, iy), Hash21(ix, iy + 1),
                            Hash21(ix + 1, iy + 1)};
        const float w[4] = {(1 - ux) * (1 - uy), ux * (1 - uy), (1 - ux) * uy, ux * uy};
        const float lo = v[0] + (v[1] - v[0]) * ux, hi = v[2] + (v[3] - v[2]) * ux;
        sum += amp * (lo + (hi - lo) * uy);
        for (int j = 0; j < 4 && flips; ++j)
            if (v[j] < kWrap || v[j] > 1.0f - kWrap)
                flips->push_back((v[j] < kWrap ? 1.0f : -1.0f) * amp * w[j] / 0.96875f);
        const float rx = c * x - s * y, ry = s * x + c * y;
        x = rx * 2.03f + 11.7f;
        y = ry * 2.03f + 11.7f;
        amp *= 0.5f;
    }
    return sum / 0.96875f;
}

// The heat values of straight luma L at P and time t that a pixel may show:
// the plain one first, then those with any combination of up to four of its
// lattice wraps (see Fbm2).
inline std::vector<double> HeatValues(double L, double Px, double Py, double t, double heat)
{
    std::vector<float> flips;
    const float tt = static_cast<float>(t) * 0.1f;
    const double n = heat != 0.0 ? Fbm2(static_cast<float>(Px) * 3.0f + tt,
                                        static_cast<float>(Py) * 3.0f + tt, &flips)
                                 : 0.5;
    const size_t k = std::min<size_t>(flips.size(), 4);
    std::vector<double> all;
    for (size_t m = 0; m < (size_t{1} << k); ++m)
    {
        double d = 0;
        for (size_t j = 0; j < k; ++j)
            if (m >> j & 1) d += flips[j];
        all.push_back(std::clamp(L * 0.85 + 0.12 + (n + d - 0.5) * heat, 0.0, 1.0));
    }
    return all;
}

// The plain heat value.
inline double HeatValue(double L, double Px, double Py, double t, double heat)
{
    return HeatValues(L, Px, Py, t, heat)[0];
}

// Body temperature of a blob id.
inline double Temperature(double id)
{
    return 36.1 + 0.9 * Hash11(static_cast<float>(id) * 2.1f);
}

// --- 5 x 7 font --------------------------------------------------------------

inline const int kFont57[46][7] = {
    {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {14, 17, 16, 16, 16, 17, 14},
    {30, 17, 17, 17, 17, 17, 30}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16},
    {14, 17, 16, 23, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17}, {14, 4, 4, 4, 4, 4, 14},
    {7, 2, 2, 2, 2, 18, 12},      {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31},
    {17, 27, 21, 21, 17, 17, 17}, {17, 17, 25, 21, 19, 17, 17}, {14, 17, 17, 17, 17, 17, 14},
    {30, 17, 17, 30, 16, 16, 16}, {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 20, 18, 17},
    {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},       {17, 17, 17, 17, 17, 17, 14},
    {17, 17, 17, 17, 17, 10, 4},  {17, 17, 17, 21, 21, 21, 10}, {17, 17, 10, 4, 10, 17, 17},
    {17, 17, 10, 4, 4, 4, 4},     {31, 1, 2, 4, 8, 16, 31},     {14, 17, 19, 21, 25, 17, 14},
    {4, 12, 4, 4, 4, 4, 14},      {14, 17, 1, 2, 4, 8, 31},     {31, 2, 4, 2, 1, 17, 14},
    {2, 6, 10, 18, 31, 2, 2},     {31, 16, 30, 1, 1, 17, 14},   {6, 8, 16, 30, 17, 17, 14},
    {31, 1, 2, 4, 8, 8, 8},       {14, 17, 17, 14, 17, 17, 14}, {14, 17, 17, 15, 1, 2, 12},
    {0, 0, 0, 0, 0, 0, 0},        {0, 0, 0, 31, 0, 0, 0},       {4, 4, 4, 4, 4, 0, 4},
    {0, 0, 0, 0, 0, 12, 12},      {14, 17, 1, 2, 4, 0, 4},      {0, 12, 12, 0, 12, 12, 0},
    {1, 2, 2, 4, 8, 8, 16},       {25, 26, 2, 4, 8, 11, 19},    {0, 4, 4, 31, 4, 4, 0},
    {12, 18, 18, 12, 0, 0, 0}};

// The character of glyph code g (UTF-8).
inline std::string GlyphChar(int g)
{
    static const char* kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -!.?:/%+";
    if (g == 45) return "\xC2\xB0";
    return g >= 0 && g < 45 ? std::string(1, kChars[g]) : std::string("#");
}

// Glyph in a 6 x 8 cell, lp in [0, 1)^2 inside the cell.
inline double Glyph57(double lx, double ly, int code)
{
    if (!(lx >= 0 && lx < 1 && ly >= 0 && ly < 1)) return 0.0;
    int cx = static_cast<int>(std::floor(lx * 6)), cy = static_cast<int>(std::floor(ly * 8));
    if (cx > 4 || cy < 1 || cy > 7) return 0.0;
    return (kFont57[code][7 - cy] >> (4 - cx)) & 1;
}

// v with one decimal, a degree sign and C, in six cells 0.75 h wide.
inline double NumC(double Px, double Py, double ox, double oy, double h, double v)
{
    double qx = (Px - ox) / (0.75 * h), qy = (Py - oy) / h;
    double ci = std::floor(qx);
    if (!(qy >= 0 && qy < 1 && ci >= 0 && ci <= 5)) return 0.0;
    const long iv = std::lround(std::floor(v * 10 + 0.5));
    const int cell = static_cast<int>(ci);
    const int codes[6] = {26 + static_cast<int>(iv / 100 % 10),
                          26 + static_cast<int>(iv / 10 % 10),
                          39,
                          26 + static_cast<int>(iv % 10),
                          45,
                          2};
    return Glyph57(qx - ci, qy, codes[cell]);
}

// Reads six glyph cells written at org (pixel units, bottom-left) with cell
// height h: each cell must show a glyph of the table exactly, its spacing
// column and bottom row blank; "#" stands for a cell that matches none.
inline std::string ReadCells(const std::function<bool(int, int)>& ink, double ox, double oy,
                             double h)
{
    std::string s;
    const double cw = 0.75 * h;
    for (int ci = 0; ci < 6; ++ci)
    {
        auto at = [&](int col, int cy)
        {
            double x = ox + (ci + (col + 0.5) / 6.0) * cw, y = oy + (cy + 0.5) / 8.0 * h;
            return ink(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
        };
        int rows[7] = {};
        bool blankOk = !at(5, 0);
        for (int col = 0; col < 6; ++col)
            blankOk = blankOk && !at(col, 0);
        for (int r = 0; r < 7; ++r)
        {
            for (int col = 0; col < 5; ++col)
                rows[r] |= at(col, 7 - r) ? 1 << (4 - col) : 0;
            blankOk = blankOk && !at(5, 7 - r);
        }
        int found = -1;
        for (int g = 0; g < 46 && found < 0; ++g)
            if (std::equal(rows, rows + 7, kFont57[g])) found = g;
        s += blankOk && found >= 0 ? GlyphChar(found) : std::string("#");
    }
    return s;
}

// --- HUD ---------------------------------------------------------------------

// An opaque colour at the given coverage over the premultiplied HUD.
inline void Mark(PM& hud, C3 c, double cov)
{
    const double k = 1.0 - cov;
    hud = {c.r * cov + hud.r * k, c.g * cov + hud.g * k, c.b * cov + hud.b * k, cov + hud.a * k};
}

struct View
{
    int w, h;
    double A() const { return static_cast<double>(w) / h; }
    double Px() const { return 1.0 / h; }
};

// Share of a pixel px wide covered by a band of half width hw whose centre is
// d from the pixel's centre (the ticks and the rule are drawn with it).
inline double BandCover(double d, double hw, double px)
{
    const double a = std::fabs(d) / px, r = hw / px;
    return std::clamp(std::min(0.5, r - a) - std::max(-0.5, -r - a), 0.0, 1.0);
}

inline C3 BarColour(double tt)
{
    return Mix(C3{0.42, 0.2, 0.95}, Mix(C3{0.95, 0.25, 0.6}, C3{1.0, 0.9, 0.2}, Smooth(0.5, 1, tt)),
               Smooth(0, 0.55, tt));
}

inline void Scales(PM& hud, const View& v, double x, double y, double bars)
{
    if (bars <= 0) return;
    for (int sd = 0; sd < 2; ++sd)
    {
        const double qx = x - (sd == 0 ? 0.02 : v.A() - 0.034), qy = y - 0.07;
        if (qx > 0 && qx < 0.014 && qy > 0 && qy < 0.82)
            Mark(hud, BarColour(sd == 0 ? qy / 0.82 : 1 - qy / 0.82), std::min(bars * 1.43, 1.0));
        const double tick = std::fabs(qy - 0.041 * std::floor(qy / 0.041 + 0.5));
        const double cover = BandCover(tick, 0.7 * v.Px(), v.Px()) *
                             BandCover(qx - (sd == 0 ? 0.021 : -0.007), 0.005, v.Px());
        if (cover > 0 && qy >= 0 && qy <= 0.82) Mark(hud, Grey(0.8), 0.7 * bars * cover);
    }
}

struct Blob
{
    double x0, y0, x1, y1, alpha, id;
};

struct Geometry // of one blob's marks, P space
{
    double lox, loy, hix, hiy, cx, cy, hsx, hsy, th, tox, toy, tagW, numX, numY, numH;
};

// nameWidth: the name row's width in line heights (0 for an empty row).
inline Geometry Place(const View& v, const Blob& b, double textSize, double nameWidth = 0)
{
    Geometry g{};
    g.lox = b.x0 * v.A();
    g.loy = b.y0;
    g.hix = b.x1 * v.A();
    g.hiy = b.y1;
    g.cx = (g.lox + g.hix) / 2;
    g.cy = (g.loy + g.hiy) / 2;
    g.hsx = (g.hix - g.lox) / 2;
    g.hsy = (g.hiy - g.loy) / 2;
    g.th = 0.03 * textSize;
    g.tox = g.lox;
    g.toy = g.hiy + 0.006;
    g.tagW = std::max(nameWidth * g.th + g.th * 1.2, g.hsx * 2 * 0.85);
    g.numX = g.tox + g.tagW - g.th * 4.4;
    g.numY = g.toy - g.th * 0.95;
    g.numH = g.th * 0.75;
    return g;
}

// Marks of one blob whose name row is empty.
inline void PersonMarks(PM& hud, const View& v, const Blob& b, double x, double y, double labels,
                        double textSize)
{
    const double al = b.alpha * labels;
    if (al < 0.02) return;
    const Geometry g = Place(v, b, textSize);
    const double px = v.Px(), lw = 1.2 * px;

    const double dx = std::fabs(x - g.cx) - g.hsx, dy = std::fabs(y - g.cy) - g.hsy;
    Mark(hud, Grey(0.85), (1 - Smooth(0, lw, std::fabs(std::max(dx, dy)))) * al * 0.75);

    const double ax = std::fabs(x - g.cx), ay = std::fabs(y - g.cy);
    if (std::max(ax, ay) <= 0.012)
        Mark(hud, Grey(0.95), (1 - Smooth(0, px, std::min(ax, ay))) * al);

    const double hr = g.hsx * 0.42;
    const double hqx = x - g.cx, hqy = y - (g.hiy - hr * 1.1 - g.th * 1.3);
    const double mx = std::max(std::fabs(hqx), std::fabs(hqy)),
                 mn = std::min(std::fabs(hqx), std::fabs(hqy));
    if (std::fabs(mx - hr) <= lw && mn >= hr * 0.6 && hqy >= 0) Mark(hud, {0.3, 1.0, 0.4}, al);

    if (x > g.tox && x < g.tox + g.tagW && y > g.toy && y < g.toy + g.th * 0.95)
        Mark(hud, Grey(0.92), al);
    const double r = g.th * 0.18;
    const double dd = std::hypot(x - (g.tox + g.tagW - g.th * 0.4), y - (g.toy + g.th * 0.47));
    Mark(hud, {0.95, 0.15, 0.2}, (1 - Smooth(r - px, r, dd)) * al);

    Mark(hud, {1.0, 0.3, 0.35}, NumC(x, y, g.numX, g.numY, g.numH, Temperature(b.id)) * al);

    const double tqx = x - g.cx, tqy = y - (g.loy - 0.022);
    if (std::fabs(tqx) * 1.7 <= tqy + 0.008 && tqy >= -0.008 && tqy <= 0) Mark(hud, Grey(0.95), al);
}

// The rule under the top captions (the captions themselves need text).
inline void Rule(PM& hud, const View& v, double x, double y, double labels, double textSize)
{
    if (labels <= 0) return;
    const double h = 0.036 * textSize, ty = 1 - 0.04 - 0.81 * h;
    const double cover = BandCover(y - (ty - h * 0.35), 0.6 * v.Px(), v.Px()) *
                         BandCover(x - v.A() * 0.5, v.A() * 0.5 - 0.05, v.Px());
    if (cover > 0) Mark(hud, Grey(0.8), 0.35 * labels * cover);
}

// The whole HUD with empty text rows and no logo.
struct Hud
{
    explicit Hud(View view, double barsValue = 0.7, double labelsValue = 1)
        : v(view), bars(barsValue), labels(labelsValue)
    {
    }
    View v;
    double bars, labels, textSize = 1;
    int count = 0;
    std::vector<Blob> blobs;

    PM At(double x, double y) const
    {
        PM hud{0, 0, 0, 0};
        Scales(hud, v, x, y, bars);
        if (labels > 0)
        {
            for (int i = 0; i < std::min(count, 16); ++i)
                PersonMarks(hud, v, blobs[i], x, y, labels, textSize);
            Rule(hud, v, x, y, labels, textSize);
        }
        return hud;
    }
};

// --- instance set-up -----------------------------------------------------------

// Every parameter a test here changes, at its default.
inline void Defaults(gputest::Rig& rig)
{
    const std::map<std::string, float> values = {
        {"Blob_Source", 2},  {"Threshold", 0.5f}, {"Max_Blobs", 8}, {"Blob_Smooth", 0.6f},
        {"Ghosts", 0.4f},    {"Bars", 0.7f},      {"Labels", 1},    {"Heat", 0.5f},
        {"Background", 0},   {"Text_Size", 1},    {"Volume_3D", 0}, {"Mix", 1},
        {"Studio_3D", 0},    {"Inertia", 1},      {"Scope", 0},     {"Mask_Source", 0},
        {"Luma_Key", 0.12f}, {"Logo_Place", 1}};
    for (const auto& [name, v] : values)
        rig.Set(name, v);
    rig.SetText("Top_Bar", "HEAT SWEEP|CAM I|\xC2\xB0"
                           "C|AIRPORT TERMINAL");
    rig.SetText("Bottom_Bar",
                "THE FOUNDRY ON ELM STREET RIVERTON \xE2\x80\xA2 SATURDAY JUNE 14TH 2025");
    rig.SetText("Names", "NOVA|KITE RUNNER|DJ MARLOW|BLUEPRINTS|YoY|SEAGLASS|FERN|ARO");
}

// "Person" scope on a fully transparent input with no ghosts: the effect's
// own layer is empty, so the output is the HUD alone.
inline void HudOnly(gputest::Rig& rig)
{
    rig.Set("Scope", 1);
    rig.Set("Mask_Source", 0);
    rig.Set("Ghosts", 0);
    rig.Fill([](int, int) { return gputest::Rgba{0, 0, 0, 0}; });
}

// --- comparison --------------------------------------------------------------

struct Rgba8
{
    double r, g, b, a; // 0..255
};

inline Rgba8 ToBytes(PM c)
{
    return {c.r * 255, c.g * 255, c.b * 255, c.a * 255};
}

inline double MaxDiff(Rgba8 x, Rgba8 y)
{
    return std::max(
        {std::fabs(x.r - y.r), std::fabs(x.g - y.g), std::fabs(x.b - y.b), std::fabs(x.a - y.a)});
}

// Writes a picture of 8-bit RGBA rows (bottom-up) as a PAM file.
inline std::string Dump(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/" + name + ".pam";
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fprintf(
            f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", w, h);
        for (int y = h - 1; y >= 0; --y)
            std::fwrite(&rgba[static_cast<size_t>(y) * w * 4], 1, static_cast<size_t>(w) * 4, f);
        std::fclose(f);
    }
    return path;
}

// Compares the output inside [x0, x1) x [y0, y1) with the expectations
// wants(P.x, P.y) (8-bit units; the pixel may match any of them, the first
// is the plain one) within tol. A pixel whose plain expectation moves by more
// than 2 levels when its centre shifts by 1/500 pixel sits on a hard edge
// where single and double precision may decide differently: it is skipped,
// and at most maxSkipped of the region may be. On failure both pictures are
// written out.
using Wants = std::function<std::vector<Rgba8>(double, double)>;
inline void CompareRegion(gputest::Rig& rig, const Wants& wants, int x0, int y0, int x1, int y1,
                          double tol, const std::string& what, double maxSkipped = 0.005)
{
    const std::vector<uint8_t> got = rig.ReadAll();
    std::vector<uint8_t> exp(got.size(), 0);
    const double u = 1.0 / rig.h, e = 0.002 * u;
    int bad = 0, skipped = 0, total = 0;
    std::ostringstream first;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            ++total;
            const double px = (x + 0.5) * u, py = (y + 0.5) * u;
            const std::vector<Rgba8> ws = wants(px, py);
            const Rgba8 w = ws.front();
            const size_t o = (static_cast<size_t>(y) * rig.w + x) * 4;
            exp[o] = static_cast<uint8_t>(std::lround(std::clamp(w.r, 0.0, 255.0)));
            exp[o + 1] = static_cast<uint8_t>(std::lround(std::clamp(w.g, 0.0, 255.0)));
            exp[o + 2] = static_cast<uint8_t>(std::lround(std::clamp(w.b, 0.0, 255.0)));
            exp[o + 3] = static_cast<uint8_t>(std::lround(std::clamp(w.a, 0.0, 255.0)));
            bool edge = false;
            for (auto [sx, sy] : {std::pair{e, 0.0}, {-e, 0.0}, {0.0, e}, {0.0, -e}})
                edge = edge || MaxDiff(w, wants(px + sx, py + sy).front()) > 2.0;
            if (edge)
            {
                ++skipped;
                continue;
            }
            const Rgba8 g{double(got[o]), double(got[o + 1]), double(got[o + 2]),
                          double(got[o + 3])};
            bool match = false;
            for (const Rgba8& c : ws)
                match = match || MaxDiff(g, c) <= tol;
            if (!match && bad++ < 5)
                first << " (" << x << "," << y << ") got " << g.r << " " << g.g << " " << g.b << " "
                      << g.a << " want " << w.r << " " << w.g << " " << w.b << " " << w.a << ";";
        }
    if (bad > 0)
    {
        std::string tag = what;
        for (char& c : tag)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        ADD_FAILURE() << what << ": " << bad << " of " << total << " pixels off by more than "
                      << tol << ":" << first.str() << "\n  got "
                      << Dump(tag + "_got", rig.w, rig.h, got) << ", want "
                      << Dump(tag + "_want", rig.w, rig.h, exp);
    }
    EXPECT_LE(skipped, maxSkipped * total) << what << ": too many pixels on hard edges";
}

// The same with one expectation per pixel.
inline void CompareRegion(gputest::Rig& rig, const std::function<Rgba8(double, double)>& want,
                          int x0, int y0, int x1, int y1, double tol, const std::string& what,
                          double maxSkipped = 0.005)
{
    CompareRegion(rig, Wants([&](double x, double y) { return std::vector<Rgba8>{want(x, y)}; }),
                  x0, y0, x1, y1, tol, what, maxSkipped);
}
} // namespace heatref
