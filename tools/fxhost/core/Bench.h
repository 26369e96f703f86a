#pragma once
// `fxhost bench`: per-frame cost of a plug-in against the pass-through floor,
// in one process, one GL context, on the same input frames.
//
// Each row is one instance; rows run interleaved frame by frame so drift in
// machine load touches all of them alike. A frame's time is the process
// OpenGL call plus a glFinish the host issues afterwards (llvmpipe works
// asynchronously; the host may wait, the plug-in never does). Input upload
// and scene drawing happen before the clock starts.
#include "core/Stats.h"

#include <cmath>
#include <iosfwd>
#include <string>
#include <vector>

namespace fxhost
{
struct BenchOptions
{
    std::string module;      // empty: the built HeatSweep module
    std::string floorModule; // empty: the built pass-through module
    // Another build of the module (paired mode): every plug-in row also runs
    // on it, frame by frame beside the row, and the table adds their ratio.
    std::string againstModule;
    std::vector<std::pair<int, int>> sizes; // empty: 1920 x 1080
    int frames = 30;
    int warmup = 5;
    std::vector<std::string> sets;     // applied to every plug-in row
    std::vector<std::string> variants; // "A=1,B=2": one more row each
    bool stages = false;               // also report the module's stage timers
    bool matte = false; // the scene's figures as an alpha matte over transparent black
    bool pad = false;   // input texture larger than the picture (--pad)
    // Start-up from an empty shader cache: each module in a child process
    // with a fresh cache of its own, then again with that cache warm.
    bool cold = false;
    // Internal: run as the stage-timing child (one row, one size).
    bool stageChild = false;
    // Internal: run as the start-up child (one module, one size).
    bool coldChild = false;
};

struct BenchRow
{
    std::string label;
    int width = 0, height = 0;
    std::vector<double> ms; // per timed frame
};

// Per-frame ratios a[i] / b[i] of two rows timed on the same frames.
std::vector<double> PairedRatios(const std::vector<double>& a, const std::vector<double>& b);
// Copies a module file to a private temporary file (removed again by
// RemovePrivateCopy) so that it loads as a separate copy even when it is the
// same file as another module in the process.
bool PrivateCopy(const std::string& path, std::string& copy, std::string& error);
void RemovePrivateCopy(const std::string& copy);

// Splits "A=1,B=2" into assignments (a text value cannot hold a comma here).
std::vector<std::string> SplitVariant(const std::string& variant);

// Averages the module's "passes ms: stab 0.1 fields 2.0 ..." report lines,
// skipping the first (it holds the start-up frames). Names keep their order.
bool ParseStageReport(const std::string& text, std::vector<std::string>& names,
                      std::vector<double>& ms);

// One start-up measurement: instantiation (GL initialisation included), the
// first frame and the median of the frames after it, in milliseconds.
struct StartUp
{
    double initMs = NAN, firstMs = NAN, medianMs = NAN;
};
// Reads the start-up child's "start-up init-ms I first-ms F median-ms M" line.
bool ParseStartUp(const std::string& text, StartUp& s);

// Returns the exit code.
int RunBench(const BenchOptions& options, std::ostream& out, std::ostream& err);
} // namespace fxhost
