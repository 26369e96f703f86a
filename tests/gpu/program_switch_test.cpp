// The main pass draws a lean program (the studio 3D and volume looks left
// out) while `Studio_3D` and `Volume_3D` are 0 and the full one otherwise,
// each over the whole picture without the HUD's region marks and again in
// the marks' regions with them; each look alone has a base program without
// the other look. Switching looks on and off mid-run must give,
// frame for frame, what an instance that kept one setting all along gives:
// no uniform of either program may go stale while the other one draws.
#include "GlSpy.h"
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
            if (f == 4)
            {
                EXPECT_FALSE(wantOn == wantOff) << look << " changes nothing here";
            }
        }
    }
}

namespace
{
// What a linked main program holds, told by the uniforms only its code reads.
struct Holds
{
    bool studio, volume, marks;
    bool operator==(const Holds& o) const
    {
        return studio == o.studio && volume == o.volume && marks == o.marks;
    }
};

Holds HoldsOf(GLuint program)
{
    return {glGetUniformLocation(program, "Studio_3D") >= 0,
            glGetUniformLocation(program, "Volume_3D") >= 0,
            glGetUniformLocation(program, "blobBox") >= 0};
}

std::string Describe(const Holds& h)
{
    return std::string(h.studio ? "studio " : "") + (h.volume ? "volume " : "") +
           (h.marks ? "marks" : "no marks");
}
} // namespace

TEST(ProgramSwitch, EachLookCombinationDrawsItsPrograms)
{
    // Per combination of the two looks: the program of the draw over the
    // whole picture and that of the region draws (scissored), in a frame
    // after the first (whose warm-up draws go into a one-pixel target).
    struct Case
    {
        float studio, volume;
        Holds whole, regions;
    } cases[] = {
        {0, 0, {false, false, false}, {false, false, true}},
        {0, 1, {false, true, false}, {true, true, true}},
        {1, 0, {true, false, false}, {true, true, true}},
        {1, 1, {true, true, false}, {true, true, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("Studio_3D " + std::to_string(c.studio) + ", Volume_3D " +
                     std::to_string(c.volume));
        auto run = Start({"Scope=1", "Labels=1", "Studio_3D=" + std::to_string(c.studio),
                          "Volume_3D=" + std::to_string(c.volume)});
        Step(*run);
        Step(*run);
        glspy::Installed spy;
        glspy::Reset();
        {
            glspy::Frame inFrame;
            Step(*run);
        }
        int whole = 0, regions = 0;
        for (const glspy::Draw& d : glspy::Seen().draws)
        {
            // Main programs only (they read Mix), into the picture.
            if (d.viewportW != kW || d.viewportH != kH) continue;
            if (glGetUniformLocation(d.program, "Mix") < 0) continue;
            const Holds h = HoldsOf(d.program);
            if (d.scissor)
            {
                ++regions;
                EXPECT_TRUE(h == c.regions) << "region draw: " << Describe(h);
            }
            else
            {
                ++whole;
                EXPECT_TRUE(h == c.whole) << "whole picture: " << Describe(h);
            }
        }
        EXPECT_EQ(whole, 1);
        EXPECT_GT(regions, 0) << "the marks of the tracked people are drawn";
    }
}
