// The Windows module against the Linux module: the same parameter table and
// the same frames (within 3/255 per channel) for a table of cases. The
// Windows side is fxhost.exe with Veyra_HeatSweep.dll beside it, run under
// Wine; the Linux side is the built fxhost with the built module. Both render
// each case at once, as separate processes.
//
// Run by scripts/test.d/windows, which builds the Windows side, makes a Wine
// prefix and places the fixtures. Environment:
//   FX_WIN_FXHOST   the Windows fxhost.exe (required; the tests skip without it)
//   FX_WIN_WORK     a scratch folder on a Wine drive path (Z: maps to /)
//   FX_WIN_FONT     display name of the TrueType font installed on both sides
//   FX_WINE         the Wine program (default "wine")
// Failures write actual (Windows), expected (Linux) and diff PNGs under
// FX_TEST_OUTPUT_DIR.
#include "ImageDiff.h"
#include "core/Subprocess.h"
#include "core/Video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace
{
std::string Env(const char* name, const char* fallback = "")
{
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}

// The Wine (Z: drive) form of an absolute Linux path.
std::string WinePath(const std::string& path)
{
    std::string out = "Z:" + path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

std::string StripCarriageReturns(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

// `fxhost info` without the line naming the module file.
std::string ParamTable(const std::string& info)
{
    std::string out;
    size_t at = 0;
    while (at < info.size())
    {
        size_t end = info.find('\n', at);
        if (end == std::string::npos) end = info.size();
        const std::string line = info.substr(at, end - at);
        if (line.compare(0, 9, "  module ") != 0) out += line + "\n";
        at = end + 1;
    }
    return out;
}

int gWorst = 0; // largest per-channel difference over every compared frame

struct Case
{
    const char* name;
    int frames;
    std::vector<std::string> args; // "{LOGO}" and "{FONT}" are filled in per side
    // A case run earlier whose frame of the same number must look different,
    // so a setting that silently did nothing on both sides cannot pass.
    const char* differsFrom;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The default-parameter run every non-default case is held against.
const char kBaseline[] = "scene_run30";

std::vector<Case> Cases()
{
    return {
        {"scene_still", 1, {}, nullptr},
        {"scene_still_matte", 1, {"--matte"}, nullptr},
        {kBaseline, 30, {}, nullptr},
        {"scene_run30_matte", 30, {"--matte"}, kBaseline},
        {"labels_off", 6, {"--set", "Labels=0"}, kBaseline},
        {"render_scale_50", 6, {"--set", "Render_Scale=50%"}, kBaseline},
        {"truetype_font", 4, {"--set", "Font={FONT}", "--set", "Text_Size=1.6"}, kBaseline},
        {"logo_non_ascii_folder",
         4,
         {"--set", "Logo={LOGO}", "--set", "Logo_Place=Top Left"},
         kBaseline},
    };
}

class SameFrames : public ::testing::TestWithParam<Case>
{
  protected:
    void SetUp() override
    {
        winHost = Env("FX_WIN_FXHOST");
        work = Env("FX_WIN_WORK");
        if (winHost.empty() || work.empty())
            GTEST_SKIP() << "FX_WIN_FXHOST and FX_WIN_WORK name the Windows build";
        wine = Env("FX_WINE", "wine");
    }

    std::string winHost, work, wine;
};

// A folder whose name needs UTF-16 on Windows, holding a logo with soft edges
// and some transparency.
std::string LogoPath(const std::string& work)
{
    const std::string dir = work + "/Logos caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC";
    const std::string path = dir + "/logo.png";
    std::string error;
    fxhost::MakeParentDirs(path, error);
    const int w = 96, h = 48;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            const bool ring = ((x / 8) + (y / 8)) % 2 == 0;
            p[0] = static_cast<uint8_t>(40 + x * 2);
            p[1] = ring ? 220 : 30;
            p[2] = static_cast<uint8_t>(255 - y * 4);
            p[3] = static_cast<uint8_t>(x < 6 ? 0 : (ring ? 255 : 140));
        }
    fxhost::WritePng(path, px.data(), w, h);
    return path;
}

TEST_P(SameFrames, FramesMatchTheLinuxBuild)
{
    const Case& c = GetParam();
    const std::string font = Env("FX_WIN_FONT", "Anton");
    const std::string logo = LogoPath(work);
    const std::string outLinux = work + "/linux/" + c.name, outWin = work + "/windows/" + c.name;
    std::system(("rm -rf '" + outLinux + "' '" + outWin + "'").c_str());

    auto argv = [&](bool windows)
    {
        std::vector<std::string> a;
        if (windows)
            a = {wine, winHost};
        else
            a = {FXHOST_BIN};
        a.insert(a.end(), {"render", "--size", "320x180", "--frames", std::to_string(c.frames),
                           "--check-state", "--no-progress", "--out",
                           (windows ? outWin : outLinux) + "/f%02d.png"});
        for (std::string s : c.args)
        {
            size_t at = s.find("{LOGO}");
            if (at != std::string::npos) s.replace(at, 6, windows ? WinePath(logo) : logo);
            at = s.find("{FONT}");
            if (at != std::string::npos) s.replace(at, 6, font);
            a.push_back(s);
        }
        return a;
    };

    fxhost::Subprocess linuxRun, winRun;
    fxhost::Subprocess::Options o;
    std::string error;
    ASSERT_TRUE(winRun.Start(argv(true), o, error)) << error;
    ASSERT_TRUE(linuxRun.Start(argv(false), o, error)) << error;
    const int linuxRc = linuxRun.Wait(), winRc = winRun.Wait();
    ASSERT_EQ(linuxRc, 0) << "Linux fxhost: " << linuxRun.Stderr();
    ASSERT_EQ(winRc, 0) << "Windows fxhost: " << winRun.Stderr();

    int worst = 0;
    for (int f = 1; f <= c.frames; ++f)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/f%02d.png", f);
        int lw = 0, lh = 0, ww = 0, wh = 0;
        const std::vector<uint8_t> expected = gputest::ReadPng(outLinux + name, lw, lh);
        const std::vector<uint8_t> actual = gputest::ReadPng(outWin + name, ww, wh);
        ASSERT_FALSE(expected.empty()) << outLinux << name;
        ASSERT_FALSE(actual.empty()) << outWin << name;
        ASSERT_EQ(lw, ww);
        ASSERT_EQ(lh, wh);
        worst = std::max(worst, gputest::MaxChannelDiff(actual, expected));
        gputest::ExpectImagesNear(std::string("windows-") + c.name + "-f" + std::to_string(f),
                                  actual, expected, ww, wh, 3);
    }
    if (c.differsFrom)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/f%02d.png", c.frames);
        int bw = 0, bh = 0, lw = 0, lh = 0;
        const std::vector<uint8_t> base =
            gputest::ReadPng(work + "/linux/" + c.differsFrom + name, bw, bh);
        const std::vector<uint8_t> mine = gputest::ReadPng(outLinux + name, lw, lh);
        if (!base.empty())
        {
            EXPECT_GT(gputest::MaxChannelDiff(mine, base), 3)
                << c.name << " looks the same as " << c.differsFrom
                << ": its setting had no effect";
        }
    }
    gWorst = std::max(gWorst, worst);
    std::printf("  %-24s %2d frame%s, largest channel difference %d/255\n", c.name, c.frames,
                c.frames == 1 ? " " : "s", worst);
}

INSTANTIATE_TEST_SUITE_P(Windows, SameFrames, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

TEST(SameParameters, InfoTableMatchesTheLinuxBuild)
{
    const std::string winHost = Env("FX_WIN_FXHOST");
    if (winHost.empty()) GTEST_SKIP() << "FX_WIN_FXHOST names the Windows build";
    std::string linuxOut, linuxErr, winOut, winErr;
    ASSERT_EQ(fxhost::RunProgram({FXHOST_BIN, "info"}, linuxOut, linuxErr), 0) << linuxErr;
    ASSERT_EQ(fxhost::RunProgram({Env("FX_WINE", "wine"), winHost, "info"}, winOut, winErr), 0)
        << winErr;
    const std::string linuxTable = ParamTable(linuxOut);
    const std::string winTable = ParamTable(StripCarriageReturns(winOut));
    EXPECT_EQ(winTable, linuxTable);
    // The installed font is in both catalogues, under the same name.
    EXPECT_NE(linuxTable.find(Env("FX_WIN_FONT", "Anton")), std::string::npos);
    EXPECT_NE(linuxTable.find("Parameters (35)"), std::string::npos);
}

class Summary : public ::testing::Environment
{
  public:
    void TearDown() override
    {
        if (!Env("FX_WIN_FXHOST").empty())
            std::printf("windows: largest per-channel difference over all frames: %d/255\n",
                        gWorst);
    }
};
const auto* const kSummary = ::testing::AddGlobalTestEnvironment(new Summary);
} // namespace
