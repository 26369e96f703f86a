// The input stabiliser through the entry point: the Temporal test module
// shows the frame's input texture as the main program receives it, and each
// frame is compared with the stabiliser's formula run here on the same bytes.
#include "GpuFixture.h"
#include "Probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using gputest::HeatSweep;
using gputest::Rgba;
using gputest::Rig;
using gputest::TestModule;
using probe::Smoothstep;

namespace
{
struct Px
{
    double r, g, b, a; // premultiplied, 0..255
};

uint8_t Byte(double v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// One frame of the stabiliser on 8-bit values (the pair is RGBA8).
Px StabStep(const Px& c, const Px& p, double edge, double dt, bool warm)
{
    const double amin = 1.0 - std::pow(0.9 * edge, 60.0 * dt);
    const double ca = c.a / 255.0, pa = p.a / 255.0;
    const double k = std::clamp(amin + Smoothstep(0.1, 0.45, std::abs(ca - pa)), 0.0, 1.0);
    const double a = warm ? pa + (ca - pa) * k : ca;
    double r = 0, g = 0, b = 0;
    if (ca > 0.02)
        r = c.r / c.a, g = c.g / c.a, b = c.b / c.a;
    else if (pa > 0.001)
        r = p.r / p.a, g = p.g / p.a, b = p.b / p.a;
    return {double(Byte(r * a * 255.0)), double(Byte(g * a * 255.0)), double(Byte(b * a * 255.0)),
            double(Byte(a * 255.0))};
}

Rgba Premul(int r, int g, int b, int a)
{
    auto m = [a](int v) { return Byte(v * a / 255.0); };
    return {m(r), m(g), m(b), static_cast<uint8_t>(a)};
}

struct StabCase
{
    const char* name;
    float scope, edge, motionMode;
    bool runs;                // the stage runs
    std::vector<Rgba> inputs; // one uniform input per frame
    int checkFrame;           // a frame whose alpha shows the behaviour ...
    int minA, maxA;           // ... within these bounds
};

std::vector<Rgba> Seq(std::initializer_list<std::pair<Rgba, int>> parts)
{
    std::vector<Rgba> v;
    for (const auto& [c, n] : parts)
        v.insert(v.end(), static_cast<size_t>(n), c);
    return v;
}

TEST(InputStabiliser, FollowsTheFormulaFrameByFrame)
{
    const Rgba opaque = Premul(200, 100, 50, 255);
    const StabCase cases[] = {
        // Full Frame without reveal: never runs, whatever Edge_Smooth is.
        {"full_frame", 0, 0.8f, 0, false, Seq({{opaque, 4}, {Premul(200, 100, 50, 230), 4}}), 4,
         230, 230},
        // Edge_Smooth 0 with reveal requested: runs, and is a plain copy.
        {"edge0_reveal", 0, 0.0f, 1, true, Seq({{opaque, 4}, {Premul(200, 100, 50, 230), 4}}), 4,
         230, 230},
        // 1 -> 0.9 is eased over several frames.
        {"ease_0.9", 1, 0.8f, 0, true, Seq({{opaque, 4}, {Premul(200, 100, 50, 230), 8}}), 4, 240,
         254},
        // 1 -> 0.4 passes at once.
        {"drop_0.4", 1, 0.8f, 0, true, Seq({{opaque, 4}, {Premul(200, 100, 50, 102), 3}}), 4, 102,
         102},
        // Alpha 0.01 keeps the previous colour (green), scaled by the new alpha.
        {"fade_0.01", 1, 0.8f, 0, true,
         Seq({{Premul(0, 255, 0, 255), 4}, {Premul(255, 0, 0, 3), 2}}), 4, 3, 3},
    };
    for (const StabCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(TestModule("Temporal"), 8, 8, 3);
        rig.Set("Show", 0);
        rig.Set("Scope", c.scope);
        rig.Set("Edge_Smooth", c.edge);
        rig.Set("Motion_Mode", c.motionMode);
        Px prev{0, 0, 0, 0};
        int warmCount = 2;
        for (size_t i = 0; i < c.inputs.size(); ++i)
        {
            const Rgba in = c.inputs[i];
            rig.Fill([&](int, int) { return in; });
            rig.Frame();
            const Px cur{double(in.r), double(in.g), double(in.b), double(in.a)};
            Px want = cur;
            if (c.runs)
            {
                want = StabStep(cur, prev, c.edge, 1.0 / 60.0, warmCount == 0);
                if (warmCount > 0) --warmCount;
            }
            prev = want;
            const Rgba got = rig.At(4, 4);
            SCOPED_TRACE("frame " + std::to_string(i));
            EXPECT_NEAR(got.r, want.r, 1);
            EXPECT_NEAR(got.g, want.g, 1);
            EXPECT_NEAR(got.b, want.b, 1);
            EXPECT_NEAR(got.a, want.a, 1);
            if (static_cast<int>(i) == c.checkFrame)
            {
                EXPECT_GE(got.a, c.minA);
                EXPECT_LE(got.a, c.maxA);
            }
        }
    }
}

// A soft-edged matte (8-pixel alpha ramp) whose edge moves by one pixel every
// frame; the mean frame-to-frame change of HeatSweep's output over the edge
// columns, frames 8 to 30.
double EdgeFlicker(float edgeSmooth)
{
    const int w = 64, h = 32;
    Rig rig(HeatSweep(), w, h);
    rig.Set("Scope", 1);
    rig.Set("Edge_Smooth", edgeSmooth);
    std::vector<uint8_t> last;
    double sum = 0;
    int count = 0;
    for (int f = 0; f < 30; ++f)
    {
        const int edge = 28 + (f & 1);
        rig.Fill(
            [&](int x, int y)
            {
                const double a = std::clamp((edge + 4 - x) / 8.0, 0.0, 1.0);
                return Premul(120 + y, 180, 90 + x, Byte(a * 255.0));
            });
        rig.Frame();
        std::vector<uint8_t> now = rig.ReadAll();
        if (f >= 8)
            for (int y = 0; y < h; ++y)
                for (int x = 20; x < 40; ++x)
                    for (int k = 0; k < 4; ++k)
                    {
                        const size_t i = (static_cast<size_t>(y) * w + x) * 4 + k;
                        sum += std::abs(int(now[i]) - int(last[i]));
                        ++count;
                    }
        last = std::move(now);
    }
    return sum / count;
}

TEST(InputStabiliser, HeatSweepJitteringMatteFlickersLessWithEdgeSmooth)
{
    const double plain = EdgeFlicker(0.0f);
    const double smooth = EdgeFlicker(0.8f);
    std::printf("edge flicker: Edge_Smooth 0 -> %.3f, 0.8 -> %.3f\n", plain, smooth);
    // Measured on llvmpipe: Edge_Smooth 0 -> 7.100, 0.8 -> 1.452 (mean absolute
    // change per channel and frame over the edge columns, 0..255).
    EXPECT_LT(smooth, plain);
}
} // namespace

namespace
{
// The reveal step: the Temporal module's effect is solid red, so the output
// is red where the picture moved and the grey input where nothing did.
TEST(MotionReveal, ShowsTheEffectOnlyWhereThePictureMoved)
{
    Rig rig(TestModule("Temporal"), 32, 32);
    rig.Set("Show", 1);
    rig.Set("Scope", 0);
    rig.Set("Motion_Mode", 1);
    rig.Set("Motion", 1);
    auto block = [&](int x0)
    {
        rig.Fill(
            [x0](int x, int y)
            {
                return x >= x0 && x < x0 + 8 && y >= 12 && y < 20 ? Rgba{250, 250, 250, 255}
                                                                  : Rgba{60, 60, 60, 255};
            });
    };
    block(2);
    for (int i = 0; i < 4; ++i)
        rig.Frame();
    // Still picture after the warm-up: the source everywhere.
    EXPECT_EQ(rig.At(5, 15).r, 250);
    EXPECT_EQ(rig.At(5, 15).g, 250);
    block(20);
    rig.Frame();
    const Rgba moved = rig.At(23, 15), left = rig.At(5, 15), still = rig.At(28, 3);
    EXPECT_EQ(moved.r, 255);
    EXPECT_EQ(moved.g, 0);
    EXPECT_EQ(left.r, 255);
    EXPECT_EQ(left.g, 0);
    EXPECT_EQ(still.r, 60);
    EXPECT_EQ(still.g, 60);
}
} // namespace
