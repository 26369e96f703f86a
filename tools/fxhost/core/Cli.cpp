/*
 * Turns command-line words into option structs and hands them to the code that does the work,
 * whose return value becomes the exit code. The process entry point adjusts signal handling, then
 * calls the overload that takes a list of words and two streams, which picks a subcommand by the
 * first word. The parsers here share one pattern: take one argument per turn, let a failure fill
 * the error string, and stop at the first error. Bad usage returns 2 before any work starts.
 */
#include "core/Cli.h"

#include "core/Args.h"
#include "core/Bench.h"
#include "core/Gallery.h"
#include "core/Info.h"
#include "core/PerfPlot.h"
#include "core/Render.h"
#include "core/Soak.h"

#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <ostream>

namespace fxhost
{
namespace
{
// Goes to the output stream when help is asked for, and to the error stream after a message when
// the arguments are wrong.
const char kUsage[] =
    "usage:\n"
    "  fxhost info   [MODULE] [--markdown]\n"
    "  fxhost render [MODULE] [--input FILE] [--size WxH] [--frames N] [--fps F]\n"
    "                [--set NAME=VALUE ...] [--preset FILE] [--out FILE ...] [--matte]\n"
    "                [--check-state] [--set-at FRAME:NAME=VALUE ...] [--live-loads]\n"
    "                [--frame-times FILE|-] [--pad]\n"
    "  fxhost live   [MODULE] [--input FILE|CAMERA] [--size WxH] [--fps F]\n"
    "                [--preset FILE] [--set NAME=VALUE ...] [--check-state] [--pad]\n"
    "  fxhost bench  [--module MODULE] [--floor MODULE] [--against MODULE]\n"
    "                [--size WxH ...] [--frames N] [--warmup N] [--set NAME=VALUE ...]\n"
    "                [--variant NAME=VALUE,... ...] [--stages] [--cold] [--matte] [--pad]\n"
    "  fxhost soak   [MODULE] [--minutes M] [--seed S] [--size WxH] [...]  (soak --help)\n"
    "  fxhost gallery [MODULE] [--size WxH] [--out DIR] [--input FILE] [--logo FILE]\n"
    "                 [--only NAME,...]\n"
    "  fxhost perfplot perf.log [--out perf.png]\n"
    "  fxhost        (no arguments) renders the built-in scene through the built\n"
    "                HeatSweep module into out/heatsweep.png and out/heatsweep.mp4\n"
    "\n"
    "MODULE defaults to the built Veyra_HeatSweep module. --out may repeat: a .png\n"
    "gets the last frame, a name with %d or %04d a numbered PNG sequence, and\n"
    ".mp4 .m4v .mov .mkv .webm .avi .gif a video. --input takes any file ffmpeg\n"
    "reads (a still picture repeats); without it the built-in scene plays, opaque,\n"
    "or with --matte its figures cut out over transparent black.\n"
    "The input texture is as large as the picture, as current hosts hand it;\n"
    "--pad makes it larger (the next multiple of 64), as some hosts do.\n";

// Stays false when a caller uses the overload with streams, so that caller's own signal handlers
// are left in place. The argc/argv entry point sets it.
bool gInstallSignals = false;

// Runs inside a signal handler, so it must do no more than ask for a stop; printing or allocating
// here could deadlock.
void OnInterrupt(int)
{
    RequestRenderStop();
}

// Returns the exit code for bad usage, so parsers can write "return Usage(...)".
int Usage(std::ostream& err, const std::string& message)
{
    err << "fxhost: " << message << "\n\n" << kUsage;
    return 2;
}

int Info(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err)
{
    // Starts at 1 to step over the subcommand word.
    Args a(argv, 1);
    std::string module, value, error;
    bool markdown = false;
    while (!a.Done())
    {
        // Named options are tried first. A word without a leading dash is then taken as the
        // module, but just while none is set: in "info a b", b is reported as unexpected.
        if (a.Flag("--markdown"))
            markdown = true;
        else if (a.Option("--module", module, error))
        {
        }
        else if (a.Peek().compare(0, 1, "-") != 0 && module.empty())
            module = a.Take();
        else
            return Usage(err, "unexpected argument \"" + a.Peek() + "\" for info");
        if (!error.empty()) return Usage(err, error);
    }
    return RunInfo(module, markdown, out, err);
}

// `from` is the index of the first argument to parse: 1 after the word "render", 0 when options
// come straight away. With no arguments the loop is skipped and the defaults in RenderOptions
// stand.
int Render(const std::vector<std::string>& argv, size_t from, std::ostream& out, std::ostream& err)
{
    Args a(argv, from);
    RenderOptions o;
    std::string v, error;
    while (!a.Done())
    {
        // The body is empty because the value has already been stored in its field; the error
        // check at the end of the loop still applies.
        if (a.Option("--module", o.module, error) || a.Option("--input", o.input, error))
        {
        }
        else if (a.Option("--size", v, error))
        {
            // Parsing is skipped when the option itself already failed, so the first message is
            // not overwritten.
            if (error.empty() && !ParseSize(v, o.width, o.height))
                error = "bad --size \"" + v + "\" (expected WxH, e.g. 1280x720)";
        }
        else if (a.Option("--frames", v, error))
        {
            if (error.empty() && !ParseCount(v, 1, 1000000, o.frames))
                error = "bad --frames \"" + v + "\" (expected a whole number from 1)";
        }
        else if (a.Option("--fps", v, error))
        {
            char* end = nullptr;
            // `end` shows where the number stopped: "30x" leaves it at the x and is refused. An
            // empty value needs its own test since `end` then points at the terminator, and "nan"
            // or "inf" parse without complaint, hence the isfinite test.
            o.fps = std::strtod(v.c_str(), &end);
            if (error.empty() &&
                (v.empty() || *end || !std::isfinite(o.fps) || o.fps <= 0 || o.fps > 1000))
                error = "bad --fps \"" + v + "\" (expected a number above 0)";
        }
        else if (a.Option("--set", v, error))
            o.sets.push_back(v);
        else if (a.Option("--preset", o.preset, error))
        {
        }
        else if (a.Option("--out", v, error))
            o.outputs.push_back(v);
        else if (a.Flag("--check-state"))
            o.checkState = true;
        else if (a.Flag("--matte"))
            o.sceneAlpha = SceneAlpha::Matte;
        else if (a.Flag("--pad"))
            o.pad = true;
        else if (a.Flag("--no-progress"))
            o.progress = false;
        else if (a.Option("--set-at", v, error))
            o.setsAt.push_back(v);
        else if (a.Flag("--live-loads"))
            o.liveLoads = true;
        else if (a.Option("--frame-times", o.frameTimes, error))
        {
        }
        else if (a.Peek().compare(0, 1, "-") != 0 && o.module.empty())
            o.module = a.Take();
        else
            return Usage(err, "unexpected argument \"" + a.Peek() + "\" for render");
        // Checked after each argument, so the message concerns the first bad one.
        if (!error.empty()) return Usage(err, error);
    }
    // Tested after the loop because the two options may come in either order.
    if (!o.input.empty() && o.sceneAlpha == SceneAlpha::Matte)
        return Usage(err, "--matte applies to the built-in scene, not to --input");
    if (gInstallSignals)
    {
        // Ctrl-C stops a render at the next frame, so it can remove its
        // partial output.
#if defined(_WIN32)
        signal(SIGINT, OnInterrupt);
        signal(SIGTERM, OnInterrupt);
#else
        // Zeroed flags leave SA_RESTART off, so a blocking system call interrupted by the signal
        // can return early instead of resuming and delaying the stop.
        struct sigaction sa = {};
        sa.sa_handler = OnInterrupt;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
#endif
    }
    return RunRender(o, out, err);
}

int Bench(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err)
{
    Args a(argv, 1);
    BenchOptions o;
    // Remembered until all arguments are read, because its effect depends on whether any --size
    // was given, before or after it.
    bool uhd = false;
    std::string v, error;
    while (!a.Done())
    {
        if (a.Option("--module", o.module, error) || a.Option("--floor", o.floorModule, error) ||
            a.Option("--against", o.againstModule, error))
        {
        }
        else if (a.Option("--size", v, error))
        {
            int w = 0, h = 0;
            if (error.empty() && !ParseSize(v, w, h))
                error = "bad --size \"" + v + "\" (expected WxH, e.g. 1920x1080)";
            // A failed parse adds a size too, but the error check below returns before the list is
            // used.
            o.sizes.push_back({w, h});
        }
        else if (a.Option("--frames", v, error))
        {
            if (error.empty() && !ParseCount(v, 1, 100000, o.frames))
                error = "bad --frames \"" + v + "\"";
        }
        else if (a.Option("--warmup", v, error))
        {
            // Zero is allowed here, unlike for --frames, which needs at least one frame to time.
            if (error.empty() && !ParseCount(v, 0, 100000, o.warmup))
                error = "bad --warmup \"" + v + "\"";
        }
        else if (a.Option("--set", v, error))
            o.sets.push_back(v);
        else if (a.Option("--variant", v, error))
            o.variants.push_back(v);
        else if (a.Flag("--stages"))
            o.stages = true;
        else if (a.Flag("--matte"))
            o.matte = true;
        else if (a.Flag("--pad"))
            o.pad = true;
        else if (a.Flag("--stage-child"))
            o.stageChild = true;
        else if (a.Flag("--cold"))
            o.cold = true;
        else if (a.Flag("--cold-child"))
            o.coldChild = true;
        else if (a.Flag("--4k"))
            uhd = true;
        else
            return Usage(err, "unexpected argument \"" + a.Peek() + "\" for bench");
        if (!error.empty()) return Usage(err, error);
    }
    if (uhd)
    {
        // An empty list means 1920 x 1080 to the benchmark, and adding a size would switch that
        // default off, so it is written out first. "--4k" alone gives 1920x1080 and 3840x2160;
        // with "--size 1280x720" it gives 1280x720 and 3840x2160.
        if (o.sizes.empty()) o.sizes.push_back({1920, 1080});
        o.sizes.push_back({3840, 2160});
    }
    return RunBench(o, out, err);
}

} // namespace

// Expects the arguments without the program name. The streams are passed on to the subcommands, so
// a caller can capture their output.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Must come first, as the next line reads args[0].
    if (args.empty()) return Render(args, 0, out, err);
    const std::string& cmd = args[0];
    if (cmd == "-h" || cmd == "--help" || cmd == "help")
    {
        out << kUsage;
        return 0;
    }
    if (cmd == "info") return Info(args, out, err);
    if (cmd == "render") return Render(args, 1, out, err);
    if (cmd == "bench") return Bench(args, out, err);
    if (cmd == "live")
    {
        // main() hands "live" to the window host when it was built.
        err << "fxhost: error: this fxhost was built without the live window (it needs "
               "libglfw3-dev and libimgui-dev; scripts/setup installs them)\n";
        // Returns 1 rather than the usage code 2: the command is valid but this build cannot run
        // it.
        return 1;
    }
    if (cmd == "soak") return SoakCommand(args, out, err);
    if (cmd == "perfplot") return PerfPlotCommand(args, out, err);
    if (cmd == "gallery") return GalleryCommand(args, out, err);
    // Options straight away ("fxhost --frames 30") mean render.
    if (cmd.compare(0, 2, "--") == 0) return Render(args, 0, out, err);
    // A bare module path ends here as well, since a module is accepted only after a subcommand or
    // an option.
    return Usage(err, "unknown command \"" + cmd + "\"");
}

int RunCli(int argc, char** argv)
{
#if !defined(_WIN32)
    // A pipe to a child that died must report an error, not end the host.
    signal(SIGPIPE, SIG_IGN);
#endif
    // Set before dispatching, because Render reads it when deciding whether to install its
    // handlers.
    gInstallSignals = true;
    // Drops the program name, so argc must be at least 1.
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunCli(args, std::cout, std::cerr);
}
} // namespace fxhost
