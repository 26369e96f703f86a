#pragma once
// `fxhost soak`: a careless host kept up for minutes or hours, to show that
// the module's memory and GL objects stay bounded.
//
// Two instances share one GL context: one is changed every frame by the
// careless host (SoakPlan.h) and deinstantiated and instantiated again every
// few dozen frames; the other keeps its parameters and shows a small logo of
// its own, so that the shared target pool and the logo registry see one
// instance come and go beside one that stays. Every call is followed by the
// host GL-state check.
//
// At each report the run settles the module's background loads and prints
// resident memory, heap in use, the module's live GL objects and the frame
// times since the last report; then the band of resident memory read after
// every frame since the last report and the process's peak so far; then the
// same taken at rest: the changing instance made anew (every parameter at its
// default) beside the steady one, a few frames drawn, the loads settled and
// the host's heap trimmed, so that every report reads one and the same state
// and what the module keeps shows apart from what the moment's parameters
// use; then the module's memory census (FF_FX_MEMORY_CENSUS): the bytes held
// by each of its bounded caches and by the instances' text buffers, with the
// stated bound, and the rest of the heap in use (mostly the GL driver's). At
// the end it prints the lowest and highest of each after the warm-up. It
// fails on a failed frame or instantiation, on a GL-state violation, when
// resident memory or live GL objects rise after the warm-up (the highest band
// floor, band top and reading at rest, or object count at the report and at
// rest, in the second half of the measured reports are all above those of the
// first half by more than the slack), and when GL objects remain after both
// instances are gone.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace fxhost
{
struct SoakOptions
{
    std::string module; // empty: the built HeatSweep module
    double minutes = 1.0;
    int frames = 0; // when above 0, the run length in frames instead of minutes
    uint64_t seed = 1;
    int width = 160, height = 90;
    std::vector<std::string> params; // may touch only these (empty: all)
    std::vector<std::string> hold;   // never touch these
    // What `Logo` may be set to: "none", "missing", "broken", "huge", "steady"
    // (the steady instance's logo) or a path. Empty: the first five.
    std::vector<std::string> logos;
    unsigned texts = 31;      // SoakText mask
    bool steady = true;       // the second, unchanging instance
    bool pad = false;         // input texture larger than the picture (--pad)
    int recreateEvery = 97;   // frames between re-instantiations (0: never)
    double reportSeconds = 0; // 0: a tenth of the run, at most 60 s
    double warmupFraction = 0.3;
    double rssSlackMiB = 16;
    int objectSlack = 8;
    bool bounds = true;   // fail on growth (off: only report)
    std::string filesDir; // where the generated logo files live
};

// Splits "a,b,c".
std::vector<std::string> SplitList(const std::string& list);

// `fxhost soak [MODULE] [options]` from the command line (args[0] is "soak").
int SoakCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Returns the exit code (0 clean, 1 a failure or growth, 2 bad options).
int RunSoak(const SoakOptions& options, std::ostream& out, std::ostream& err);

// Resident set size of this process in bytes (0 when unknown).
uint64_t ResidentBytes();
} // namespace fxhost
