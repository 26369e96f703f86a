#pragma once
// `fxhost perfplot perf.log [--out perf.png]`: the performance log as charts,
// one per instance run of the log (PerfLogRead.h), stacked in one PNG. Each
// chart has the plug-in name, output size and render scale in its title, the
// frames per second above, and the average and worst GPU and CPU
// milliseconds of every 5-second window below, over the clock time of the
// log. A gap of more than 12 seconds between two reports breaks the lines,
// and so does a window without GPU timing (-1.00 in the log).
#include "core/Canvas.h"
#include "core/PerfLogRead.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace fxhost
{
// What one chart's axes span.
struct ChartAxes
{
    double timeFrom = 0, timeTo = 0; // seconds, as PerfReport::time
    double fpsTop = 0, msTop = 0;    // both axes start at 0
};

// Charts more runs than this show the latest ones.
constexpr size_t kMaxCharts = 12;

// Draws one chart per run (at most kMaxCharts, the latest), top to bottom;
// `axes` gets each chart's axes in the same order.
Canvas DrawPerfCharts(const std::vector<PerfRun>& runs, std::vector<ChartAxes>& axes);

// The command: reads the log, writes the PNG (default: beside the log, same
// name with ".png"), prints one line per chart. Exit code 0, 1 on a failure
// (a line on `err`), 2 for a malformed command line.
int PerfPlotCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
} // namespace fxhost
