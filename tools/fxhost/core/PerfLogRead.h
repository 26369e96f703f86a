#pragma once
// Reading the module's performance log (perf.log): one line per instance
// every 5 seconds,
//   2026-12-14 01:23:43  Veyra HeatSweep     640x360   scale 100%    1.6 fps
//       gpu 682.93 ms (max 787.60)  cpu 278.68 ms (max 398.66)
// (one line in the file). Lines of all instances are interleaved. They are
// told apart by plug-in name and output size, and by timing: the lines of one
// instance are about 5 seconds apart, so a line joins the run of its name and
// size whose last line lies closest to 5 seconds before it (at least 4, at
// most 120 seconds); otherwise it starts a run of its own (a second instance,
// or logging switched on again later).
//
// Written on Windows the lines end in CR LF; a log copied while a line was
// being written ends in a cut line. Lines that do not read as a whole report
// are skipped and counted.
#include <iosfwd>
#include <string>
#include <vector>

namespace fxhost
{
struct PerfReport
{
    std::string stamp; // "2026-12-14 01:23:43", as written
    double time = 0;   // the stamp in seconds (days since 1970 * 86400 + time of day)
    int width = 0, height = 0;
    double scale = 0; // percent
    double fps = 0;
    double gpuAvg = -1, gpuMax = -1; // -1: no GPU timing came back in that window
    double cpuAvg = 0, cpuMax = 0;
};

struct PerfRun
{
    std::string name; // the plug-in name
    int width = 0, height = 0;
    std::vector<PerfReport> reports;
};

struct PerfLogContents
{
    std::vector<PerfRun> runs; // in the order their first lines appear
    int lines = 0;             // non-empty lines read
    int skipped = 0;           // of those, lines that were not a whole report
};

// One line (without its line end; a trailing CR is allowed). False when it is
// not a whole report.
bool ParsePerfLine(const std::string& line, std::string& name, PerfReport& report);

PerfLogContents ReadPerfLog(std::istream& in);
} // namespace fxhost
