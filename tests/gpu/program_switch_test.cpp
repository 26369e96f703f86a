// The main pass draws a lean program (the studio 3D and volume looks left
// out) while `Studio_3D` and `Volume_3D` are 0 and the full one otherwise.
// Switching looks on and off mid-run must give, frame for frame, what an
// instance that kept one setting all along gives: no uniform of either
// program may go stale while the other one draws.
#include "GpuFixture.h"
#include "core/Scene.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kW = 192, kH = 108, kFrames = 9;

struct Run
{
    std::unique_ptr<gputest::Rig> rig;
    fxhost::Scene scene{kW, kH, fxhost::SceneAlpha::Matte};
};

std::unique_ptr<Run> Start(const std::vector<std::string>& sets)
{
    auto r = std::make_unique<Run>();
    r->rig = std::make_unique<gputest::Rig>(gputest::HeatSweep(), kW, kH, 8);
    r->rig->dt = 1.0 / 30.0;
    std::string err;
    for (const std::string& s : sets)
        EXPECT_TRUE(r->rig->inst->SetFromString(s, err)) << err;
    return r;
}

std::vector<uint8_t> Step(Run& r)
{
    r.scene.Draw(r.rig->t, r.rig->pixels.data());
    r.rig->input.Upload(r.rig->pixels.data());
    r.rig->Frame();
    return r.rig->ReadAll();
}
} // namespace

TEST(ProgramSwitch, LooksSwitchedMidRunMatchSteadyInstances)
{
    for (const char* look : {"Studio_3D", "Volume_3D"})
    {
        const std::vector<std::string> base = {"Scope=1", "Labels=1"};
        std::vector<std::string> on = base;
        on.push_back(std::string(look) + "=1");
        auto switching = Start(base);
        auto off = Start(base);
        auto steadyOn = Start(on);
        std::string err;
        for (int f = 0; f < kFrames; ++f)
        {
            // Off for three frames, on for three, off again.
            const bool lookOn = f >= 3 && f < 6;
            EXPECT_TRUE(switching->rig->inst->SetFromString(
                std::string(look) + (lookOn ? "=1" : "=0"), err))
                << err;
            std::vector<uint8_t> got = Step(*switching);
            std::vector<uint8_t> wantOff = Step(*off);
            std::vector<uint8_t> wantOn = Step(*steadyOn);
            EXPECT_TRUE(got == (lookOn ? wantOn : wantOff)) << look << " frame " << f;
            if (f == 4) EXPECT_FALSE(wantOn == wantOff) << look << " changes nothing here";
        }
    }
}
