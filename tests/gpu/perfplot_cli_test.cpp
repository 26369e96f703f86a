// `fxhost perfplot` end to end: the built program on logs as the module writes
// them, on Linux and on Windows.
#include "ImageDiff.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace
{
testkit::ProgramRun Fxhost(std::vector<std::string> args)
{
    args.insert(args.begin(), FXHOST_BIN);
    return testkit::Run(args);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// What the tool says about one chart.
struct Chart
{
    std::string size;
    int reports = 0;
    double seconds = 0, fpsTop = 0, msTop = 0;
};

std::vector<Chart> Charts(const std::string& out)
{
    static const std::regex line(R"(chart \d+: Veyra HeatSweep (\d+x\d+), (\d+) reports from )"
                                 R"([-0-9 :]+ to [-0-9 :]+; time axis ([0-9.]+) s, )"
                                 R"(fps axis 0 to ([0-9.]+), ms axis 0 to ([0-9.]+))");
    std::vector<Chart> charts;
    for (std::sregex_iterator m(out.begin(), out.end(), line), end; m != end; ++m)
        charts.push_back({(*m)[1], std::stoi((*m)[2]), std::stod((*m)[3]), std::stod((*m)[4]),
                          std::stod((*m)[5])});
    return charts;
}

// Two instances of one plug-in at the same size, two seconds apart (so only
// their timing tells them apart), with one window that got no GPU timing;
// Windows line ends, and the copy was taken while the second instance was
// writing its fourth line.
const char* const kTwoInstances[] = {
    "2026-12-14 21:00:00  Veyra HeatSweep    1920x1080  scale 100%   59.5 fps  gpu  12.10 ms "
    "(max  20.00)  cpu  3.10 ms (max  6.20)",
    "2026-12-14 21:00:02  Veyra HeatSweep    1920x1080  scale  50%   24.0 fps  gpu 682.93 ms "
    "(max 787.60)  cpu 278.68 ms (max 398.66)",
    "2026-12-14 21:00:05  Veyra HeatSweep    1920x1080  scale 100%   58.0 fps  gpu  -1.00 ms "
    "(max  -1.00)  cpu  3.30 ms (max  7.00)",
    "2026-12-14 21:00:07  Veyra HeatSweep    1920x1080  scale  50%   23.1 fps  gpu 650.00 ms "
    "(max 700.00)  cpu 270.00 ms (max 390.00)",
    "2026-12-14 21:00:10  Veyra HeatSweep    1920x1080  scale 100%   57.0 fps  gpu  13.00 ms "
    "(max  25.00)  cpu  3.20 ms (max  6.90)",
    "2026-12-14 21:00:12  Veyra HeatSweep    1920x1080  scale  50%   22.0 fps  gpu 640.00 ms "
    "(max 720.00)  cpu 260.00 ms (max 380.00)",
    "2026-12-14 21:00:15  Veyra HeatSweep    1920x1080  scale 100%   56.0 fps  gpu  14.00 ms "
    "(max  30.00)  cpu  3.00 ms (max  6.00)",
    "2026-12-14 21:00:17  Veyra HeatSweep    1920x1080  scale  50%   21.0 fps  gpu 630.00 ms "
    "(max 8"};
} // namespace

TEST(PerfPlot, ChartsEveryInstanceOfAWindowsLogCutMidLine)
{
    testkit::TempDir dir("perfplot");
    std::string log;
    for (const char* line : kTwoInstances)
        log += std::string(line) + (line == kTwoInstances[7] ? "" : "\r\n");
    WriteFile(dir / "perf.log", log);

    const auto r = Fxhost({"perfplot", dir / "perf.log"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.err.find("skipped 1 of 8 lines"), std::string::npos) << r.err;
    const std::vector<Chart> charts = Charts(r.out);
    ASSERT_EQ(charts.size(), 2u) << r.out;
    // The first instance: 21:00:00 to :15, fps up to 59.5, ms up to 30.
    EXPECT_EQ(charts[0].reports, 4);
    EXPECT_GE(charts[0].seconds, 15);
    EXPECT_GE(charts[0].fpsTop, 59.5);
    EXPECT_GE(charts[0].msTop, 30);
    EXPECT_LT(charts[0].msTop, 100); // not the other instance's scale
    // The second: 21:00:02 to :12 (its cut line is left out), ms up to 787.6.
    EXPECT_EQ(charts[1].reports, 3);
    EXPECT_GE(charts[1].seconds, 10);
    EXPECT_GE(charts[1].fpsTop, 24);
    EXPECT_GE(charts[1].msTop, 787.6);

    // Written beside the log, one chart above the other.
    int w = 0, h = 0;
    const auto png = gputest::ReadPngAsStored(dir / "perf.png", w, h);
    ASSERT_FALSE(png.empty()) << r.out;
    EXPECT_GT(w, 0);
    EXPECT_EQ(h % 2, 0);
    EXPECT_GT(h, w / 2);
    bool coloured = false; // the lines are drawn, not only the frames
    for (size_t i = 0; i < png.size(); i += 4)
        coloured |= png[i + 1] > png[i] + 60 && png[i + 1] > png[i + 2] + 60; // the fps green
    EXPECT_TRUE(coloured);
}

TEST(PerfPlot, BadInputIsAnErrorLine)
{
    testkit::TempDir dir("perfplot");
    WriteFile(dir / "notes.txt", "not a performance log\n2026-12-14 21:00:00  Veyra\n");
    struct Case
    {
        std::vector<std::string> args;
        int rc;
        const char* says;
    } cases[] = {
        {{"perfplot", dir / "missing.log"}, 1, "cannot read"},
        {{"perfplot", dir / "notes.txt"}, 1, "holds no performance report lines"},
        {{"perfplot", dir / "notes.txt", "--out", "/proc/none/perf.png"}, 1, "fxhost: error:"},
        {{"perfplot"}, 2, "needs the log file"},
        {{"perfplot", "a.log", "b.log"}, 2, "unexpected argument"},
    };
    WriteFile(dir / "ok.log", std::string(kTwoInstances[0]) + "\n");
    cases[2].args[1] = dir / "ok.log";
    for (const Case& c : cases)
    {
        const auto r = Fxhost(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args.back() << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}
