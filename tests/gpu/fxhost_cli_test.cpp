// The fxhost command line end to end: the built program run as a user runs
// it, against the built modules.
#include "ImageDiff.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using CliRun = testkit::ProgramRun;

CliRun Fxhost(std::vector<std::string> args)
{
    args.insert(args.begin(), FXHOST_BIN);
    return testkit::Run(args);
}

struct TempDir : testkit::TempDir
{
    TempDir() : testkit::TempDir("fxhost-cli") {}
};

// Every file name in a folder (hidden ones too), sorted.
std::vector<std::string> Files(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str()))
    {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Picture
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgba; // top-down, as stored
};

bool ReadPng(const std::string& path, Picture& p)
{
    p.rgba = gputest::ReadPngAsStored(path, p.width, p.height);
    return !p.rgba.empty();
}

double RowMeanLuma(const Picture& p, int row)
{
    double sum = 0;
    for (int x = 0; x < p.width; ++x)
    {
        const unsigned char* c = &p.rgba[(static_cast<size_t>(row) * p.width + x) * 4];
        sum += 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    }
    return sum / p.width;
}

// The parameter names of a `info --markdown` table, in row order.
std::vector<std::string> MarkdownNames(const std::string& table, std::vector<std::string>& display)
{
    std::vector<std::string> names;
    size_t pos = 0;
    while ((pos = table.find("| `", pos)) != std::string::npos)
    {
        size_t end = table.find('`', pos + 3);
        names.push_back(table.substr(pos + 3, end - pos - 3));
        size_t cellEnd = table.find(" |", end + 4);
        display.push_back(table.substr(end + 4, cellEnd - end - 4));
        pos = end;
    }
    return names;
}
} // namespace

TEST(FxhostCli, InfoListsEveryParameterInHostOrder)
{
    const std::vector<std::string> expected = {
        "Blob_Source", "Threshold",  "Max_Blobs",   "Blob_Smooth", "Ghosts",      "Bars",
        "Labels",      "Heat",       "Background",  "Text_Size",   "Motion_Sens", "Motion_Decay",
        "Volume_3D",   "Mix",        "Top_Bar",     "Bottom_Bar",  "Names",       "Font",
        "Logo",        "Logo_Place", "Logo_Size",   "Logo_X",      "Logo_Y",      "Logo_Opacity",
        "Studio_3D",   "Debris",     "Collide",     "Ground",      "Material",    "Edge_Smooth",
        "Inertia",     "Scope",      "Mask_Source", "Luma_Key",    "Render_Scale"};

    CliRun md = Fxhost({"info", "--markdown"});
    ASSERT_EQ(md.rc, 0) << md.err;
    std::vector<std::string> display;
    EXPECT_EQ(MarkdownNames(md.out, display), expected);
    // Display names come from an instance: the name with spaces.
    ASSERT_EQ(display.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        std::string spaced = expected[i];
        std::replace(spaced.begin(), spaced.end(), '_', ' ');
        EXPECT_EQ(display[i], spaced) << expected[i];
    }

    CliRun text = Fxhost({"info"});
    ASSERT_EQ(text.rc, 0) << text.err;
    EXPECT_NE(text.out.find("Veyra HeatSweep  [ZQ7H]"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("API         2.1"), std::string::npos);
    EXPECT_NE(text.out.find("options: Full Frame | Person"), std::string::npos);
    EXPECT_NE(text.out.find("Parameters (35):"), std::string::npos);
}

TEST(FxhostCli, RenderWritesAPngAPersonCanOpen)
{
    TempDir dir;
    CliRun r = Fxhost({"render", "--size", "96x54", "--frames", "3", "--check-state",
                       "--no-progress", "--out", dir / "still.png"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("wrote " + dir / "still.png"), std::string::npos) << r.out;
    EXPECT_EQ(Files(dir.path), std::vector<std::string>{"still.png"}); // no temporaries left

    Picture p;
    ASSERT_TRUE(ReadPng(dir / "still.png", p));
    EXPECT_EQ(p.width, 96);
    EXPECT_EQ(p.height, 54);
    bool varied = false, opaque = true;
    for (size_t i = 0; i < p.rgba.size(); i += 4)
    {
        varied |= p.rgba[i] != p.rgba[0] || p.rgba[i + 1] != p.rgba[1];
        opaque &= p.rgba[i + 3] == 255;
    }
    EXPECT_TRUE(varied) << "a flat picture";
    EXPECT_TRUE(opaque) << "the default scope covers the whole frame at full alpha";
}

// The scene through the pass-through module, then that picture as --input:
// both must match exactly, so the decode, premultiply, orientation and
// hardware-size paths agree with the output path (the second render hands a
// padded input texture, the first an unpadded one).
TEST(FxhostCli, InputRoundTripsThroughPassThroughExactly)
{
    TempDir dir;
    const std::string pass = FXHOST_PASSTHROUGH_MODULE;
    CliRun a = Fxhost({"render", pass, "--size", "80x44", "--frames", "2", "--check-state", "--out",
                       dir / "a.png"});
    ASSERT_EQ(a.rc, 0) << a.err;
    CliRun b = Fxhost({"render", pass, "--input", dir / "a.png", "--frames", "2", "--check-state",
                       "--pad", "--out", dir / "b.png"});
    ASSERT_EQ(b.rc, 0) << b.err;

    Picture pa, pb;
    ASSERT_TRUE(ReadPng(dir / "a.png", pa));
    ASSERT_TRUE(ReadPng(dir / "b.png", pb));
    ASSERT_EQ(pb.width, 80); // size taken from the input
    ASSERT_EQ(pb.height, 44);
    ASSERT_EQ(pa.rgba.size(), pb.rgba.size());
    auto diff = std::mismatch(pa.rgba.begin(), pa.rgba.end(), pb.rgba.begin());
    const size_t at = static_cast<size_t>(diff.first - pa.rgba.begin()) / 4;
    EXPECT_TRUE(diff.first == pa.rgba.end())
        << "first difference at x " << at % 80 << ", y " << at / 80 << " (top-down)";
    // Stored top-down: the lit wall on top, the darker floor at the bottom.
    EXPECT_GT(RowMeanLuma(pa, 0), RowMeanLuma(pa, pa.height - 1));
}

TEST(FxhostCli, WritesSequencesAndVideos)
{
    TempDir dir;
    CliRun r = Fxhost({"render", FXHOST_PASSTHROUGH_MODULE, "--size", "64x36", "--frames", "3",
                       "--out", dir / "f_%03d.png", "--out", dir / "clip.mp4"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(Files(dir.path),
              (std::vector<std::string>{"clip.mp4", "f_001.png", "f_002.png", "f_003.png"}));
    std::string out, err;
    ASSERT_EQ(fxhost::RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams",
                                  "v:0", "-show_entries", "stream=nb_read_frames,width,height",
                                  "-of", "csv=p=0", dir / "clip.mp4"},
                                 out, err),
              0)
        << err;
    EXPECT_EQ(out.substr(0, out.find_last_not_of("\n") + 1), "64,36,3");
}

TEST(FxhostCli, FailuresSayWhyExitNonZeroAndLeaveNothing)
{
    TempDir dir;
    const std::string junk = dir / "junk.mp4", notModule = dir / "notes.so";
    std::ofstream(junk) << "this is not a video";
    std::ofstream(notModule) << "this is not a module";
    struct Case
    {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"render", dir / "missing.so"}, "cannot load module"},
        {{"render", notModule}, "cannot load module"},
        {{"render", FX_TEST_MODULE_DIR "/Veyra_TestBroken.so"}, "failed to instantiate"},
        {{"render", "--input", dir / "missing.mov"}, "cannot read input"},
        {{"render", "--input", junk}, "cannot read input"},
        {{"render", "--input", junk, "--size", "64x36"}, "cannot read input"},
        {{"render", "--set", "Nope=1"}, "unknown parameter \"Nope\""},
        {{"render", "--set", "Threshold=warm"}, "bad value \"warm\" for \"Threshold\""},
        {{"render", "--set", "Threshold=5"}, "outside"},
        {{"render", "--set", "Scope=Sideways"}, "bad value"},
        {{"render", "--size", "0x36"}, "bad --size"},
        {{"render", "--out", dir / "out/a.xyz"}, "cannot write"},
        {{"bench", "--set", "Nope=1"}, "unknown parameter \"Nope\""},
        {{"bench", "--against", dir / "missing.so"}, "cannot read module"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> args = c.args;
        if (args[0] == "render")
        {
            args.insert(args.end(),
                        {"--frames", "2", "--out", dir / "out/a.png", "--out", dir / "out/a.mp4"});
            // Small frames, unless the case is about sizes (an input brings
            // its own, probed).
            if (std::find(args.begin(), args.end(), "--size") == args.end() &&
                std::find(args.begin(), args.end(), "--input") == args.end())
                args.insert(args.end(), {"--size", "64x36"});
        }
        CliRun r = Fxhost(args);
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        EXPECT_NE(r.rc, 0) << shown;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "\n" << r.err;
        EXPECT_EQ(r.err.find("fxhost: error:"), r.err.rfind("fxhost: error:"))
            << "one message: " << r.err;
        EXPECT_TRUE(Files(dir / "out").empty()) << shown;
    }
    EXPECT_EQ(Files(dir.path), (std::vector<std::string>{"junk.mp4", "notes.so"}));
}

// The words of each line of the table that starts at `marker` in a bench
// report and holds `size`, until the report ends.
static std::vector<std::vector<std::string>>
TableRows(const std::string& out, const std::string& marker, const std::string& size)
{
    std::vector<std::vector<std::string>> rows;
    const size_t table = out.find(marker);
    if (table == std::string::npos) return rows;
    std::istringstream rest(out.substr(table));
    std::string line;
    while (std::getline(rest, line))
    {
        if (line.find(size) == std::string::npos) continue;
        std::vector<std::string> words;
        std::istringstream w(line);
        for (std::string word; w >> word;)
            words.push_back(word);
        rows.push_back(words);
    }
    return rows;
}

// Start-up from an empty shader cache: each row in child processes with a
// cache folder of its own, first empty, then the same folder again. The
// second run finds the code the first one made, so its start-up is shorter;
// were the first run not really cold, the two would be alike.
TEST(FxhostCli, ColdBenchStartsFromAnEmptyCacheEachTime)
{
    CliRun r = Fxhost({"bench", "--cold", "--size", "64x36", "--frames", "2", "--warmup", "1"});
    ASSERT_EQ(r.rc, 0) << r.err;
    const auto rows = TableRows(r.out, "Start-up (ms;", "64x36");
    ASSERT_EQ(rows.size(), 2u) << r.out; // the floor and the plug-in
    // size, label words, then cold init, 1st, sum, median, warm init, 1st, median.
    const std::vector<std::string>& plugIn = rows[1];
    ASSERT_GE(plugIn.size(), 8u) << r.out;
    const size_t n = plugIn.size();
    const double coldSum = std::stod(plugIn[n - 5]);
    const double warmSum = std::stod(plugIn[n - 3]) + std::stod(plugIn[n - 2]);
    EXPECT_LT(warmSum, coldSum) << r.out;
}

// Paired mode: each plug-in row runs beside the same row of another build
// (here the same file, which must still load as its own copy), the table
// gives per-frame ratios, and the private copy is gone afterwards.
TEST(FxhostCli, PairedBenchRunsBothBuildsAndCleansUp)
{
    TempDir dir;
    const char* oldTmp = getenv("TMPDIR");
    std::string saved = oldTmp ? oldTmp : "";
    setenv("TMPDIR", dir.path.c_str(), 1);
    CliRun r = Fxhost({"bench", "--against", FXHOST_DEFAULT_MODULE, "--size", "64x36", "--frames",
                       "3", "--warmup", "1", "--variant", "Labels=0"});
    if (oldTmp)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("Veyra HeatSweep [against]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Veyra HeatSweep Labels=0 [against]"), std::string::npos) << r.out;
    // Two paired lines (size, label, this ms, other ms, ratio, p10, p90),
    // each with a positive ratio.
    const auto rows = TableRows(r.out, "\n  paired ", "64x36");
    ASSERT_EQ(rows.size(), 2u) << r.out;
    for (const std::vector<std::string>& words : rows)
    {
        ASSERT_GE(words.size(), 7u) << r.out;
        EXPECT_GT(std::atof(words[words.size() - 3].c_str()), 0.0) << r.out;
    }
    EXPECT_TRUE(Files(dir.path).empty());
}

// Ctrl-C in the middle of a video: the partial file is removed.
TEST(FxhostCli, InterruptedRenderLeavesNothing)
{
    TempDir dir;
    fxhost::Subprocess p;
    std::string error;
    ASSERT_TRUE(p.Start({FXHOST_BIN, "render", FXHOST_PASSTHROUGH_MODULE, "--size", "64x36",
                         "--frames", "1000000", "--out", dir / "long.mp4"},
                        {}, error))
        << error;
    // Wait (bounded) until the encoder has a partial file on disk.
    for (int i = 0; i < 400 && Files(dir.path).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_FALSE(Files(dir.path).empty()) << "no partial output appeared";
    EXPECT_EQ(Files(dir.path).front().rfind(".long.part-", 0), 0u) << Files(dir.path).front();
    ASSERT_TRUE(p.Running());
    kill(p.Pid(), SIGINT);
    EXPECT_NE(p.Wait(), 0);
    EXPECT_NE(p.Stderr().find("interrupted"), std::string::npos) << p.Stderr();
    EXPECT_TRUE(Files(dir.path).empty());
}
