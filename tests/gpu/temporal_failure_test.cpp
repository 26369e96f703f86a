// Failure paths of the temporal services through the entry point. One
// allocation of the first frame is refused (the GL spy answers its
// framebuffer check "incomplete"): that frame must still be drawn, without
// the service, and the next frame must allocate again and show it. A reveal
// program that does not compile leaves every frame drawn without reveal and
// is not tried again while the instance's GL lives.
#include "GlSpy.h"
#include "GpuFixture.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

using gputest::Rgba;
using gputest::Rig;
using gputest::TestModule;

namespace
{
constexpr int kSize = 16;

// Processes the rig's next frame inside a spy frame; returns the number of
// framebuffers it made. `failCheck` > 0 refuses that framebuffer check.
int SpiedFrame(Rig& rig, int failCheck = 0)
{
    glspy::Reset();
    if (failCheck > 0) glspy::FailFramebufferCheck(failCheck);
    {
        glspy::Frame inFrame;
        EXPECT_EQ(rig.Frame(), ffgl::FF_SUCCESS);
    }
    glspy::FailFramebufferCheck(0);
    EXPECT_EQ(rig.inst->stateError, "") << "every binding restored";
    return glspy::Seen().genFramebuffers;
}

struct Setting
{
    const char* name;
    float value;
};

void Apply(Rig& rig, const std::vector<Setting>& settings)
{
    for (const Setting& s : settings)
        rig.Set(s.name, s.value);
}

// A block of light grey on dark grey at x0 (the reveal rows move it).
void Block(Rig& rig, int x0)
{
    rig.Fill(
        [x0](int x, int y)
        {
            return x >= x0 && x < x0 + 5 && y >= 5 && y < 11 ? Rgba{250, 250, 250, 255}
                                                             : Rgba{60, 60, 60, 255};
        });
}

struct FailCase
{
    const char* what;
    const char* module;
    std::vector<Setting> settings;
    // The refused framebuffer, counted back from the last one the first frame
    // makes (1 = the last). A first frame allocates the field set, then the
    // stabilised pair, the reveal pair, its change flags, the two framebuffers
    // that write a stabilised member and the change flags in one draw, the
    // echo slots, the pre target and the state pair, in this order, and
    // nothing after them at full render scale without debris.
    int fromEnd;
    // Fills the input for frame n.
    std::function<void(Rig&, int)> input;
    // Checks frame 0 (refused) and the last of five frames (recovered).
    std::function<void(Rig&)> fallback, recovered;
};

const Rgba kOpaque{200, 100, 50, 255};
const Rgba kEased{184, 92, 46, 230}; // kOpaque at alpha 230, premultiplied

void ExpectRgba(const Rgba& got, const Rgba& want)
{
    EXPECT_EQ(got.r, want.r);
    EXPECT_EQ(got.g, want.g);
    EXPECT_EQ(got.b, want.b);
    EXPECT_EQ(got.a, want.a);
}

TEST(TemporalFailure, RefusedAllocationFallsBackAndTheNextFrameRetries)
{
    auto uniform = [](Rgba c)
    { return [c](Rig& rig, int) { rig.Fill([c](int, int) { return c; }); }; };
    auto moving = [](Rig& rig, int n) { Block(rig, n < 4 ? 2 : 9); };
    // Temporal: Show 0 the frame's input texture, 1 red where the reveal field
    // says the picture moved, 2 the echo board (lower half echoAt( i ), upper
    // half g = echoCount / 4). TemporalState: r passes since the reset / 16,
    // a the pre-pass value the state pass read.
    const std::vector<Setting> stab = {{"Show", 0}, {"Scope", 1}, {"Edge_Smooth", 0.8f}};
    const std::vector<Setting> reveal = {
        {"Show", 1}, {"Scope", 0}, {"Motion_Mode", 1}, {"Motion", 1}};
    const std::vector<Setting> echo = {{"Show", 2}, {"Scope", 0}, {"Delay", 0.0f}};
    // The source everywhere: no reveal field reached the main program.
    auto revealFallback = [](Rig& rig)
    {
        ExpectRgba(rig.At(3, 8), {250, 250, 250, 255});
        ExpectRgba(rig.At(14, 14), {60, 60, 60, 255});
    };
    // Red where the block moved, the source where nothing did.
    auto revealRecovered = [](Rig& rig)
    {
        ExpectRgba(rig.At(11, 8), {255, 0, 0, 255});
        ExpectRgba(rig.At(14, 14), {60, 60, 60, 255});
    };
    auto echoFallback = [](Rig& rig)
    {
        EXPECT_EQ(rig.At(2, 12).g, 0) << "no echoCount: the main program got no echoes";
        ExpectRgba(rig.At(2, 2), {0, 0, 0, 255});
    };
    auto echoRecovered = [](Rig& rig)
    {
        EXPECT_EQ(rig.At(2, 12).g, 255) << "echoCount 4";
        ExpectRgba(rig.At(2, 2), {90, 160, 30, 255});
        ExpectRgba(rig.At(14, 2), {90, 160, 30, 255});
    };
    const FailCase cases[] = {
        {"stabilised pair", "Temporal", stab, 6,
         [](Rig& rig, int n)
         {
             const Rgba c = n < 4 ? kOpaque : kEased;
             rig.Fill([c](int, int) { return c; });
         },
         // The host texture is the frame's input.
         [](Rig& rig) { ExpectRgba(rig.At(8, 8), kOpaque); },
         // 1 -> 0.9 is eased again: the stabiliser runs.
         [](Rig& rig)
         {
             EXPECT_GT(rig.At(8, 8).a, 232);
             EXPECT_LT(rig.At(8, 8).a, 255);
         }},
        {"reveal pair", "Temporal", reveal, 9, moving, revealFallback, revealRecovered},
        {"reveal change flags", "Temporal", reveal, 7, moving, revealFallback, revealRecovered},
        {"stabilised member with the change flags", "Temporal", reveal, 6, moving, revealFallback,
         revealRecovered},
        {"first echo slot", "Temporal", echo, 4, uniform({90, 160, 30, 255}), echoFallback,
         echoRecovered},
        {"last echo slot", "Temporal", echo, 1, uniform({90, 160, 30, 255}), echoFallback,
         echoRecovered},
        {"pre target",
         "TemporalState",
         {},
         3,
         uniform({90, 90, 90, 255}),
         // The state passes ran without preTex.
         [](Rig& rig)
         {
             EXPECT_EQ(rig.At(8, 8).a, 0);
             EXPECT_NEAR(rig.At(8, 8).r, 48, 1) << "three state passes";
         },
         [](Rig& rig) { EXPECT_NEAR(rig.At(8, 8).a, 191, 1); }},
        {"state pair",
         "TemporalState",
         {},
         2,
         uniform({90, 90, 90, 255}),
         // No state passes and no stateTex for the main program.
         [](Rig& rig)
         {
             EXPECT_EQ(rig.At(8, 8).r, 0);
             EXPECT_EQ(rig.At(8, 8).g, 0);
         },
         // Allocated on the retry and cleared: 4 frames x 3 passes since.
         [](Rig& rig)
         {
             EXPECT_NEAR(rig.At(8, 8).r, 191, 1);
             EXPECT_NEAR(rig.At(8, 8).a, 191, 1);
         }},
    };
    for (const FailCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // How many framebuffers a first frame makes with these settings.
        int made = 0;
        {
            Rig rig(TestModule(c.module), kSize, kSize);
            Apply(rig, c.settings);
            c.input(rig, 0);
            glspy::Installed spy;
            made = SpiedFrame(rig);
        }
        ASSERT_GE(made, c.fromEnd);

        Rig rig(TestModule(c.module), kSize, kSize);
        Apply(rig, c.settings);
        static std::vector<std::string> lines;
        lines.clear();
        ASSERT_TRUE(TestModule(c.module).SetLogCallback([](const char* l) { lines.push_back(l); }));
        glspy::Installed spy;
        c.input(rig, 0);
        SpiedFrame(rig, made - c.fromEnd + 1);
        TestModule(c.module).SetLogCallback(nullptr);
        EXPECT_EQ(lines.size(), 1u) << "the refusal is logged";
        c.fallback(rig);
        c.input(rig, 1);
        EXPECT_GT(SpiedFrame(rig), 0) << "the next frame allocates again";
        c.input(rig, 2);
        EXPECT_EQ(SpiedFrame(rig), 0) << "and then nothing more";
        for (int n = 3; n < 5; ++n)
        {
            c.input(rig, n);
            SpiedFrame(rig);
        }
        c.recovered(rig);
    }
}

TEST(TemporalFailure, RevealCompileFailureLeavesRevealOffUntilGlIsReleased)
{
    // The broken reveal next to the working one, same moving block: the broken
    // module shows the source everywhere, the stabiliser still runs, and the
    // failed compile is logged once per GL lifetime.
    static std::vector<std::string> lines;
    lines.clear();
    fxhost::Module& broken = TestModule("RevealBroken");
    ASSERT_TRUE(broken.SetLogCallback([](const char* l) { lines.push_back(l); }));
    for (int life = 0; life < 2; ++life)
    {
        SCOPED_TRACE("GL lifetime " + std::to_string(life));
        Rig rig(broken, kSize, kSize);
        Rig good(TestModule("Temporal"), kSize, kSize);
        for (Rig* r : {&rig, &good})
        {
            r->Set("Show", 1);
            r->Set("Scope", 1);
            r->Set("Edge_Smooth", 0.8f);
            r->Set("Motion_Mode", 1);
            r->Set("Motion", 1);
        }
        for (int n = 0; n < 6; ++n)
        {
            Block(rig, n < 4 ? 2 : 9);
            Block(good, n < 4 ? 2 : 9);
            EXPECT_EQ(rig.Frame(), ffgl::FF_SUCCESS);
            good.Frame();
        }
        ExpectRgba(good.At(11, 8), {255, 0, 0, 255}); // the working reveal shows the effect
        // Without reveal: the stabilised source, the same as the working
        // module's input texture (Show 0).
        good.Set("Show", 0);
        Block(good, 9);
        good.Frame();
        EXPECT_EQ(rig.ReadAll(), good.ReadAll());
        size_t failures = 0;
        for (const std::string& l : lines)
            failures += l.find("rror") != std::string::npos ? 1 : 0;
        EXPECT_EQ(failures, static_cast<size_t>(life + 1)) << "compiled once per GL lifetime";
    }
    broken.SetLogCallback(nullptr);
}
} // namespace
