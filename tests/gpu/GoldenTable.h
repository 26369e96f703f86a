#pragma once
// The golden table: scenes and parameter sets of the built module, each run
// for kGoldenFrames frames of kGoldenW x kGoldenH at 30 fps on the demo clock.
// golden_frames_test.cpp checks them against the recorded pictures;
// renderers_test.cpp renders the same cases on other GL implementations.
#include "GpuFixture.h"

#include "core/Scene.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace gputest
{
struct GoldenCase
{
    const char* name;
    fxhost::SceneAlpha alpha;
    std::vector<std::string> sets; // "NAME=VALUE", as on the command line
};

// gtest names a case by its name.
inline void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.name;
}

inline const GoldenCase kGoldenCases[] = {
    {"defaults", fxhost::SceneAlpha::Opaque, {}},
    {"matte_person", fxhost::SceneAlpha::Matte, {"Scope=1"}},
    {"labels_off", fxhost::SceneAlpha::Opaque, {"Labels=0"}},
    {"scale_half", fxhost::SceneAlpha::Opaque, {"Render_Scale=3"}},
    {"studio_volume", fxhost::SceneAlpha::Matte, {"Studio_3D=1", "Volume_3D=1", "Scope=1"}},
    {"pixel_font_big", fxhost::SceneAlpha::Opaque, {"Font=0", "Text_Size=2"}},
    {"motion_blobs_mix",
     fxhost::SceneAlpha::Opaque,
     {"Blob_Source=0", "Heat=1", "Mix=0.6", "Ghosts=1", "Max_Blobs=16"}},
    {"luma_key_anton",
     fxhost::SceneAlpha::Opaque,
     {"Scope=1", "Mask_Source=1", "Background=0.3", "Font=1", "Inertia=2"}},
};

constexpr int kGoldenW = 320, kGoldenH = 180, kGoldenFrames = 16;

// Runs `frames` frames of case c through the entry point and hands each
// read-back picture to onFrame. The input is unpadded, as current hosts hand
// it, unless padX / padY texels of padding are asked for.
inline void RenderGoldenCase(const GoldenCase& c,
                             const std::function<void(int, const std::vector<uint8_t>&)>& onFrame,
                             int frames = kGoldenFrames, int padX = 0, int padY = 0)
{
    Rig rig(HeatSweep(), kGoldenW, kGoldenH, padX, padY);
    rig.dt = 1.0 / 30.0;
    std::string err;
    for (const std::string& s : c.sets)
        EXPECT_TRUE(rig.inst->SetFromString(s, err)) << err;
    fxhost::Scene scene(kGoldenW, kGoldenH, c.alpha);
    for (int f = 0; f < frames; ++f)
    {
        scene.Draw(rig.t, rig.pixels.data());
        rig.input.Upload(rig.pixels.data());
        rig.Frame();
        onFrame(f, rig.ReadAll());
    }
}
} // namespace gputest
