// The main pass draws its base in cells: without the inertia taps where they
// cannot move the look, with them elsewhere, and copies the result into the
// host's framebuffer. Every frame must be byte for byte what the program with
// the taps gives everywhere (an instance started with FX_MAIN_CELLS=0), for
// every golden case and for the switches that pick another program: Inertia
// at 0 (no taps anywhere), the looks (the full programs), a render scale and
// debris (the module's own targets) and a strong inertia on a keyed person.
#include "GoldenTable.h"
#include "HeatBlobsEnv.h"

#include <optional>

namespace
{
using gputest::GoldenCase;

std::vector<GoldenCase> Cases()
{
    std::vector<GoldenCase> cases(std::begin(gputest::kGoldenCases),
                                  std::end(gputest::kGoldenCases));
    cases.push_back({"inertia_off", fxhost::SceneAlpha::Opaque, {"Inertia=0"}});
    cases.push_back({"inertia_strong_matte", fxhost::SceneAlpha::Matte, {"Scope=1", "Inertia=2"}});
    cases.push_back({"volume_only", fxhost::SceneAlpha::Matte, {"Scope=1", "Volume_3D=0.5"}});
    cases.push_back(
        {"debris_solid", fxhost::SceneAlpha::Matte, {"Scope=1", "Material=3", "Debris=1"}});
    return cases;
}

std::vector<std::vector<uint8_t>> Render(const GoldenCase& c, bool cells)
{
    std::optional<gputest::ScopedEnv> off;
    if (!cells) off.emplace("FX_MAIN_CELLS", "0");
    std::vector<std::vector<uint8_t>> frames;
    gputest::RenderGoldenCase(
        c, [&](int, const std::vector<uint8_t>& px) { frames.push_back(px); }, 12);
    return frames;
}

class MainCells : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(MainCells, FramesMatchTheTapsEverywhere)
{
    const auto with = Render(GetParam(), true);
    const auto without = Render(GetParam(), false);
    ASSERT_EQ(with.size(), without.size());
    for (size_t f = 0; f < with.size(); ++f)
        EXPECT_TRUE(with[f] == without[f]) << "frame " << f + 1;
}

// Inertia switched off and on again mid-run: the programs without the taps
// (everywhere at 0) and the cells (above 0) take turns, and no uniform of one
// may go stale while another draws.
TEST(MainCellsSwitch, InertiaSwitchedMidRunMatchesTheTapsEverywhere)
{
    const GoldenCase c{"switching", fxhost::SceneAlpha::Matte, {"Scope=1"}};
    std::vector<std::vector<uint8_t>> got[2];
    for (int cells = 0; cells < 2; ++cells)
    {
        std::optional<gputest::ScopedEnv> off;
        if (!cells) off.emplace("FX_MAIN_CELLS", "0");
        gputest::Rig rig(gputest::HeatSweep(), gputest::kGoldenW, gputest::kGoldenH);
        off.reset();
        rig.dt = 1.0 / 30.0;
        std::string err;
        EXPECT_TRUE(rig.inst->SetFromString("Scope=1", err)) << err;
        fxhost::Scene scene(gputest::kGoldenW, gputest::kGoldenH, c.alpha);
        for (int f = 0; f < 9; ++f)
        {
            // On for three frames, off for three, on again.
            EXPECT_TRUE(rig.inst->SetFromString(f >= 3 && f < 6 ? "Inertia=0" : "Inertia=1.5", err))
                << err;
            scene.Draw(rig.t, rig.pixels.data());
            rig.input.Upload(rig.pixels.data());
            rig.Frame();
            got[cells].push_back(rig.ReadAll());
        }
    }
    for (size_t f = 0; f < got[0].size(); ++f)
        EXPECT_TRUE(got[0][f] == got[1][f]) << "frame " << f + 1;
}

INSTANTIATE_TEST_SUITE_P(Cases, MainCells, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
