#pragma once
// `fxhost bench`: per-frame cost of a plug-in against the pass-through floor,
// in one process, one GL context, on the same input frames.
//
// Each row is one instance; rows run interleaved frame by frame so drift in
// machine load touches all of them alike. A frame's time is the process
// OpenGL call plus a glFinish the host issues afterwards (llvmpipe works
// asynchronously; the host may wait, the plug-in never does). Input upload
// and scene drawing happen before the clock starts.
#include <iosfwd>
#include <string>
#include <vector>

namespace fxhost
{
struct BenchOptions
{
    std::string module;                     // empty: the built HeatSweep module
    std::string floorModule;                // empty: the built pass-through module
    std::vector<std::pair<int, int>> sizes; // empty: 1920 x 1080
    int frames = 30;
    int warmup = 5;
    std::vector<std::string> sets;     // applied to every plug-in row
    std::vector<std::string> variants; // "A=1,B=2": one more row each
    bool stages = false;               // also report the module's stage timers
    // Internal: run as the stage-timing child (one row, one size).
    bool stageChild = false;
};

struct BenchRow
{
    std::string label;
    int width = 0, height = 0;
    std::vector<double> ms; // per timed frame
};

double Median(std::vector<double> v);
double Percentile(std::vector<double> v, double p);

// Splits "A=1,B=2" into assignments (a text value cannot hold a comma here).
std::vector<std::string> SplitVariant(const std::string& variant);

// Averages the module's "passes ms: stab 0.1 fields 2.0 ..." report lines,
// skipping the first (it holds the start-up frames). Names keep their order.
bool ParseStageReport(const std::string& text, std::vector<std::string>& names,
                      std::vector<double>& ms);

// Returns the exit code.
int RunBench(const BenchOptions& options, std::ostream& out, std::ostream& err);
} // namespace fxhost
