// `fxhost perfplot`: the command line around the charts of PerfPlot.h.
#include "core/Args.h"
#include "core/PerfPlot.h"
#include "core/Video.h"

#include <fstream>
#include <ostream>

namespace fxhost
{
namespace
{
const char kPerfPlotUsage[] = "usage: fxhost perfplot perf.log [--out perf.png]\n";

// Returns the exit code along with printing, so callers can write return Fail(...).
int Fail(std::ostream& err, const std::string& message)
{
    err << "fxhost: error: " << message << "\n";
    return 1;
}

// "perf.log" -> "perf.png"; any other name gets ".png" added.
std::string DefaultChartPath(const std::string& log)
{
    const std::string ext = ".log";
    // The name must be longer than the extension, so a file called just ".log" becomes ".log.png"
    // and not ".png".
    if (log.size() > ext.size() && log.compare(log.size() - ext.size(), ext.size(), ext) == 0)
        return log.substr(0, log.size() - ext.size()) + ".png";
    return log + ".png";
}

// Prints the span and axis tops that the chart was drawn with, so the text can be checked against
// the picture. index counts from 0 and is shown from 1.
void Describe(const PerfRun& run, const ChartAxes& a, size_t index, std::ostream& out)
{
    const PerfReport &first = run.reports.front(), &last = run.reports.back();
    out << "chart " << index + 1 << ": " << run.name << " " << run.width << "x" << run.height
        << ", " << run.reports.size() << " reports from " << first.stamp << " to " << last.stamp
        << "; time axis " << a.timeTo - a.timeFrom << " s, fps axis 0 to " << a.fpsTop
        << ", ms axis 0 to " << a.msTop << "\n";
}

// Reads, draws and writes in that order, returning 1 at the first failure. Skipped lines and
// left-out runs only give notes on err, and the exit code stays 0.
int Plot(const std::string& logPath, const std::string& outPath, std::ostream& out,
         std::ostream& err)
{
    // Binary mode leaves the CR of Windows line ends in place on every platform; ParsePerfLine
    // strips it.
    std::ifstream in(logPath, std::ios::binary);
    if (!in) return Fail(err, "cannot read " + logPath);
    const PerfLogContents log = ReadPerfLog(in);
    if (log.runs.empty())
        return Fail(err, logPath + " holds no performance report lines (" +
                             std::to_string(log.lines) + " lines read)");
    std::vector<ChartAxes> axes;
    const Canvas chart = DrawPerfCharts(log.runs, axes);
    std::string error;
    // Folders are made only once the log has given at least one run, so a wrong input path leaves
    // nothing behind.
    if (!MakeParentDirs(outPath, error)) return Fail(err, error);
    if (!chart.WritePng(outPath)) return Fail(err, "cannot write " + outPath);
    if (log.skipped > 0)
        err << "fxhost: note: skipped " << log.skipped << " of " << log.lines
            << " lines that are not whole reports (a line cut short, or another text)\n";
    if (log.runs.size() > kMaxCharts)
        err << "fxhost: note: the log holds " << log.runs.size() << " runs; the chart shows the "
            << kMaxCharts << " latest\n";
    // The axes belong to the last runs of the log: 15 runs with 12 axes start at run 3. This holds
    // because ReadPerfLog returns no empty runs.
    const size_t first = log.runs.size() - axes.size();
    for (size_t i = 0; i < axes.size(); ++i)
        Describe(log.runs[first + i], axes[i], i, out);
    out << "wrote " << outPath << " (" << axes.size() << (axes.size() == 1 ? " chart" : " charts")
        << ")\n";
    return 0;
}
} // namespace

// Takes one log path and an optional --out in either order. --help prints the usage and returns 0
// as soon as it is reached, while an argument error before it returns 2.
int PerfPlotCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Args a(args, 1);
    std::string log, chart, error;
    while (!a.Done())
    {
        // The body is empty because the call itself gets chart and error to fill; a problem with
        // the value is picked up by the error check below.
        if (a.Option("--out", chart, error))
        {
        }
        else if (a.Flag("--help") || a.Flag("-h"))
        {
            out << kPerfPlotUsage;
            return 0;
        }
        else if (a.Peek().compare(0, 1, "-") != 0 && log.empty())
            log = a.Take();
        else
            error = "unexpected argument \"" + a.Peek() + "\" for perfplot";
        // An unexpected argument was only peeked at, not taken, so returning here is also what
        // ends the loop.
        if (!error.empty())
        {
            err << "fxhost: " << error << "\n" << kPerfPlotUsage;
            return 2;
        }
    }
    if (log.empty())
    {
        err << "fxhost: perfplot needs the log file\n" << kPerfPlotUsage;
        return 2;
    }
    return Plot(log, chart.empty() ? DefaultChartPath(log) : chart, out, err);
}
} // namespace fxhost
