// The analysis fields through the entry point: the Fields test module shows
// the stabilised mask field, the motion field or the physics field instead of
// an effect, and each pass is compared with values computed here from its
// formula on a small crafted input.
#include "GlSpy.h"
#include "Probe.h"

#include <memory>
#include <string>
#include <vector>

using gputest::Rgba;
using gputest::Rig;
using gputest::TestModule;
using probe::Decode;
using probe::Luma;
using probe::Smoothstep;

namespace
{
enum Show
{
    kField = 0,
    kMotion = 1,
    kPhysics = 2,
    kInput = 3
};
enum Encode
{
    kDirect = 0,
    kBA = 2,
    kRB = 3,
    kGA = 4
};

fxhost::Module& Fields()
{
    return TestModule("Fields");
}

void ShowField(Rig& rig, Show show, Encode enc, float offset = 0, float gain = 1, float gain2 = 1)
{
    rig.Set("Show", show);
    rig.Set("Encode", enc);
    rig.Set("Offset", offset);
    rig.Set("Gain", gain);
    rig.Set("Gain2", gain2);
}

Rgba Grey(int v, int a = 255)
{
    uint8_t g = static_cast<uint8_t>(v);
    return {g, g, g, static_cast<uint8_t>(a)};
}

double Unit(uint8_t v)
{
    return v / 255.0;
}

// Mask pass, one tap of premultiplied colour c: (mask, luma x alpha).
struct Tap
{
    double m, l;
};
Tap MaskTap(Rgba c, int mode, double key)
{
    double a = Unit(c.a);
    double y = a > 1e-4 ? Luma(Unit(c.r) / a, Unit(c.g) / a, Unit(c.b) / a) : 0.0;
    double m = a;
    if (mode == 1)
        m = Smoothstep(key - 0.04, key + 0.04, y) * (a >= 1e-4 ? 1.0 : 0.0);
    else if (mode == 2)
        m = 1.0;
    return {m, y * a};
}

// 480-pixel-wide output: the analysis field maps one to one onto the output
// and the input, so texel j of every field is output pixel j. The input
// texture is larger than its picture (maxUV below 1).
class FieldPasses : public testing::Test
{
  protected:
    static void SetUpTestSuite() { rig = std::make_unique<Rig>(Fields(), 480, kH, 8); }
    // Samples on the middle row, out of reach of the vertical blurs at the
    // picture's top and bottom edge (where the padding shows through).
    static constexpr int kH = 48, kY = 24;
    static void TearDownTestSuite() { rig.reset(); }
    static std::unique_ptr<Rig> rig;
};
std::unique_ptr<Rig> FieldPasses::rig;
} // namespace

TEST_F(FieldPasses, MaskModesAndLumaKeyThresholds)
{
    // Five bands 96 texels wide: luma 0.078, 0.122, 0.161, transparent, and a
    // half-transparent grey (premultiplied).
    const Rgba bands[] = {Grey(20), Grey(31), Grey(41), Grey(0, 0), Grey(60, 128)};
    rig->Fill([&](int x, int) { return bands[x / 96]; });
    ShowField(*rig, kField, kDirect);
    rig->Set("Edge_Smooth", 0); // the stabiliser passes the field straight on
    rig->Set("Luma_Key", 0.12f);
    struct Row
    {
        float scope, source;
        int mode;
    } rows[] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 2}, {0, 0, 2}};
    for (const Row& row : rows)
    {
        rig->Set("Scope", row.scope);
        rig->Set("Mask_Source", row.source);
        rig->Frame();
        for (int i = 0; i < 5; ++i)
        {
            SCOPED_TRACE("mode " + std::to_string(row.mode) + ", band " + std::to_string(i));
            Tap want = MaskTap(bands[i], row.mode, 0.12);
            Rgba got = rig->At(96 * i + 48, kY);
            EXPECT_NEAR(got.r, want.m * 255, 2);
            EXPECT_NEAR(got.a, want.l * 255, 2);
            EXPECT_NEAR(got.g, want.m * 255, 2); // both blurs of a wide flat band
            EXPECT_NEAR(got.b, want.m * 255, 2);
        }
    }
    // The thresholds of the luma key at 0.12 as such.
    rig->Set("Scope", 1);
    rig->Set("Mask_Source", 1);
    rig->Frame();
    EXPECT_EQ(rig->At(48, kY).r, 0);         // luma 0.078: below key - 0.04
    EXPECT_NEAR(rig->At(144, kY).r, 135, 1); // luma 0.1216: just above the middle
    EXPECT_EQ(rig->At(240, kY).r, 255);      // luma 0.161: above key + 0.04
    EXPECT_EQ(rig->At(336, kY).r, 0);        // transparent
    // A key exactly at the band's luma gives one half.
    rig->Set("Luma_Key", 31 / 255.0f);
    rig->Frame();
    EXPECT_NEAR(rig->At(144, kY).r, 127.5, 1);
}

TEST_F(FieldPasses, BlurOfAStepEdgeFollowsBothKernels)
{
    // Opaque on the left half, transparent on the right, alpha mask.
    rig->Fill([](int x, int) { return x < 240 ? Grey(255) : Grey(0, 0); });
    ShowField(*rig, kField, kDirect);
    rig->Set("Edge_Smooth", 0);
    rig->Set("Scope", 1);
    rig->Set("Mask_Source", 0);
    rig->Frame();

    // Mask pass: two horizontal quarter-texel taps, bilinear on the input.
    auto alpha = [](int x) { return std::clamp(x, 0, 479) < 240 ? 1.0 : 0.0; };
    auto bilinear = [&](double x)
    {
        double f = x - 0.5, i = std::floor(f), t = f - i;
        return (1 - t) * alpha(static_cast<int>(i)) + t * alpha(static_cast<int>(i) + 1);
    };
    double mask[480];
    for (int j = 0; j < 480; ++j)
        mask[j] = 0.5 * (bilinear(j + 0.25) + bilinear(j + 0.75));
    auto r = [&](int j) { return mask[std::clamp(j, 0, 479)]; };
    // The vertical pass of a field that is constant in y changes nothing.
    for (int j : {200, 220, 228, 234, 237, 239, 240, 242, 246, 252, 260, 280})
    {
        double small = 0, smallW = 0, large = 0, largeW = 0;
        for (int i = -4; i <= 4; ++i)
        {
            double w = std::exp(-i * i / 8.0);
            small += w * r(j + i);
            smallW += w;
        }
        for (int i = -7; i <= 7; ++i)
        {
            double w = std::exp(-i * i / 32.0);
            large += w * r(j + 3 * i);
            largeW += w;
        }
        SCOPED_TRACE("texel " + std::to_string(j));
        Rgba got = rig->At(j, kY);
        EXPECT_NEAR(got.r, mask[j] * 255, 1.5);
        EXPECT_NEAR(got.g, small / smallW * 255, 2);
        EXPECT_NEAR(got.b, large / largeW * 255, 2);
    }
}

TEST_F(FieldPasses, StabiliserEasesSmallChangesAtAminPerFrame)
{
    // Whole-frame scope: the mask is 1 and the luma channel carries a step of
    // 14 / 255 (below the 0.06 that passes at once).
    const int l0 = 40, l1 = 54;
    ShowField(*rig, kField, kBA);
    rig->Set("Scope", 0);
    struct Row
    {
        float edge, dt, amin;
    } rows[] = {{0.8f, 1 / 60.f, 0.28f},
                {1.0f, 1 / 60.f, 0.1f},
                {0.0f, 1 / 60.f, 1.0f},
                {0.8f, 1 / 30.f, static_cast<float>(1 - std::pow(0.72, 2.0))},
                // The frame dt behind it keeps its clamps: time that stands
                // still or runs backwards counts as 1/60 s, a jump as 1/15 s,
                // a tiny step as 1/240 s.
                {0.8f, 0.f, 0.28f},
                {0.8f, -0.05f, 0.28f},
                {0.8f, 1.f, static_cast<float>(1 - std::pow(0.72, 4.0))},
                {0.8f, 0.001f, static_cast<float>(1 - std::pow(0.72, 0.25))}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE("Edge_Smooth " + std::to_string(row.edge) + ", dt " + std::to_string(row.dt));
        // Settle on l0 without smoothing, at the row's frame rate.
        rig->dt = row.dt;
        rig->Set("Edge_Smooth", 0);
        rig->Fill([&](int, int) { return Grey(l0); });
        rig->Frame();
        rig->Frame();
        const double a0 = Decode(rig->At(240, kY).b, rig->At(240, kY).a);
        EXPECT_NEAR(a0, l0 / 255.0, 5e-4);

        rig->Set("Edge_Smooth", row.edge);
        rig->Fill([&](int, int) { return Grey(l1); });
        rig->Frame();
        const double a1 = Decode(rig->At(240, kY).b, rig->At(240, kY).a);
        EXPECT_NEAR((a1 - a0) / (l1 / 255.0 - a0), row.amin, 0.01);
        rig->Frame();
        const double a2 = Decode(rig->At(240, kY).b, rig->At(240, kY).a);
        EXPECT_NEAR((a2 - a1) / (l1 / 255.0 - a1 + 1e-9), row.amin, row.amin < 1 ? 0.02 : 1.0);
        // The mask (b: its large blur) stays 1 throughout.
        EXPECT_NEAR(Decode(rig->At(240, kY).r, rig->At(240, kY).g), 1.0, 1e-3);
    }
    rig->dt = 1 / 60.0;
}

TEST(FieldMotion, ColdFramesThresholdsAndTrail)
{
    Rig rig(Fields(), 480, 32, 8);
    ShowField(rig, kMotion, kDirect);
    rig.Set("Edge_Smooth", 0); // no input stabiliser between the picture and the pass
    // Two cold frames after allocation: no raw motion, whatever changed.
    rig.Fill([](int, int) { return Grey(200); });
    rig.Frame();
    EXPECT_EQ(rig.At(240, 16).g, 0);
    EXPECT_EQ(rig.At(240, 16).r, 0);
    EXPECT_NEAR(rig.At(240, 16).b, 200, 1);
    rig.Fill([](int, int) { return Grey(20); });
    rig.Frame();
    EXPECT_EQ(rig.At(240, 16).g, 0);
    EXPECT_EQ(rig.At(240, 16).r, 0);
    // Warm: the same jump counts in full, and the trail then decays by
    // Motion_Decay per frame at 60 frames per second.
    rig.Fill([](int, int) { return Grey(200); });
    rig.Frame();
    EXPECT_EQ(rig.At(240, 16).g, 255);
    EXPECT_EQ(rig.At(240, 16).r, 255);
    rig.Frame();
    EXPECT_EQ(rig.At(240, 16).g, 0);
    EXPECT_NEAR(rig.At(240, 16).r, 0.92 * 255, 1.5);

    // thr = mix(0.14, 0.012, Motion_Sens); raw = smoothstep(thr, 2.5 thr + 0.02, |dL|).
    const int base = 20;
    struct Row
    {
        float sens;
        int step;
    } rows[] = {{1, 2}, {1, 8}, {1, 14}, {0, 31}, {0, 64}, {0, 102}, {0.5f, 25}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE("Motion_Sens " + std::to_string(row.sens) + ", step " +
                     std::to_string(row.step));
        rig.Set("Motion_Sens", row.sens);
        rig.Fill([&](int, int) { return Grey(base); });
        rig.Frame();
        rig.Frame();
        EXPECT_EQ(rig.At(240, 16).g, 0);
        rig.Fill([&](int, int) { return Grey(base + row.step); });
        rig.Frame();
        const double thr = 0.14 + (0.012 - 0.14) * row.sens;
        const double want = Smoothstep(thr, 2.5 * thr + 0.02, row.step / 255.0);
        EXPECT_NEAR(rig.At(240, 16).g, want * 255, 2.5);
    }
}

namespace
{
// The spring of the physics stage at one texel, driven by the body velocity
// the GPU estimated there: acc = clamp(dv / dt, +-6); sv += (-k D - c sv -
// 3 inertia acc) dt; D = clamp(D + sv dt, +-0.08); k = 101, damping ratio 0.35.
struct Spring
{
    double sv = 0, d = 0, vel = 0;
    void Step(double v, double dt, double inertia = 1)
    {
        const double k = 101, c = 2 * 0.35 * std::sqrt(k);
        const double acc = std::clamp((v - vel) / dt, -6.0, 6.0);
        sv += (-k * d - c * sv - 3 * inertia * acc) * dt;
        d = std::clamp(d + sv * dt, -0.08, 0.08);
        vel = v;
    }
};
} // namespace

TEST(FieldPhysics, BodyVelocityAndSpringDisplacement)
{
    // A full-height bar 36 texels wide on a 480 x 16 field: the flow is one
    // dimensional and every texel of a column sees the same history.
    Rig rig(Fields(), 480, 16);
    rig.Set("Scope", 1);
    rig.Set("Mask_Source", 0);
    rig.Set("Edge_Smooth", 0);     // the bar as drawn, no stabilisers between
    const double gv = 0.1, gd = 5; // velocity to +-5 uv/s, displacement to +-0.1
    ShowField(rig, kPhysics, kRB, 0.5f, static_cast<float>(gv), static_cast<float>(gd));
    auto vel = [&](Rgba p) { return (Decode(p.r, p.g) - 0.5) / gv; };
    auto disp = [&](Rgba p) { return (Decode(p.b, p.a) - 0.5) / gd; };
    const float dt = static_cast<float>(rig.dt);

    int x0 = 60;
    auto draw = [&]
    { rig.Fill([&](int x, int) { return x >= x0 && x < x0 + 36 ? Grey(255) : Grey(0, 0); }); };
    const int probes[] = {80, 110, 140, 170};
    Spring spring[4];
    double peakAfterStop = 0, maxFast = 0, meanD = 0, prevMeanD = 0, centreVel = 0;
    int signChangesAfterStop = 0;
    // Frames 0-5 at rest, 6-29 moving right at 3 texels a frame, 30-79 stopped,
    // 80-91 moving left fast, 92-103 moving right with Inertia 0.
    for (int f = 0; f < 104; ++f)
    {
        const int speed = f >= 6 && f < 30 ? 3 : f >= 80 && f < 92 ? -10 : f >= 92 ? 3 : 0;
        const double inertia = f >= 92 ? 0 : 1;
        if (f == 92) rig.Set("Inertia", 0);
        x0 += speed;
        draw();
        rig.Frame();
        SCOPED_TRACE("frame " + std::to_string(f));

        // The spring at the probes follows the CPU spring on the GPU's velocity.
        for (int i = 0; i < 4; ++i)
        {
            Rgba p = rig.At(probes[i], 8);
            spring[i].Step(vel(p), dt, inertia);
            EXPECT_NEAR(disp(p), spring[i].d, 1e-3) << "texel " << probes[i];
        }
        // Never more than 0.08 uv anywhere.
        double maxD = 0, sumV = 0, sumD = 0;
        for (int x = 0; x < 480; ++x)
        {
            maxD = std::max(maxD, std::fabs(disp(rig.At(x, 8))));
            if (x >= x0 && x < x0 + 36)
            {
                sumV += vel(rig.At(x, 8));
                sumD += disp(rig.At(x, 8));
            }
        }
        EXPECT_LE(maxD, 0.0801);
        prevMeanD = meanD;
        const double meanV = sumV / 36;
        meanD = sumD / 36;
        const double centreV = vel(rig.At(x0 + 18, 8)), lastCentreV = centreVel;
        centreVel = centreV;

        if (f < 6)
        {
            // At rest: no flow, no displacement, anywhere.
            EXPECT_LT(maxD, 1e-5);
            EXPECT_NEAR(meanV, 0.0, 1e-3);
        }
        else if (f < 30)
        {
            EXPECT_GT(meanV, 0.05); // moving right
            if (f > 6 && f < 14)
            {
                EXPECT_LT(meanD, -0.001); // pushed back against the acceleration
            }
            if (f >= 24)
            {
                // Of the order of the bar's own speed (0.375 uv/s): the flow of
                // a 3-texel step on a field blurred by 2 texels is an estimate.
                EXPECT_GT(meanV, 0.6 * 0.375);
                EXPECT_LT(meanV, 1.5 * 0.375);
            }
        }
        else if (f < 80)
        {
            peakAfterStop = std::max(peakAfterStop, std::fabs(meanD));
            if (f <= 33)
            {
                // Inside the stopped body, away from its edges, the velocity
                // persists: it decays by exp(-1.5 dt) a frame.
                EXPECT_NEAR(centreV / lastCentreV, std::exp(-1.5 * dt), 0.004);
            }
            if (f >= 38 && f < 46)
            {
                EXPECT_GT(meanD, 0.01); // thrown forward by the stop
            }
            if (f > 30 && (meanD > 0) != (prevMeanD > 0)) ++signChangesAfterStop;
            if (f == 79)
            {
                EXPECT_LT(maxD, 0.25 * peakAfterStop); // rung down
            }
        }
        else if (f < 92)
        {
            maxFast = std::max(maxFast, maxD);
        }
        else
        {
            // Without inertia the motion no longer drives the spring: it only
            // relaxes (the CPU spring above runs with inertia 0 now), while the
            // velocity turns round to the new direction.
            if (f >= 98)
            {
                EXPECT_GT(meanV, 0.05);
            }
            EXPECT_LE(maxD, maxFast);
        }
    }
    EXPECT_GE(maxFast, 0.079);          // a fast move reaches the clamp
    EXPECT_GE(signChangesAfterStop, 2); // overshoots: damped, not critically
    // The motion is horizontal: nothing in y, however fast.
    rig.Set("Encode", kGA);
    x0 -= 10;
    draw();
    rig.Frame();
    double maxY = 0;
    for (int x = 0; x < 480; ++x)
        maxY = std::max({maxY, std::fabs(vel(rig.At(x, 8))), std::fabs(disp(rig.At(x, 8)))});
    EXPECT_LT(maxY, 1e-3);
}

TEST(RenderScale, InstancesOfOneSizeShareOneScaledTarget)
{
    // Two instances at 96 x 54, "50%": both render at 48 x 27 into the one
    // pooled target and blit up; each must still show its own picture.
    const int rw = 48, rh = 27;
    auto countScaled = [&] { return probe::CountTextures(rw, rh, GL_RGBA8); };
    const int before = countScaled();
    auto a = std::make_unique<Rig>(Fields(), 96, 54, 6);
    auto b = std::make_unique<Rig>(Fields(), 96, 54);
    const Rgba red{200, 0, 0, 255}, blue{0, 0, 180, 255}, green{0, 160, 0, 255};
    a->Fill([&](int x, int) { return x < 48 ? red : green; });
    b->Fill([&](int x, int) { return x < 48 ? blue : green; });
    for (Rig* r : {a.get(), b.get()})
    {
        ShowField(*r, kInput, kDirect);
        r->Set("Render_Scale", 3);
        r->Set("Edge_Smooth", 0); // no stabilised input pair at the render size
    }
    auto expectPicture = [](Rig& r, Rgba left, Rgba right)
    {
        for (int y : {5, 27, 48})
        {
            EXPECT_NEAR(r.At(20, y).r, left.r, 2);
            EXPECT_NEAR(r.At(20, y).b, left.b, 2);
            EXPECT_NEAR(r.At(75, y).g, right.g, 2);
            EXPECT_NEAR(r.At(75, y).r, right.r, 2);
        }
    };
    EXPECT_EQ(countScaled(), before);
    a->Frame();
    EXPECT_EQ(countScaled(), before + 1);
    b->Frame();
    a->Frame();
    EXPECT_EQ(countScaled(), before + 1) << "the two instances did not share their target";
    expectPicture(*a, red, green);
    expectPicture(*b, blue, green);

    a.reset(); // deinstantiates: the target stays for the other instance
    EXPECT_EQ(countScaled(), before + 1);
    b->Fill([&](int x, int) { return x < 48 ? green : red; });
    b->Frame();
    expectPicture(*b, green, red);
    EXPECT_EQ(countScaled(), before + 1);

    b.reset();
    EXPECT_EQ(countScaled(), before) << "the last reference did not free the target";
}

TEST(RenderScale, FullScaleDrawsStraightIntoTheHostFramebuffer)
{
    const int before = probe::CountTextures(96, 54, GL_RGBA8);
    Rig rig(Fields(), 96, 54);
    ShowField(rig, kInput, kDirect);
    rig.Fill([](int x, int y) { return Rgba{uint8_t(x * 2), uint8_t(y * 4), 90, 255}; });
    rig.Set("Render_Scale", 1);
    rig.Set("Edge_Smooth", 0); // no stabilised input pair of the output size
    rig.Frame();
    // Every pixel is the input's own: no scaled target between.
    for (int y = 0; y < 54; y += 7)
        for (int x = 0; x < 96; x += 5)
        {
            EXPECT_EQ(rig.At(x, y).r, x * 2);
            EXPECT_EQ(rig.At(x, y).g, y * 4);
        }
    // The host's input and output are the only textures of the output size.
    EXPECT_EQ(probe::CountTextures(96, 54, GL_RGBA8), before + 2);
}

namespace
{
// One instance driven at a viewport of the test's choosing.
struct BadHost
{
    explicit BadHost(int w, int h) : inst(Fields())
    {
        inst.checkState = true;
        ok = inst.Instantiate(w, h, err);
        // A failed instantiation must leave the host state as it was.
        EXPECT_EQ(inst.stateError, "");
    }
    ~BadHost()
    {
        if (inst.Alive()) inst.Deinstantiate();
    }
    fxhost::Instance inst;
    std::string err;
    bool ok = false;
};
} // namespace

TEST(BadViewport, DefinedResultNoErrorNoIncompleteFramebuffer)
{
    ASSERT_TRUE(gputest::Context().Valid());
    fxhost::HostFramebuffer fb;
    fxhost::InputTexture input;
    ASSERT_TRUE(fb.Create(16, 16));
    input.Create(16, 16, 16, 16);
    std::vector<uint8_t> px(16 * 16 * 4, 200);
    input.Upload(px.data());
    struct Row
    {
        int w, h; // instantiate and viewport size
    } rows[] = {{0, 0}, {1, 1}, {16, 10000}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.w) + " x " + std::to_string(row.h));
        fxhost::HostFramebuffer big;
        const fxhost::HostFramebuffer* target = &fb;
        if (row.w > 16 || row.h > 16)
        {
            ASSERT_TRUE(big.Create(std::max(row.w, 1), std::max(row.h, 1)));
            target = &big;
        }
        {
            BadHost host(row.w, row.h);
            if (!host.ok) continue; // a defined refusal is allowed
            host.inst.Resize(row.w, row.h);
            const int vp[4] = {0, 0, row.w, row.h};
            const int frames = row.h > 1000 ? 1 : 2; // the tall one is slow on a CPU rasteriser
            for (int f = 0; f < frames; ++f)
            {
                host.inst.SetTime(f / 60.0);
                FFResult r = host.inst.Process(*target, &input, vp);
                EXPECT_TRUE(r == ffgl::FF_SUCCESS || r == ffgl::FF_FAIL);
                EXPECT_EQ(host.inst.stateError, "");
                std::string incomplete;
                probe::CountFramebuffers(&incomplete);
                EXPECT_EQ(incomplete, "") << "incomplete framebuffers alive";
            }
        }
        big.Release();
    }
    fb.Release();
    input.Release();
}

TEST(BadViewport, SizeAlternatingEveryFrameAllocatesOnlyOnChange)
{
    // Sizes that change every frame: a new aspect reallocates the field set,
    // a new size at the same aspect only the scaled target, and an unchanged
    // size nothing at all. Nothing leaks and nothing incomplete stays alive.
    ASSERT_TRUE(gputest::Context().Valid());
    fxhost::InputTexture input;
    input.Create(160, 32, 170, 40);
    std::vector<uint8_t> px(160 * 32 * 4, 120);
    input.Upload(px.data());
    fxhost::HostFramebuffer wide, tall, large;
    ASSERT_TRUE(wide.Create(160, 32));
    ASSERT_TRUE(tall.Create(160, 40));
    ASSERT_TRUE(large.Create(320, 64));

    // Instantiated at another aspect than the first frame's, so that the
    // first frame makes a new field set (GL initialisation made the set of
    // the instantiated viewport).
    BadHost host(160, 40);
    ASSERT_TRUE(host.ok) << host.err;
    // Without the input stabiliser, whose pair follows the render size too.
    host.inst.Set("Edge_Smooth", 0, host.err);
    glspy::Installed spy;
    struct Row
    {
        const char* what;
        const fxhost::HostFramebuffer* a;
        const fxhost::HostFramebuffer* b;
        float scale;
        int fbosPerFrame; // -1: at most what the first frame allocated
    } rows[] = {{"new aspect, 50%", &wide, &tall, 3, -1},
                {"same aspect, 50%", &wide, &large, 3, 1},
                {"same aspect, full", &wide, &large, 1, 0},
                {"same size", &wide, &wide, 3, 0}};
    double t = 0;
    int firstFrame = -1, live = -1;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        std::string err;
        host.inst.Set("Render_Scale", row.scale, err);
        for (int f = 0; f < 6; ++f)
        {
            const fxhost::HostFramebuffer& fb = f % 2 ? *row.b : *row.a;
            host.inst.Resize(fb.width, fb.height);
            host.inst.SetTime(t += 1 / 60.0);
            glspy::Reset();
            FFResult r;
            {
                glspy::Frame inFrame;
                r = host.inst.Process(fb, &input);
            }
            EXPECT_EQ(r, ffgl::FF_SUCCESS);
            EXPECT_EQ(host.inst.stateError, "");
            const int fbos = glspy::Seen().genFramebuffers;
            // One texture per target; a new field set adds the framebuffers
            // that draw into two of its targets at once: two for the physics
            // pass, two for the mask pass with the motion field, one for the
            // flow's derivatives, two for the blur's rows and columns.
            const int textures = glspy::Seen().genTextures;
            EXPECT_EQ(fbos - textures, textures > 1 ? 7 : 0) << "one texture per target";
            if (firstFrame < 0)
                firstFrame = fbos;
            else if (f > 0 && row.fbosPerFrame >= 0)
            {
                EXPECT_EQ(fbos, row.fbosPerFrame) << "frame " << f;
            }
            else if (f > 0)
            {
                EXPECT_LE(fbos, firstFrame) << "frame " << f;
            }
            std::string incomplete;
            const int n = probe::CountFramebuffers(&incomplete);
            EXPECT_EQ(incomplete, "");
            if (f > 0 && live >= 0 && row.fbosPerFrame != 0)
            {
                EXPECT_EQ(n, live) << "leak";
            }
            if (f > 0) live = n;
        }
    }
    EXPECT_GT(firstFrame, 8); // the first frame allocated the whole field set
    for (fxhost::HostFramebuffer* fb : {&wide, &tall, &large})
        fb->Release();
    input.Release();
}

TEST(BadViewport, FieldSetOfTheInstantiatedViewportIsMadeAtGLInitialisation)
{
    // The first frame at the viewport the host instantiated with finds the
    // field set made: it makes none of the framebuffers that draw into two
    // field targets at once (only a new field set has them).
    Rig rig(Fields(), 160, 32);
    glspy::Installed spy;
    glspy::Reset();
    FFResult r;
    {
        glspy::Frame inFrame;
        r = rig.Frame();
    }
    EXPECT_EQ(r, ffgl::FF_SUCCESS);
    EXPECT_EQ(glspy::Seen().genFramebuffers, glspy::Seen().genTextures) << "no field set made";
}

static std::vector<std::string>& HostLines()
{
    static std::vector<std::string> lines;
    return lines;
}

TEST(BadViewport, FailedAllocationFailsTheFrameAndTheNextOneRetries)
{
    // The third target of the field set reports an incomplete framebuffer:
    // it is released at once, the frame fails before any pass and leaves the
    // host state, and the host's log hears of it; the next frame allocates
    // the set again and draws.
    HostLines().clear();
    ASSERT_TRUE(Fields().SetLogCallback([](const char* line) { HostLines().push_back(line); }));
    Rig rig(Fields(), 160, 16);
    // GL initialisation at another aspect made another field set: the first
    // frame makes its own.
    std::string err;
    rig.inst->Deinstantiate();
    ASSERT_TRUE(rig.inst->Instantiate(160, 32, err)) << err;
    rig.inst->Resize(160, 16);
    ShowField(rig, kInput, kDirect);
    rig.Fill([](int, int) { return Rgba{10, 200, 30, 255}; });
    glspy::Installed spy;
    // With the set of the other aspect, as large as this one's.
    const int before = probe::CountFramebuffers();
    glspy::FailFramebufferCheck(3);
    rig.inst->SetTime(0);
    FFResult r;
    {
        glspy::Frame inFrame;
        r = rig.inst->Process(rig.out, &rig.input);
    }
    EXPECT_EQ(r, ffgl::FF_FAIL);
    EXPECT_EQ(rig.inst->stateError, "");
    std::string incomplete;
    const int afterFailure = probe::CountFramebuffers(&incomplete);
    EXPECT_LT(afterFailure, before) << "the old set went, the new one is not complete";
    EXPECT_EQ(incomplete, "") << "the failed target was kept";
    EXPECT_EQ(rig.At(80, 8).g, 0) << "a failed frame drew";
    ASSERT_EQ(HostLines().size(), 1u);
    EXPECT_NE(HostLines()[0].find("render target 480 x 48"), std::string::npos) << HostLines()[0];
    EXPECT_NE(HostLines()[0].find("could not be allocated"), std::string::npos) << HostLines()[0];

    rig.Frame();
    EXPECT_EQ(rig.At(80, 8).g, 200);
    const int afterRetry = probe::CountFramebuffers();
    rig.Frame();
    EXPECT_EQ(probe::CountFramebuffers(), afterRetry) << "nothing left over";
    EXPECT_EQ(HostLines().size(), 1u);
    Fields().SetLogCallback(nullptr);
}
