// The common shader library on the GPU, through the real assembly and entry
// point (test module Library), against CPU references of its formulas in
// single precision. Each case is one frame; every pixel is one evaluation with
// inputs derived from its position (the shader side is
// tests/modules/Library.cpp, which uses the same case numbers and tables).
#include "GpuFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

using gputest::Rig;

namespace
{
// 96 / 64 is exactly 1.5, so kA has to change with the size. The tests also cut the frame into
// fixed bands (6 or 8 pixels per table entry, y < 21, row 63) and the compositing case writes the
// width as 96, so a new size touches them as well.
constexpr int kW = 96, kH = 64;
constexpr float kA = 1.5f; // aspect of kW x kH
constexpr float kPi = 3.14159265359f;

// Run sends these numbers as a float through the "Case" parameter. Renumbering one side alone
// would compare a frame with the wrong reference.
enum Case
{
    kHashA = 0,
    kHashB = 1,
    kNoise = 2,
    kSafePM = 3,
    kSafeMath = 4,
    kColour = 5,
    kComposite = 6,
    kMask = 7,
    kBrandLines = 8,
    kBrandDraw = 9,
    kBrandBold = 10,
    kScreenLogo = 11,
    kLogoText = 12,
    kEcho = 13,
    kDefault = 99,
};

struct V2
{
    float x, y;
};
struct V3
{
    float x, y, z;
};
struct V4
{
    float x, y, z, w;
};

// --- CPU references ----------------------------------------------------------

float Fract(float v)
{
    // Based on floor, so a negative input wraps upwards: -0.25 gives 0.75, where cutting off the
    // integer part would give -0.25. HashIn and the noise test both feed negative positions.
    return v - std::floor(v);
}
float Clamp(float v, float lo, float hi)
{
    // With this order of min and max a NaN in v comes out as NaN, so callers that must not pass
    // one on test for it first, as SafePM does.
    return std::min(std::max(v, lo), hi);
}
float Mix(float a, float b, float t)
{
    // This form gives exactly a at t = 0 and exactly b at t = 1; a + (b - a) * t could miss b by a
    // rounding error.
    return a * (1.0f - t) + b * t;
}
V3 Mix(V3 a, V3 b, float t)
{
    return {Mix(a.x, b.x, t), Mix(a.y, b.y, t), Mix(a.z, b.z, t)};
}
float Smooth(float a, float b, float x)
{
    float d = b - a;
    // Equal edges would divide by zero, so they become a hard step that is already 1 at x == a.
    // Otherwise x = 0.28 between 0.26 and 0.34 gives t = 0.25 and a result of 0.15625.
    float t = std::fabs(d) < 1e-20f ? (x >= a ? 1.0f : 0.0f) : Clamp((x - a) / d, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
float Luma(V3 c)
{
    return c.x * 0.299f + c.y * 0.587f + c.z * 0.114f;
}

// The order of the steps matters, because each line reads the p the line before left. For p = 1:
// 0.1031, then 0.1031 * 33.4331 = 3.44695, then 3.44695 * 6.8939 = 23.763, whose fraction is the
// 0.76297 quoted in the test below.
float Hash11(float p)
{
    p = Fract(p * 0.1031f);
    p *= p + 33.33f;
    p *= p + p;
    return Fract(p);
}

// p3 after the fract and the dot step with p3.yzx, or p3.yxz when `yxz`.
V3 HashStep(V2 p, V3 k, bool yxz)
{
    // Two inputs make three components: the third takes p.x again, scaled by k.z. With equal
    // factors, as in Hash21, q.x and q.z are therefore the same number.
    V3 q{Fract(p.x * k.x), Fract(p.y * k.y), Fract(p.x * k.z)};
    V3 o = yxz ? V3{q.y, q.x, q.z} : V3{q.y, q.z, q.x};
    // The sum is taken from the unmodified q and then added to all three components alike; adding
    // it one component at a time would change the later terms.
    float d = q.x * (o.x + 33.33f) + q.y * (o.y + 33.33f) + q.z * (o.z + 33.33f);
    return {q.x + d, q.y + d, q.z + d};
}
float Hash21(V2 p)
{
    V3 q = HashStep(p, {0.1031f, 0.1031f, 0.1031f}, false);
    return Fract((q.x + q.y) * q.z);
}
V2 Hash22(V2 p)
{
    V3 q = HashStep(p, {0.1031f, 0.1030f, 0.0973f}, false);
    return {Fract((q.x + q.y) * q.z), Fract((q.x + q.z) * q.y)};
}
V3 Hash32(V2 p)
{
    V3 q = HashStep(p, {0.1031f, 0.1030f, 0.0973f}, true);
    return {Fract((q.x + q.y) * q.z), Fract((q.x + q.z) * q.y), Fract((q.y + q.z) * q.x)};
}

float VNoise(V2 p)
{
    // i is the lattice corner below p and f the position inside that cell. The smoothed weights u
    // are 0 at f = 0, so at a lattice point the result is just the hash of i, and elsewhere it is
    // a weighted mean of the four corner hashes and cannot leave their range.
    V2 i{std::floor(p.x), std::floor(p.y)}, f{Fract(p.x), Fract(p.y)};
    V2 u{f.x * f.x * (3.0f - 2.0f * f.x), f.y * f.y * (3.0f - 2.0f * f.y)};
    float a = Hash21(i), b = Hash21({i.x + 1, i.y}), c = Hash21({i.x, i.y + 1}),
          d = Hash21({i.x + 1, i.y + 1});
    return Mix(Mix(a, b, u.x), Mix(c, d, u.x), u.y);
}

// rot2( a ) * p: columns ( cos a, sin a ) and ( -sin a, cos a ).
V2 Rot(float a, V2 p)
{
    float c = std::cos(a), s = std::sin(a);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

float Fbm2(V2 p)
{
    float s = 0.0f, a = 0.5f;
    for (int k = 0; k < 5; ++k)
    {
        s += a * VNoise(p);
        // Each octave turns the position by 0.5 rad, scales it by 2.03 and shifts it. The noise
        // must be read before this step, since p is overwritten for the next octave.
        V2 r = Rot(0.5f, p);
        p = {r.x * 2.03f + 11.7f, r.y * 2.03f + 11.7f};
        a *= 0.5f;
    }
    // The five weights 0.5, 0.25, 0.125, 0.0625 and 0.03125 add up to 0.96875, so the division
    // brings the sum back to 0..1.
    return s / 0.96875f;
}

V3 Grad4(float t, V3 a, V3 b, V3 c, V3 d)
{
    // Three equal segments: t = 0.5 becomes 1.5, which lies halfway between b and c. The clamp
    // lets anything below 0 give a, and anything above 1 give d through the last line.
    t = Clamp(t, 0.0f, 1.0f) * 3.0f;
    if (t < 1.0f) return Mix(a, b, t);
    if (t < 2.0f) return Mix(b, c, t - 1.0f);
    return Mix(c, d, t - 2.0f);
}

V3 Hex(int h)
{
    // 0x336699 splits into 51, 102 and 153, which are 0.2, 0.4 and 0.6 of 255.
    return {((h >> 16) & 255) / 255.0f, ((h >> 8) & 255) / 255.0f, (h & 255) / 255.0f};
}

V4 SafePM(V4 c)
{
    // One bad component blanks the whole pixel, alpha included. The test has to come before the
    // clamps, which would pass a NaN on and turn an infinity into an ordinary 0 or 1.
    for (float v : {c.x, c.y, c.z, c.w})
        if (!std::isfinite(v)) return {0, 0, 0, 0};
    // Premultiplied colour may not exceed its alpha, so each channel is capped and not scaled: {
    // 0.9, 0.2, 1.5, 0.4 } becomes { 0.4, 0.2, 0.4, 0.4 }.
    float a = Clamp(c.w, 0, 1);
    return {std::min(Clamp(c.x, 0, 1), a), std::min(Clamp(c.y, 0, 1), a),
            std::min(Clamp(c.z, 0, 1), a), a};
}

V4 Over(V4 t, V4 u)
{
    // Both colours are premultiplied and t lies on top, so u is weighted by what t leaves
    // uncovered, with no division.
    float k = 1.0f - t.w;
    return {t.x + u.x * k, t.y + u.y * k, t.z + u.z * k, t.w + u.w * k};
}

// Straight colour and alpha under a premultiplied hud.
void HudOver(V3& col, float& alpha, V4 hud)
{
    float na = hud.w + alpha * (1.0f - hud.w);
    // The colour is divided back to straight form, which has no meaning at almost zero coverage;
    // there col keeps its old value. With alpha 0.5 under a hud of alpha 0.5, na is 0.75 and the
    // old colour weighs 0.25 / 0.75.
    if (na > 1e-4f)
    {
        float k = alpha * (1.0f - hud.w);
        col = {(hud.x + col.x * k) / na, (hud.y + col.y * k) / na, (hud.z + col.z * k) / na};
    }
    // Stored last, because k above still needs the alpha from before the hud.
    alpha = na;
}

V4 OutPM(V3 c, float a)
{
    // Unlike SafePM, the input is straight colour, so it is multiplied by alpha and not capped at
    // it. Alpha is clamped first: a colour of 1.25 at alpha 1.5 comes out as 1 at alpha 1.
    a = Clamp(a, 0, 1);
    return {Clamp(c.x, 0, 1) * a, Clamp(c.y, 0, 1) * a, Clamp(c.z, 0, 1) * a, a};
}

// The module's colour generator: valid premultiplied colours from an integer.
V4 GenPM(int k)
{
    // Bits 0 to 2 give alpha in sevenths, then two bits per channel give red, green and blue in
    // thirds of that alpha; higher bits are ignored, so the colours repeat every 512. k = 77 has
    // alpha 5/7, red 1/3 of it, green 2/3 and no blue.
    float a = static_cast<float>(k & 7) / 7.0f;
    return {((k >> 3) & 3) / 3.0f * a, ((k >> 5) & 3) / 3.0f * a, ((k >> 7) & 3) / 3.0f * a, a};
}

// --- brand and logo references ------------------------------------------------

struct Row
{
    // u is where the line's text ends in the texture, counted from 0; top and bottom are its v
    // range, with the larger v at the top; w is its drawn width in line heights.
    float u, top, bottom, w;
};
Row BrandRow(int k) // the module's table
{
    float f = static_cast<float>(k);
    // Every row differs in all four values, so reading a neighbouring row shows up. The width runs
    // from 1 for row 0 to 8.5 for row 15.
    return {0.25f + 0.05f * f, 0.9f - 0.05f * f, 0.6f - 0.03f * f, 1.0f + 0.5f * f};
}

// Linear filtering of a 4-texel axis whose value is affine in the texel index.
float Axis(float u)
{
    // Texel centres lie at (i + 0.5) / 4, so u = 0.5 gives 1.5, halfway between texels 1 and 2.
    // The clamp stands for edge clamping beyond the outer centres.
    return Clamp(u * 4.0f - 0.5f, 0.0f, 3.0f);
}
float BrandTexRed(float u, float v)
{
    // The two axes carry different steps, so swapped coordinates give another value. The largest
    // sum is 8 + 48 + 192 = 248, so the red channel does not saturate.
    return (8.0f + 16.0f * Axis(u) + 64.0f * Axis(v)) / 255.0f;
}

bool Near(float q, float edge)
{
    // On a bound, rounding decides whether the GPU counts a pixel as inside. References flag such
    // pixels through `unsure`, and the tests skip them.
    return std::fabs(q - edge) < 1e-3f;
}

// Ink of line k at q (line heights); `unsure` is set when q sits on a bound.
float BrandInk(int k, V2 q, int lines, bool& unsure)
{
    if (k < 0 || k >= std::min(lines, 16)) return 0.0f;
    Row r = BrandRow(k);
    // Flagged before the inside test, so that pixels just outside a bound are skipped as well as
    // those just inside.
    if (Near(q.x, 0) || Near(q.x, r.w) || Near(q.y, 0) || Near(q.y, 1)) unsure = true;
    if (!(q.x >= 0 && q.x <= r.w && q.y >= 0 && q.y <= 1)) return 0.0f;
    return BrandTexRed(q.x / std::max(r.w, 1e-4f) * r.u, Mix(r.bottom, r.top, q.y));
}
float BrandW(int k, int lines)
{
    return (k >= 0 && k < std::min(lines, 16)) ? BrandRow(k).w : 0.0f;
}

// Anchors: 0 left, 1 right, 2 centre; bold copy shifted away from the anchor.
float BrandDraw(int k, V2 P, V2 org, float h, int anchor, float bold, int lines, bool& unsure)
{
    // The shift moves the line's left end so that org.x is its left end, its right end or its
    // middle. The width is in line heights, hence the factor h.
    float shift = anchor == 1   ? BrandW(k, lines) * h
                  : anchor == 2 ? BrandW(k, lines) * h * 0.5f
                                : 0;
    auto at = [&](float dx) {
        return BrandInk(k, {(P.x - (org.x - shift + dx)) / h, (P.y - org.y) / h}, lines, unsure);
    };
    float t = at(0.0f);
    // The second copy lies 0.075 * bold * h away: for bold 2 and h = 0.25 that is 0.0375.
    // Right-anchored text grows to the left, so its right end stays at org.x. The maximum, not the
    // sum, keeps overlapping ink from getting brighter, and a bold of 0 or less draws no copy.
    if (bold > 0.0f) t = std::max(t, at((anchor == 1 ? -1.0f : 1.0f) * bold * 0.075f * h));
    return t;
}

struct Logo
{
    // loaded counts as true above 0.5 and place is rounded to an integer. The test tables fill
    // these by position, so the order of the fields must stay.
    float loaded, asp, place, opacity, x, y, size, texH;
};

float LogoAsp(const Logo& l)
{
    // The lower bound keeps LogoAt from dividing by a zero width.
    return std::max(l.asp, 0.05f);
}
bool WithText(const Logo& l)
{
    return l.loaded > 0.5f && static_cast<int>(l.place + 0.5f) == 1;
}
float LogoLod(const Logo& l, float h)
{
    // The mipmap level is log2 of texture height over drawn height in pixels. For texH = 256 and h
    // = 0.1 the logo is 6.4 pixels high, so the level is log2(40) = 5.32. An unknown height of 0
    // counts as 1, and enlarging stays at level 0.
    return std::max(0.0f, std::log2(std::max(l.texH, 1.0f) / std::max(h * kH, 1.0f)));
}
float LogoGap(const Logo& l, float h)
{
    // Logo width plus a space of 0.35 line heights: with h = 0.2, size 1 and aspect 2 this is 0.5
    // + 0.07 = 0.57. The 1.25 and 0.35 must match those in LogoBeside, or the logo would not end
    // at that distance before the text.
    return WithText(l) ? h * 1.25f * l.size * LogoAsp(l) + h * 0.35f : 0.0f;
}

// The module's 4 x 4 logo at q (origin bottom-left); the texture has no
// mipmaps, so the level does not change the value.
V4 LogoAt(const Logo& l, V2 P, V2 org, float h, bool& unsure)
{
    if (l.loaded <= 0.5f) return {0, 0, 0, 0};
    V2 q{(P.x - org.x) / (h * LogoAsp(l)), (P.y - org.y) / h};
    if (Near(q.x, 0) || Near(q.x, 1) || Near(q.y, 0) || Near(q.y, 1)) unsure = true;
    if (!(q.x >= 0 && q.x <= 1 && q.y >= 0 && q.y <= 1)) return {0, 0, 0, 0};
    // Opacity scales colour and alpha together, which keeps the result premultiplied. Colour
    // reaches at most 160 against an alpha of 200, so it also stays valid.
    float o = l.opacity;
    return {(16.0f + 48.0f * Axis(q.x)) / 255.0f * o,
            (16.0f + 48.0f * Axis(1.0f - q.y)) / 255.0f * o, 100.0f / 255.0f * o,
            200.0f / 255.0f * o};
}

V4 BrandScreen(const Logo& l, V4 c, V2 P, bool& unsure)
{
    int pl = static_cast<int>(l.place + 0.5f);
    if (l.loaded <= 0.5f || pl < 2) return c;
    float h = 0.16f * l.size, w = h * LogoAsp(l);
    // Width and height shrink by the same factor, so the aspect holds. Aspect 20 at size 2 asks
    // for 0.32 x 6.4 and ends up at 0.069 x 1.38.
    if (w > kA * 0.92f)
    {
        h *= kA * 0.92f / w;
        w = kA * 0.92f;
    }
    const float m = 0.045f;
    // P has its origin at the bottom-left, so the top placements subtract from 1. Anything from 6
    // upwards is centred: 7.6 rounds to 8 and takes the last branch.
    V2 org = pl == 2   ? V2{m, 1 - m - h}
             : pl == 3 ? V2{kA - m - w, 1 - m - h}
             : pl == 4 ? V2{m, m}
             : pl == 5 ? V2{kA - m - w, m}
                       : V2{(kA - w) * 0.5f, (1 - h) * 0.5f};
    // Added after the placement, so an offset can push the logo past the margin. The x offset is a
    // fraction of the width, hence the factor kA.
    org = {org.x + l.x * kA, org.y + l.y};
    V4 g = LogoAt(l, P, org, h, unsure);
    float k = 1.0f - g.w;
    return {g.x + c.x * k, g.y + c.y * k, g.z + c.z * k, g.w + c.w * k};
}

V4 LogoBeside(const Logo& l, V2 P, V2 t, float h, bool after, float textW, bool& unsure)
{
    if (!WithText(l)) return {0, 0, 0, 0};
    float lh = h * 1.25f * l.size;
    float x = after ? t.x + textW + h * 0.35f : t.x - LogoGap(l, h);
    // The logo is centred on the text line: with h = 0.2 and size 1 it is 0.25 high and starts
    // 0.025 below the text. Offsets count in steps of three text heights, so they grow with the
    // text.
    V2 org{x + l.x * h * 3.0f, t.y + (h - lh) * 0.5f + l.y * h * 3.0f};
    return LogoAt(l, P, org, lh, unsure);
}

// --- the rig -------------------------------------------------------------------

V2 PixelUV(int x, int y)
{
    // The half pixel gives the centre, where a fragment is evaluated; without it every reference
    // would be off by half a pixel.
    return {(x + 0.5f) / kW, (y + 0.5f) / kH};
}
V2 PixelP(int x, int y)
{
    V2 uv = PixelUV(x, y);
    return {uv.x * kA, uv.y};
}
V2 HashIn(int x, int y)
{
    // 1.375 and 2.625 are multiples of 1/8, so the inputs are exact floats and any difference
    // comes from the hash itself. They run from -55 to 75.625 and from -78.75 to 86.625, covering
    // both signs.
    return {static_cast<float>(x - 40) * 1.375f, static_cast<float>(y - 30) * 2.625f};
}

struct Tol
{
    // Two steps of the 8-bit output. The default mean of 1 is no limit in practice, as a distance
    // between values in 0..1 cannot exceed it.
    float max = 2.0f / 255.0f;
    float mean = 1.0f;
    float outliers = 0.0f; // fraction of values allowed beyond max
    bool wrap = false;     // distance around 0..1 (hash values)
    unsigned mask = 0xF;   // bit 0 red .. bit 3 alpha
};

// Expected value of a pixel; false skips it.
using Ref = std::function<bool(int x, int y, V4& want)>;

// All tests share one rig, created once for the suite. Parameters and the input picture therefore
// carry over from test to test; SetUp resets just the logo, the line count and the mask mode.
class Library : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { rig = new Rig(gputest::TestModule("Library"), kW, kH); }
    static void TearDownTestSuite()
    {
        delete rig;
        rig = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can use rig without
        // checking it.
        ASSERT_TRUE(rig && rig->inst && rig->inst->Alive());
        SetLogo({0, 1, 0, 1, 0, 0, 1, 0});
        rig->Set("Lib_Lines", 0);
        rig->Set("Lib_Mask_Mode", -1);
    }

    static void SetLogo(const Logo& l)
    {
        rig->Set("Lib_Logo", l.loaded);
        rig->Set("Lib_Asp", l.asp);
        rig->Set("Lib_Place", l.place);
        rig->Set("Lib_Opacity", l.opacity);
        rig->Set("Lib_Pos_X", l.x);
        rig->Set("Lib_Pos_Y", l.y);
        rig->Set("Lib_Size", l.size);
        rig->Set("Lib_Logo_H", l.texH);
    }

    static void Run(Case c)
    {
        // The case must be set before the frame is drawn. Expect reads the pixels of the latest
        // frame, so each Run needs its comparison before the next Run.
        rig->Set("Case", static_cast<float>(c));
        rig->Frame();
    }

    // Compares the channels in `t.mask` of every pixel the reference does not
    // skip: at most a fraction `t.outliers` of the values may be further than
    // `t.max` away, and the mean distance must stay within `t.mean`.
    static void Expect(const Ref& ref, const Tol& t, const std::string& what)
    {
        int bad = 0, checked = 0;
        double sum = 0.0;
        std::ostringstream first;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
            {
                V4 want{};
                if (!ref(x, y, want)) continue;
                gputest::Rgba g = rig->At(x, y);
                const float got[4] = {g.r / 255.0f, g.g / 255.0f, g.b / 255.0f, g.a / 255.0f};
                const float exp[4] = {want.x, want.y, want.z, want.w};
                for (int c = 0; c < 4; ++c)
                {
                    if (!(t.mask & (1u << c))) continue;
                    ++checked;
                    // The reference is clamped because the 8-bit output cannot hold anything
                    // outside 0..1. A NaN reference fails the comparison with t.max below and so
                    // counts as bad.
                    float d = std::fabs(got[c] - Clamp(exp[c], 0, 1));
                    // Hash values next to the wrap are close: 0.99 against 0.01 is a distance of
                    // 0.02, not 0.98.
                    if (t.wrap) d = std::min(d, 1.0f - d);
                    sum += d;
                    if (d <= t.max) continue;
                    // The first four misses are quoted in the message; the rest are just counted.
                    if (bad++ < 4)
                        first << " (" << x << "," << y << ")."
                              << "rgba"[c] << " got " << got[c] << " want " << exp[c] << ";";
                }
            }
        // A reference that skipped every pixel would otherwise pass with nothing compared, and the
        // mean would divide by zero.
        ASSERT_GT(checked, 0) << what;
        // The allowance is rounded down. kNoiseTol compares two channels, 12288 values, so 1%
        // allows 122 of them.
        EXPECT_LE(bad, static_cast<int>(t.outliers * checked)) << what << ":" << first.str();
        EXPECT_LE(sum / checked, t.mean) << what << ": mean distance";
    }

    static Rig* rig;
};
Rig* Library::rig = nullptr;

const Tol kTol{};
// hash21, hash22 and hash32 end in fract of a product near 10^4 whose factors
// carry the rounding of a dot product near 10^2: one unit in the last place
// anywhere moves the result by up to ~0.02. A wrong formula is off by a random
// amount everywhere, which the mean catches.
const Tol kHashTol{8.0f / 255.0f, 1.5f / 255.0f, 0.0f, true};
// Value noise reads those hashes linearly, so the rare hash that lands on the
// other side of the fract wrap moves a pixel a long way; allow 1% of them.
const Tol kNoiseTol{2.0f / 255.0f, 1.0f / 255.0f, 0.01f, false, 0x3};

// Checks the CPU side alone, without the rig. If this passes and a shader case fails, the
// difference is unlikely to lie in these formulas.
TEST(LibraryReference, ReproducesQuotedValues)
{
    // Figures quoted alongside the library, reproduced by the references.
    EXPECT_NEAR(Hash11(1), 0.762968f, 1e-5f);
    EXPECT_NEAR(Hash21({1, 2}), 0.938904f, 1e-5f);
    V2 h = Hash22({3, 4});
    EXPECT_NEAR(h.x, 0.427490f, 1e-5f);
    EXPECT_NEAR(h.y, 0.561035f, 1e-5f);
    EXPECT_NEAR(Luma({1, 0.5f, 0.25f}), 0.621f, 1e-6f);
    V3 g = Grad4(0.5f, {0, 0, 0}, {1, 1, 1}, {0, 1, 0}, {0, 0, 1});
    EXPECT_FLOAT_EQ(g.x, 0.5f);
    EXPECT_FLOAT_EQ(g.y, 1.0f);
    EXPECT_FLOAT_EQ(g.z, 0.5f);
    V3 c = Hex(0x336699);
    EXPECT_FLOAT_EQ(c.x, 0.2f);
    EXPECT_FLOAT_EQ(c.y, 0.4f);
    EXPECT_FLOAT_EQ(c.z, 0.6f);
}

TEST_F(Library, EveryFunctionCompilesAndTheDefaultCaseDraws)
{
    Run(kDefault);
    Expect(
        [](int, int, V4& w)
        {
            w = {0.25f, 0.5f, 0.75f, 1.0f};
            return true;
        },
        kTol, "default case");
}

TEST_F(Library, Hashes)
{
    Run(kHashA);
    Expect(
        [](int x, int y, V4& w)
        {
            V2 p = HashIn(x, y);
            // The swapped coordinates give hash22 another input than hash21 in the same pixel, so
            // the channels do not test the same point.
            V2 h = Hash22({p.y, p.x});
            w = {Hash11(p.x + p.y), Hash21(p), h.x, h.y};
            return true;
        },
        kHashTol, "hash11, hash21, hash22");
    Run(kHashB);
    Expect(
        [](int x, int y, V4& w)
        {
            V2 p = HashIn(x, y);
            V3 h = Hash32(p);
            w = {h.x, h.y, h.z, Hash11(p.y)};
            return true;
        },
        kHashTol, "hash32");
}

TEST_F(Library, NoiseMatchesAndStaysInRange)
{
    Run(kNoise);
    // Steps of 1/8 from -3 and -2 land on lattice points as well as between them, and cross from
    // negative to positive cells.
    auto q = [](int x, int y) { return V2{x * 0.125f - 3.0f, y * 0.125f - 2.0f}; };
    Expect(
        [&](int x, int y, V4& w)
        {
            V2 p = q(x, y);
            w = {Fbm2(p) * 0.5f + 0.25f, VNoise(p), 0, 0};
            return true;
        },
        kNoiseTol, "fbm2, vnoise"); // snoise and fbm3: range below
    // Stored as v * 0.5 + 0.25 (fbm2, fbm3) and v * 0.25 + 0.5 (snoise), so a
    // value outside its range is still visible in 8 bits.
    float lo[4] = {1, 1, 1, 1}, hi[4] = {0, 0, 0, 0};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            gputest::Rgba g = rig->At(x, y);
            // Undoes the storage described above. Green is left at 0 because vnoise is already
            // compared in full, and the loop below passes over it.
            const float v[4] = {(g.r / 255.0f - 0.25f) * 2.0f, 0, (g.b / 255.0f - 0.5f) * 4.0f,
                                (g.a / 255.0f - 0.25f) * 2.0f};
            for (int c : {0, 2, 3})
            {
                lo[c] = std::min(lo[c], v[c]);
                hi[c] = std::max(hi[c], v[c]);
            }
        }
    // Two 8-bit steps, enlarged by the factor the decoding multiplies with: 2 for the fbm values,
    // 4 for snoise.
    const float eps = 2.0f / 255.0f * 2.0f, snoiseEps = 2.0f / 255.0f * 4.0f;
    EXPECT_GE(lo[0], 0.0f - eps);
    EXPECT_LE(hi[0], 1.0f + eps);
    EXPECT_GE(lo[2], -1.0f - snoiseEps);
    EXPECT_LE(hi[2], 1.0f + snoiseEps);
    // A constant output would pass the range checks, so some spread is required too.
    EXPECT_LT(lo[2], -0.3f) << "snoise hardly varies";
    EXPECT_GT(hi[2], 0.3f) << "snoise hardly varies";
    EXPECT_GE(lo[3], 0.0f - eps);
    EXPECT_LE(hi[3], 1.0f + eps);
    EXPECT_GT(hi[3] - lo[3], 0.2f) << "fbm3 hardly varies";
}

TEST_F(Library, SafePMOnNonFiniteAndOverbrightColours)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The module's inputs, one per 6-pixel column.
    const V4 in[] = {{nan, 0.5f, 0.5f, 1},     {0.5f, nan, 0.5f, 1},      {0.5f, 0.5f, nan, 1},
                     {0.5f, 0.5f, 0.5f, nan},  {inf, 0.2f, 0.2f, 0.5f},   {0.2f, -inf, 0.2f, 0.5f},
                     {0.9f, 0.2f, 1.5f, 0.4f}, {-0.5f, 0.3f, 2.0f, 1.5f}, {0.3f, 0.6f, 0.9f, 0.6f},
                     {0.1f, 0.2f, 0.3f, 0.8f}, {0.5f, 0.5f, 0.5f, -0.2f}};
    Run(kSafePM);
    Expect(
        [&](int x, int, V4& w)
        {
            // Eleven inputs of 6 pixels fill columns 0 to 65; the rest has no entry in the table
            // and is skipped.
            if (x / 6 > 10) return false;
            w = SafePM(in[x / 6]);
            return true;
        },
        kTol, "safePM");
    // Spot checks of the table against hand values.
    auto px = [&](int k) { return rig->At(k * 6 + 3, 10); };
    EXPECT_EQ(px(0).a, 0);
    EXPECT_EQ(px(3).r, 0);
    EXPECT_NEAR(px(6).b, 102, 1); // 0.4: rgb capped at alpha
}

TEST_F(Library, SafeMathsAtDomainEdges)
{
    struct Row
    {
        V4 v;
        // Values are stored as v * scale + 0.5 to fit negative ones into 0..1. 0.125 covers -4 to
        // 4, so pi is stored as 0.893; the logarithms, down to about -99.7, need 1/256 and land at
        // 0.111.
        float scale;
    };
    // Far below one 8-bit step, so this entry shows that the result is close to zero, not its
    // exact size.
    const float tiny = 1e-15f;
    const Row rows[] = {
        {{0, 0, 0, 0}, 0.125f},                                       // atan( 0, 0 )
        {{kPi, kPi, kPi, kPi}, 0.125f},                               // atan( 0, -1 )
        {{kPi / 2, kPi / 4, 0, 0}, 0.125f},                           // atan( 1, 0 ), atan( 1 )
        {{0, 0, 1, 0}, 0.125f},                                       // normalize( vec3( 0 ) )
        {{0, 0, 0, -1}, 0.125f},                                      // vec2 zero, ( 0, -2 )
        {{0, 0, 0, 0}, 0.125f},                                       // normalize( vec4( 0 ) )
        {{0.6f, 0, 0.8f, 0}, 0.125f},                                 // ( 3, 0, 4 ), sqrt( -4 )
        {{2, tiny, 0.5f, 1}, 0.125f},                                 // pow
        {{std::log(1e-30f), std::log2(1e-30f), 0, 3}, 1.0f / 256.0f}, // log, log2
        {{0, 1, 1, 0}, 0.5f},                                         // smoothstep, equal edges
        {{1, 0.5f, 1, 0}, 0.5f},                                      // vector edges
    };
    Run(kSafeMath);
    Expect(
        [&](int x, int, V4& w)
        {
            int k = x / 8;
            if (k > 10) return false;
            const Row& r = rows[k];
            w = {r.v.x * r.scale + 0.5f, r.v.y * r.scale + 0.5f, r.v.z * r.scale + 0.5f,
                 r.v.w * r.scale + 0.5f};
            return true;
        },
        kTol, "safe maths");
}

TEST_F(Library, ColourAndCoordinateHelpers)
{
    Run(kColour);
    Expect(
        [](int x, int y, V4& w)
        {
            if (y < 16)
            {
                // The position runs from -0.125 to about 1.36, so both clamped ends of the
                // gradient are drawn.
                V3 c = Grad4((x - 8) / 64.0f, {0.2f, 0, 0.6f}, {1, 1, 1}, {0, 1, 0}, {0, 0, 1});
                w = {c.x, c.y, c.z, Luma(c)};
            }
            else if (y < 32)
            {
                V3 c = Hex((x * 0x2B3C5 + y * 0x10F1 + 0x336699) & 0xFFFFFF);
                w = {c.x, c.y, c.z, 1};
            }
            else if (y < 48)
            {
                // Angles from 0 to 5.94 rad, almost a full turn, so sine and cosine take both
                // signs; they are stored as v * 0.5 + 0.5.
                float a = x * 0.0625f;
                V2 e0 = Rot(a, {1, 0}), e1 = Rot(a, {0, 1});
                w = {Luma({x / 128.0f, (y - 32) / 16.0f, 0.25f}), e0.x * 0.5f + 0.5f,
                     e0.y * 0.5f + 0.5f, e1.x * 0.5f + 0.5f};
            }
            else
                w = {kA * 0.5f, 32.0f / kH, PixelP(x, y).x * 0.5f, 0.75f / kA};
            return true;
        },
        kTol, "grad4, hex, luma, rot2, ASPECT, PX, toP, toUV");
}

TEST_F(Library, Compositing)
{
    Run(kComposite);
    Expect(
        [](int x, int y, V4& w)
        {
            // The pixel index feeds the colour generator. Dividing it by 5 or 3 and adding an
            // offset makes the lower colour change at another pace than the upper one, so many
            // pairs meet. The last band feeds outPM colours and alphas from -0.5 to 1.25, beyond
            // both clamps.
            int i = x + 96 * y;
            if (y < 21)
                w = Over(GenPM(i), GenPM(i / 5 + 77));
            else if (y < 42)
            {
                V4 c = GenPM(i * 3 + 7);
                V3 col{c.x, c.y, c.z};
                float alpha = (i % 9) / 8.0f;
                HudOver(col, alpha, GenPM(i / 3 + 11));
                w = {col.x, col.y, col.z, alpha};
            }
            else
                w = OutPM({(x % 8 - 2) / 4.0f, (x / 8 % 8 - 2) / 4.0f, (y % 8 - 2) / 4.0f},
                          (y / 2 % 8) / 4.0f - 0.5f);
            return true;
        },
        kTol, "over, hudOver, outPM");
}

TEST_F(Library, MaskAtModes)
{
    // The raw input: the input stabiliser would blank the colour of the
    // nearly transparent rows on the first frame.
    rig->Set("Edge_Smooth", 0);
    // Straight colours with alpha rising from 0 upwards, stored premultiplied.
    auto straight = [](int x, int y)
    {
        return V3{static_cast<float>((x * 8) & 255), static_cast<float>((x * 3 + y * 5) & 255),
                  static_cast<float>(255 - x * 2)};
    };
    // Multiplies in integers and rounds to the nearest 8-bit step, as the picture is stored. The
    // reference must use the same rounding.
    auto pm = [](float s, int a)
    { return static_cast<uint8_t>((static_cast<int>(s) * a + 127) / 255); };
    rig->Fill(
        [&](int x, int y)
        {
            V3 s = straight(x, y);
            int a = y * 4;
            return gputest::Rgba{pm(s.x, a), pm(s.y, a), pm(s.z, a), static_cast<uint8_t>(a)};
        });
    struct Row
    {
        float scope, source, key, override; // override < 0: the option's value
        const char* what;
    };
    const Row rows[] = {
        {0, 1, 0.3f, -1, "Full Frame ignores the source"},
        {1, 0, 0.3f, -1, "alpha"},
        {1, 1, 0.3f, -1, "luma key 0.3"},
        {1, 1, 0.65f, -1, "luma key 0.65"},
        {1, 1, 0.3f, 2, "mode 2 is 1"},
        {1, 1, 0.3f, 3, "other modes are alpha"},
        {0, 1, 0.3f, 3, "Full Frame wins over any mode"},
    };
    for (const Row& r : rows)
    {
        rig->Set("Scope", r.scope);
        rig->Set("Mask_Source", r.source);
        rig->Set("Luma_Key", r.key);
        rig->Set("Lib_Mask_Mode", r.override);
        Run(kMask);
        // A negative override leaves the choice to the Mask_Source option; otherwise the override
        // replaces it.
        const int m = static_cast<int>((r.override >= 0 ? r.override : r.source) + 0.5f);
        Expect(
            [&](int x, int y, V4& w)
            {
                V3 s = straight(x, y);
                int ab = y * 4;
                float a = ab / 255.0f;
                // Starts from the rounded stored colour, not from `straight`: at alpha 4 a channel
                // of 100 is stored as 2 and comes back as 0.5 instead of 0.39, enough to land on
                // the other side of the key.
                V3 c{pm(s.x, ab) / 255.0f, pm(s.y, ab) / 255.0f, pm(s.z, ab) / 255.0f};
                V3 st = a > 1e-4f ? V3{c.x / a, c.y / a, c.z / a} : V3{0, 0, 0};
                float v = a;
                // The scope is tested first, so Full Frame gives 1 even at zero alpha.
                if (r.scope < 0.5f || m == 2)
                    v = 1.0f;
                else if (m == 1)
                    v = Smooth(r.key - 0.04f, r.key + 0.04f, Luma(st)) * (a >= 1e-4f ? 1.0f : 0.0f);
                w = {v, v, v, v};
                return true;
            },
            kTol, r.what);
    }
    // The rig is shared, so the options and an empty picture are put back for the tests that
    // follow.
    rig->Set("Scope", 1);
    rig->Set("Mask_Source", 1);
    rig->Set("Luma_Key", 0.12f);
    rig->Fill([](int, int) { return gputest::Rgba{0, 0, 0, 0}; });
}

TEST_F(Library, BrandLinesExistOnlyBelowTheCount)
{
    // 0: no lines (every function empty); 2: lines 0 and 1; 20: capped at the
    // 16 rows there are.
    for (int lines : {0, 2, 20})
    {
        rig->Set("Lib_Lines", static_cast<float>(lines));
        Run(kBrandLines);
        Expect(
            [&](int x, int y, V4& w)
            {
                // Line numbers from -2 to 21, so indices below the first line and past the
                // sixteenth are asked for too.
                int k = x / 4 - 2;
                // Runs from -0.1 to about 1.13, crossing the lower and the upper bound of the
                // line.
                float qy = y * 0.01953125f - 0.1f;
                bool unsure = false;
                float bw = BrandW(k, lines);
                // Divided by 16 so that the widest line, 8.5, fits into 0..1. The other channels
                // read inside the line, just past its right end, where nothing may be drawn, and
                // at 90% of its width.
                w = {bw / 16.0f, BrandInk(k, {0.5f, qy}, lines, unsure),
                     BrandInk(k, {bw + 0.05f, qy}, lines, unsure),
                     BrandInk(k, {bw * 0.9f, qy}, lines, unsure)};
                return !unsure;
            },
            kTol, "brandW, brandInk with " + std::to_string(lines) + " lines");
    }
}

TEST_F(Library, BrandTextPlacementAndBold)
{
    for (int lines : {0, 2})
    {
        rig->Set("Lib_Lines", static_cast<float>(lines));
        Run(kBrandDraw);
        Expect(
            [&](int x, int y, V4& w)
            {
                V2 P = PixelP(x, y);
                bool u = false;
                w = {BrandDraw(0, P, {0.1f, 0.1f}, 0.2f, 0, 0, lines, u),
                     BrandDraw(1, P, {1.4f, 0.35f}, 0.25f, 1, 0, lines, u),
                     BrandDraw(0, P, {0.75f, 0.7f}, 0.15f, 2, 0, lines, u),
                     BrandDraw(1, P, {0.05f, 0.75f}, 0.2f, 0, 0, lines, u)};
                return !u;
            },
            kTol, "brandL, brandR, brandC, brandText with " + std::to_string(lines) + " lines");
        // The last two channels of this case use a bold of 0 and -1, which must look like plain
        // text.
        Run(kBrandBold);
        Expect(
            [&](int x, int y, V4& w)
            {
                V2 P = PixelP(x, y);
                bool u = false;
                w = {BrandDraw(0, P, {0.1f, 0.1f}, 0.2f, 0, 1.5f, lines, u),
                     BrandDraw(1, P, {1.4f, 0.35f}, 0.25f, 1, 2.0f, lines, u),
                     BrandDraw(0, P, {0.5f, 0.45f}, 0.2f, 0, 0.0f, lines, u),
                     BrandDraw(1, P, {1.3f, 0.75f}, 0.2f, 1, -1.0f, lines, u)};
                return !u;
            },
            kTol, "brandLB, brandRB with " + std::to_string(lines) + " lines");
    }
}

TEST_F(Library, ScreenLogoPlacements)
{
    // loaded, aspect, placement, opacity, offset x, y, size, texture height
    const Logo rows[] = {
        {0, 1.5f, 2, 1, 0, 0, 2, 64},            // no logo: unchanged
        {1, 1.5f, 0, 1, 0, 0, 2, 64},            // placement "None"
        {1, 1.5f, 1, 1, 0, 0, 2, 64},            // "With Text" draws nothing here
        {1, 1.5f, 2, 1, 0, 0, 2, 64},            // top-left
        {1, 1.5f, 3, 1, 0, 0, 2, 64},            // top-right
        {1, 0.5f, 4, 0.5f, 0, 0, 2, 64},         // bottom-left, half opacity
        {1, 1.5f, 5, 1, 0.1f, -0.02f, 1.5f, 64}, // bottom-right, moved
        {1, 1.5f, 6, 1, 0, 0, 2, 64},            // centred
        {1, 1.5f, 7.6f, 1, 0, 0, 2, 64},         // any other value: centred
        {1, 20, 2, 1, 0, 0, 2, 64},              // too wide: 92% of the width
    };
    const V4 bg{0.2f, 0.1f, 0.3f, 0.5f};
    int i = 0;
    for (const Logo& l : rows)
    {
        SetLogo(l);
        Run(kScreenLogo);
        int drawn = 0;
        Expect(
            [&](int x, int y, V4& w)
            {
                bool u = false;
                w = BrandScreen(l, bg, PixelP(x, y), u);
                // Inside the logo its alpha raises the result above the background's 0.5, so a
                // changed alpha marks a covered pixel. The count comes from the reference, not
                // from the frame.
                if (w.w != bg.w) ++drawn;
                return !u;
            },
            kTol, "brandScreen row " + std::to_string(i));
        // Guards the table: a placement that pushed the logo out of view would compare nothing but
        // background and still pass. Rows that should draw nothing are left out.
        if (l.loaded > 0.5f && l.place >= 1.5f)
        {
            EXPECT_GT(drawn, 20) << "row " << i;
        }
        ++i;
    }
}

TEST_F(Library, LogoBesideAndAfterText)
{
    const Logo rows[] = {
        {1, 2, 1, 1, 0, 0, 1, 256},             // "With Text"
        {1, 2, 1, 0.6f, 0.1f, -0.05f, 1.5f, 0}, // moved, larger, fainter, level 0
        {1, 2, 0, 1, 0, 0, 1, 256},             // another placement: nothing
        {0, 2, 1, 1, 0, 0, 1, 256},             // no logo: nothing
    };
    int i = 0;
    for (const Logo& l : rows)
    {
        SetLogo(l);
        Run(kLogoText);
        Expect(
            [&](int x, int y, V4& w)
            {
                bool u = false;
                V2 P = PixelP(x, y);
                // The top row holds the plain numbers, scaled to fit: for the first logo the gap
                // 0.57 is stored as 0.285 and the level 5.32 as 0.665. The rows below 32 draw the
                // logo before a text, the others after one that is 0.5 wide.
                if (y == 63)
                    w = {LogoGap(l, 0.2f) * 0.5f, LogoLod(l, 0.1f) / 8.0f, LogoAsp(l) / 32.0f,
                         WithText(l) ? 1.0f : 0.0f};
                else if (y < 32)
                    w = LogoBeside(l, P, {0.9f, 0.15f}, 0.15f, false, 0, u);
                else
                    w = LogoBeside(l, P, {0.2f, 0.55f}, 0.2f, true, 0.5f, u);
                return !u;
            },
            kTol, "brandLogoBeside, brandLogoAfter, gap, level row " + std::to_string(i));
        ++i;
    }
}

TEST_F(Library, EchoAtIndexMapping)
{
    const V4 colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 128 / 255.0f}};
    Run(kEcho);
    Expect(
        [&](int x, int, V4& w)
        {
            int k = x / 8 - 2; // -2 .. 9
            // Indices 0 to 2 select their own colour; negative ones and those from 3 upwards all
            // give the last.
            w = colours[(k >= 0 && k <= 2) ? k : 3];
            return true;
        },
        kTol, "echoAt");
}
} // namespace
