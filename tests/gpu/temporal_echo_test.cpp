// The echo history through the entry point: the Temporal test modules (four
// slots, or one) show the echo board, each input frame carries its number in
// red, so the board tells which frame every slot captured and its age.
#include "GpuFixture.h"

#include <cmath>
#include <string>

using gputest::Rgba;
using gputest::Rig;
using gputest::TestModule;

namespace
{
struct Board
{
    int frame[4];  // red of echoAt( i ): the captured frame's number
    double age[4]; // echoAge[ i ], seconds
    int count;     // echoCount
};

// Renders frame number n and reads the board.
Board Step(Rig& rig, int n)
{
    rig.Fill([n](int, int) { return Rgba{static_cast<uint8_t>(n), 0, 0, 255}; });
    rig.Frame();
    Board b{};
    for (int i = 0; i < 4; ++i)
    {
        b.frame[i] = rig.At(2 * i, 1).r;
        b.age[i] = rig.At(2 * i, 6).r / 255.0 * 2.0;
    }
    b.count = static_cast<int>(std::lround(rig.At(0, 6).g / 255.0 * 4.0));
    return b;
}

Rig& Echoes(Rig& rig, float delay)
{
    rig.Set("Show", 2);
    rig.Set("Scope", 0); // no stabiliser: the captures are the input itself
    rig.Set("Delay", delay);
    return rig;
}

TEST(EchoHistory, CaptureIntervalFollowsDelay)
{
    struct Row
    {
        float delay;
        int frames;     // frames rendered (1/60 s apart)
        int stepFrames; // expected frames between two captures
        double stepAge; // expected seconds between two captures
    } rows[] = {
        {0.25f, 80, 15, 0.25},   // echoes about 0.25, 0.5, 0.75 s older than the newest
        {0.0f, 20, 2, 2 / 60.0}, // Delay 0 acts as 0.02 s: every second frame
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE("Delay " + std::to_string(r.delay));
        Rig rig(TestModule("Temporal"), 8, 8);
        Echoes(rig, r.delay);
        Board b{};
        for (int n = 0; n < r.frames; ++n)
            b = Step(rig, n);
        EXPECT_EQ(b.count, 4);
        for (int i = 1; i < 4; ++i)
        {
            SCOPED_TRACE("echo " + std::to_string(i));
            // One frame of slack: 0.25 s is 15 frames give or take rounding.
            EXPECT_NEAR(b.frame[0] - b.frame[i], r.stepFrames * i, 1);
            EXPECT_NEAR(b.age[i] - b.age[0], r.stepAge * i, 1 / 60.0 + 0.01);
        }
        EXPECT_LE(b.age[0], r.stepAge + 0.01);
    }
}

TEST(EchoHistory, TimeJumpsRefillTheRing)
{
    struct Row
    {
        const char* what;
        double jump; // seconds added to the host time before the last frame
    } rows[] = {{"time running back", -0.5}, {"pause over 1.5 s", 2.0}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        Rig rig(TestModule("Temporal"), 8, 8);
        Echoes(rig, 0.25f);
        for (int n = 0; n < 60; ++n)
            Step(rig, n);
        rig.t += r.jump;
        const Board b = Step(rig, 200);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(b.frame[i], 200) << "echo " << i;
            EXPECT_EQ(b.age[i], 0.0) << "echo " << i;
        }
    }
}

TEST(EchoHistory, OneFrameShowsOnAllFourSamplers)
{
    Rig rig(TestModule("TemporalOne"), 8, 8);
    Echoes(rig, 0.0f);
    Board b{};
    for (int n = 0; n < 9; ++n)
        b = Step(rig, 10 * n);
    EXPECT_EQ(b.count, 1);
    EXPECT_EQ(b.frame[0], 80); // captured every second frame: frames 0, 2, .. 8
    for (int i = 1; i < 4; ++i)
    {
        EXPECT_EQ(b.frame[i], b.frame[0]);
        EXPECT_EQ(b.age[i], b.age[0]);
    }
}
} // namespace
