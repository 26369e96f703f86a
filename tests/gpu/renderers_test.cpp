// The golden table on more than one GL implementation, one test per case and
// every frame of it. One run writes the frames as the implementation it runs
// on renders them (FX_RENDERERS_WRITE names the folder); a later run on
// another implementation renders the same frames and compares each with them
// (FX_RENDERERS_COMPARE names that folder). scripts/test.d/renderers runs the
// pair, llvmpipe first, the slow implementations in gtest shards. Without
// either variable every test skips, so plain ctest runs none of them.
//
// A frame fails when any channel differs by more than 8 levels (12 in the
// luma-key case, below) or more than 0.2 % of its pixels differ by more than
// 3 levels. FX_RENDERERS_EXPECT, when
// set, is a text the comparing run's GL_RENDERER must contain, so that a
// driver override that did not take cannot pass by comparing an
// implementation with itself.
#include "GoldenTable.h"
#include "GpuFixture.h"
#include "ImageDiff.h"

#include "core/Video.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace
{
constexpr int kMaxLevels = 8;       // no channel may differ by more
constexpr int kNearLevels = 3;      // a pixel within this counts as equal
constexpr double kFarShare = 0.002; // largest share of pixels beyond it

// luma_key_anton keys a steep luma ramp (none to all over 0.08 of luma) read
// through the inertia displacement. The flow's float rounding, which differs
// from one implementation to another and adds up over the frames, moves that
// displacement by about 1e-5 uv, and the key makes this up to 11 levels on a
// pixel or two of the last frames (softpipe). Its own level limit:
int MaxLevels(const gputest::GoldenCase& c)
{
    return std::string(c.name) == "luma_key_anton" ? 12 : kMaxLevels;
}

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string RendererName()
{
    gputest::Context();
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return r ? r : "";
}

std::string FramePath(const std::string& dir, const gputest::GoldenCase& c, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "/f_%02d.png", frame + 1);
    return dir + "/" + c.name + name;
}

} // namespace

class Renderers : public testing::TestWithParam<gputest::GoldenCase>
{
};

TEST_P(Renderers, WriteReferenceFrames)
{
    const std::string dir = Env("FX_RENDERERS_WRITE");
    if (dir.empty()) GTEST_SKIP() << "FX_RENDERERS_WRITE names no folder";
    const gputest::GoldenCase& c = GetParam();
    const std::string renderer = RendererName();
    std::string err;
    ASSERT_TRUE(fxhost::MakeParentDirs(dir + "/renderer.txt", err)) << err;
    std::ofstream(dir + "/renderer.txt") << renderer << "\n";
    gputest::RenderGoldenCase(
        c,
        [&](int f, const std::vector<uint8_t>& px)
        {
            const std::string path = FramePath(dir, c, f);
            ASSERT_TRUE(fxhost::MakeParentDirs(path, err)) << err;
            ASSERT_TRUE(fxhost::WritePng(path, px.data(), gputest::kGoldenW, gputest::kGoldenH))
                << path;
        });
}

TEST_P(Renderers, FramesMatchTheReferenceImplementation)
{
    const std::string dir = Env("FX_RENDERERS_COMPARE");
    if (dir.empty()) GTEST_SKIP() << "FX_RENDERERS_COMPARE names no folder";
    const gputest::GoldenCase& c = GetParam();
    std::string reference;
    std::getline(std::ifstream(dir + "/renderer.txt"), reference);
    ASSERT_FALSE(reference.empty()) << "no reference frames in " << dir;
    const std::string renderer = RendererName();
    const std::string expect = Env("FX_RENDERERS_EXPECT");
    ASSERT_NE(renderer.find(expect), std::string::npos)
        << "the context runs on " << renderer << ", not " << expect;
    ASSERT_NE(renderer, reference) << "both runs are on the same implementation";

    const int w = gputest::kGoldenW, h = gputest::kGoldenH;
    const size_t farLimit = static_cast<size_t>(kFarShare * w * h);
    int worstLevels = 0, levelsFrame = 1, farFrame = 1;
    size_t worstFar = 0;
    gputest::RenderGoldenCase(
        c,
        [&](int f, const std::vector<uint8_t>& px)
        {
            const std::string path = FramePath(dir, c, f);
            int rw = 0, rh = 0;
            const std::vector<uint8_t> ref = gputest::ReadPng(path, rw, rh);
            ASSERT_TRUE(rw == w && rh == h) << "missing reference frame " << path;
            const int levels = gputest::MaxChannelDiff(px, ref);
            const size_t far = gputest::PixelsOver(px, ref, kNearLevels);
            if (levels > worstLevels) worstLevels = levels, levelsFrame = f + 1;
            if (far > worstFar) worstFar = far, farFrame = f + 1;
            if (levels <= MaxLevels(c) && far <= farLimit) return;
            char name[96];
            std::snprintf(name, sizeof name, "renderers-%s-f%02d", c.name, f + 1);
            const std::string out = gputest::WriteComparison(name, px, ref, w, h);
            ADD_FAILURE() << "frame " << f + 1 << ": " << levels << " levels, " << far
                          << " pixels over " << kNearLevels << " (at most " << MaxLevels(c)
                          << " and " << farLimit << "); PNGs in " << out << "/" << name << "-*.png";
        });
    std::printf("renderers: %-18s %s against %s: max %3d levels (frame %2d), %5zu pixels over %d "
                "(frame %2d)\n",
                c.name, renderer.c_str(), reference.c_str(), worstLevels, levelsFrame, worstFar,
                kNearLevels, farFrame);
}

INSTANTIATE_TEST_SUITE_P(GoldenTable, Renderers, testing::ValuesIn(gputest::kGoldenCases),
                         [](const testing::TestParamInfo<gputest::GoldenCase>& info)
                         { return std::string(info.param.name); });
