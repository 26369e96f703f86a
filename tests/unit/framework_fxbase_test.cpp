// FXBase without GL: the common parameters it registers, the clock and the
// bar counter, and the frame size rules.
#include "framework/FXBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using fx::FXBase;

namespace
{
// An effect that never draws. It opens the clock and bar counter to the tests, and its constructor
// arguments choose which common parameters SetupEffect adds.
struct Probe : FXBase
{
    Probe(const std::string& src, int look3D, int scopeKind, bool ownMotionSens)
    {
        // Must come before SetupEffect, which leaves out its own motion group when Motion_Sens is
        // already registered.
        if (ownMotionSens) AddParam(ffglqs::ParamRange::Create("Motion_Sens", 0.6f, 0, 1));
        // The 5 is the row that AutoDebrisMaterial reports back.
        SetupEffect(src, look3D, 5, scopeKind);
    }
    using FXBase::AdvanceClock;
    using FXBase::UpdateBarCounter;
    bool RenderFrame(ProcessOpenGLStruct*) override { return true; }
    // Names come out in registration order, which the tests compare as well.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> n;
        for (auto& p : GetParams())
            n.push_back(p->GetName());
        return n;
    }
};

const char* kSource = "void main() { fragColor = srcPM( i_uv / maxUV ); }\n";
} // namespace

TEST(CommonParameters, RegistrationDependsOnTheEffect)
{
    Probe withMotion(kSource, 1, 1, false);
    // The whole list is compared, so adding, dropping or moving a common parameter fails here.
    EXPECT_EQ(withMotion.Names(),
              (std::vector<std::string>{"Motion_Mode", "Motion", "Motion_Sens", "Motion_Decay",
                                        "Studio_3D", "Debris", "Collide", "Ground", "Material",
                                        "Edge_Smooth", "Inertia", "Scope", "Mask_Source",
                                        "Luma_Key", "Render_Scale"}));
    EXPECT_TRUE(withMotion.MotionFieldPass());
    EXPECT_TRUE(withMotion.MotionReveal());
    EXPECT_FLOAT_EQ(withMotion.ParamValue("Motion_Decay", -1), 0.92f);
    // Scope kind 1: "Person" scope and "Luma Key" mask by default.
    EXPECT_EQ(withMotion.ParamValue("Scope", -1), 1.0f);
    EXPECT_EQ(withMotion.ParamValue("Mask_Source", -1), 1.0f);
    // The same decision reaches the shader as a define, so the parameter group and the compiled
    // code must agree.
    EXPECT_NE(withMotion.GetFragmentShader().find("#define FX_MOTION_REVEAL 1"), std::string::npos);

    // An effect with its own Motion_Sens gets no motion group and no reveal;
    // no 3D look means no Studio_3D; scope kind 2 means "Full Frame".
    Probe own(kSource, 0, 2, true);
    auto names = own.Names();
    // The effect's own parameter was added before the common ones and so stays first.
    EXPECT_EQ(names.front(), "Motion_Sens");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Motion_Mode"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Studio_3D"), 0);
    EXPECT_FALSE(own.MotionFieldPass());
    EXPECT_FALSE(own.MotionReveal());
    EXPECT_EQ(own.ParamValue("Scope", -1), 0.0f);
    EXPECT_EQ(own.ParamValue("Mask_Source", -1), 0.0f);
    EXPECT_NE(own.GetFragmentShader().find("#define FX_MOTION_REVEAL 0"), std::string::npos);
    EXPECT_EQ(own.AutoDebrisMaterial(), 5);
}

// Display names are the parameter names with underscores turned into spaces. An option value
// outside its list, or NaN, selects index 0 and not the nearest end.
TEST(CommonParameters, DisplayNamesAndOptionClamping)
{
    Probe p(kSource, 1, 1, true);
    for (auto& prm : p.GetParams())
    {
        std::string want = prm->GetName();
        std::replace(want.begin(), want.end(), '_', ' ');
        EXPECT_EQ(prm->GetDisplayName(), want);
    }
    auto* material = p.FindParam("Material");
    ASSERT_NE(material, nullptr);
    for (float v : {12.0f, -1.0f, 1e9f, NAN})
    {
        // Setting 3 first makes sure that the 0 below comes from the bad value and is not left
        // from an earlier pass.
        material->SetValue(3);
        material->SetValue(v);
        EXPECT_EQ(material->GetValue(), 0.0f) << v;
    }
    // 10.5 becomes 11, the last valid index, where half-to-even would give 10. The next index, 12,
    // is already out of range above.
    material->SetValue(10.5f); // halves round away from zero
    EXPECT_EQ(material->GetValue(), 11.0f);
}

// Time is the host time wrapped into 0..4096, and delta is the difference between two wrapped
// times, held to 0..0.25. From 0.4 to 4096.5 the wrapped time goes to 0.5, so delta is 0.1; the
// raw difference would have been clamped to 0.25.
TEST(Clock, DemoClockFollowsHostTimeWithClampedDelta)
{
    setenv("FX_DEMO_CLOCK", "1", 1); // read once per process, before the first frame
    Probe p(kSource, 0, 1, false);
    struct Step
    {
        double host;
        float time, delta;
    } steps[] = {
        {0.5, 0.5f, 0.25f},     // first step from 0: clamped to 0.25
        {0.6, 0.6f, 0.1f},      //
        {0.6, 0.6f, 0.0f},      // standing still
        {0.4, 0.4f, 0.0f},      // backwards: not positive -> 0
        {4096.5, 0.5f, 0.1f},   // modulo 4096 s
        {-1.0, 4095.0f, 0.25f}, // negative host time wraps into range
    };
    int frame = p.GetFrame();
    for (const Step& s : steps)
    {
        p.SetTime(s.host);
        p.AdvanceClock();
        EXPECT_NEAR(p.GetTime(), s.time, 1e-3) << s.host;
        EXPECT_NEAR(p.GetDeltaTime(), s.delta, 1e-5) << s.host;
        // The frame number rises by one on each advance, even when delta is 0.
        EXPECT_EQ(p.GetFrame(), ++frame);
    }
}

// The clock is the number of bars counted plus the phase. Only a large drop counts as a new bar:
// 0.95 to 0.02 and 0.9 to 0.3 each add one, while 0.6 to 0.3 and 0.3 to 0.05 are taken as jitter
// and leave the count alone.
TEST(Clock, BarCounterCountsFallingPhases)
{
    Probe p(kSource, 0, 1, false);
    struct Step
    {
        float phase, beatClock;
    } steps[] = {{0.1f, 0.1f}, {0.5f, 0.5f},   {0.95f, 0.95f}, {0.02f, 1.02f}, {0.6f, 1.6f},
                 {0.3f, 1.3f}, {0.05f, 1.05f}, {0.9f, 1.9f},   {0.3f, 2.3f}};
    for (const Step& s : steps)
    {
        p.SetBeatInfo(120, s.phase);
        p.UpdateBarCounter();
        EXPECT_NEAR(p.BeatClock(), s.beatClock, 1e-5) << s.phase;
    }
}

// The analysis field is 480 wide and its height follows the aspect ratio within 16..2048: 1080 x
// 1920 gives 480 * 1920 / 1080 = 853. Option 0 chooses the render scale from the output size, so
// 5120 x 2880 is scaled by 0.75 while 4096 x 2160 stays whole. Option 1 is full size and option 2
// is three quarters. Neither render side goes below 16.
TEST(Sizes, AnalysisFieldAndRenderScale)
{
    struct Case
    {
        int w, h;
        float option;
        int fieldH, renderW, renderH;
        bool blit;
    } cases[] = {
        {1920, 1080, 0, 270, 1920, 1080, false}, {1080, 1920, 0, 853, 1080, 1920, false},
        {4000, 10, 0, 16, 4000, 16, false},      {7680, 4320, 0, 270, 3840, 2160, true},
        {4096, 2160, 0, 253, 4096, 2160, false}, {3840, 2160, 0, 270, 3840, 2160, false},
        {5120, 2880, 0, 270, 3840, 2160, true},  {20, 10, 3, 240, 16, 16, true},
        {1920, 1080, 2, 270, 1440, 810, true},   {1920, 1080, 1, 270, 1920, 1080, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(fx::AnalysisFieldHeight(c.w, c.h), c.fieldH);
        float s = fx::RenderScale(c.option, c.w, c.h);
        fx::Size r = fx::RenderSize(c.w, c.h, s);
        EXPECT_EQ(r.w, c.renderW);
        EXPECT_EQ(r.h, c.renderH);
        // The extra blit depends on the scale alone: 4000 x 10 is raised to 16 rows at scale 1 and
        // still needs none.
        EXPECT_EQ(s < 0.999f, c.blit);
    }
    // With no size the ratio counts as 1, giving a square field instead of a division by zero.
    EXPECT_EQ(fx::AnalysisFieldHeight(0, 0), 480);
    EXPECT_EQ(fx::AnalysisFieldHeight(16, 10000), 2048); // capped
    EXPECT_EQ(fx::RoundHalfAway(2.5), 3);
    EXPECT_EQ(fx::RoundHalfAway(-2.5), -3);
}

// The scale of 0.5 is raised where it would leave fewer than 720 rows, then lowered to fit 1036800
// pixels. For 3840 x 2160, half is 1920 x 1080, twice the budget, so both sides shrink by the
// square root of 0.5 to 1357.6 x 763.7 and are cut down to whole pixels. Rounding up could exceed
// the budget.
TEST(Sizes, PrePassAndCappedTemporalTargets)
{
    struct Case
    {
        int w, h, fixedW, fixedH;
        int preW, preH;
    } cases[] = {
        {1920, 1080, 0, 0, 1280, 720}, // at least 720 rows on large outputs
        {1280, 720, 0, 0, 1280, 720},  // full size on outputs of 720 rows or fewer
        {3840, 2160, 0, 0, 1357, 763}, // the pixel budget cuts 1280 x 720 of 2160 rows
        {1080, 1920, 0, 0, 540, 960},
        {1920, 1080, 64, 36, 64, 36}, // a fixed size replaces everything
        {3840, 2160, 64, 36, 64, 36},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const fx::Size s = fx::PreSize({c.w, c.h}, 0.5f, 1036800.0, c.fixedW, c.fixedH);
        EXPECT_EQ(s.w, c.preW);
        EXPECT_EQ(s.h, c.preH);
    }
    // Echo slots and the state pair: never above 1920 x 1080 of area.
    const fx::Size big = fx::CappedSize(7680, 4320, 1.0f);
    EXPECT_LE(static_cast<double>(big.w) * big.h, 2073600.0);
    EXPECT_EQ(big.w, 1920);
    EXPECT_EQ(big.h, 1080);
    const fx::Size half = fx::CappedSize(1920, 1080, 0.5f);
    EXPECT_EQ(half.w, 960);
    EXPECT_EQ(half.h, 540);
    // Half of 4 x 2 would be 2 x 1; each side is held to at least 8.
    const fx::Size tiny = fx::CappedSize(4, 2, 0.5f);
    EXPECT_EQ(tiny.w, 8);
    EXPECT_EQ(tiny.h, 8);
}
