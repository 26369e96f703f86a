// Pre-pass and state passes through the entry point: the TemporalState test
// module counts its state passes, records each pass's stateIter and stateDt
// and the pre-pass value it read, and shows them.
#include "GpuFixture.h"

#include <string>

using gputest::Rgba;
using gputest::Rig;
using gputest::TestModule;

namespace
{
struct Seen
{
    int passes, lastIter;
    double dt60; // stateDt x 60
    int pre;     // preTex b as a byte
};

Seen Read(Rig& rig)
{
    const Rgba c = rig.At(4, 4);
    return {static_cast<int>(c.r * 16.0 / 255.0 + 0.5), static_cast<int>(c.g * 4.0 / 255.0 + 0.5),
            c.b * 4.0 / 255.0, c.a};
}

TEST(StatePasses, IterationsClockAndResets)
{
    struct Row
    {
        const char* what;
        double step; // host time step between the frames after the first
        int passes;  // passes counted after the last frame
        double dt60; // its stateDt x 60
    } rows[] = {
        {"normal frames", 1 / 60.0, 9, 1.0},
        {"paused: stateDt is 1/240 and the state keeps evolving", 0.0, 9, 0.25},
        {"a 2 s jump clears the state", 2.0, 3, 1.0},
        {"time running back clears the state", -0.5, 3, 1.0},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        Rig rig(TestModule("TemporalState"), 16, 16);
        rig.Fill([](int, int) { return Rgba{90, 90, 90, 255}; });
        rig.t = 5.0;
        rig.dt = r.step;
        for (int i = 0; i < 3; ++i)
            rig.Frame();
        const Seen s = Read(rig);
        EXPECT_EQ(s.passes, r.passes);
        EXPECT_EQ(s.lastIter, 2); // the main program reads the third pass
        EXPECT_NEAR(s.dt60, r.dt60, 0.02);
        EXPECT_NEAR(s.pre, 191, 1); // the pre-pass ran before the state passes
    }
}
} // namespace
