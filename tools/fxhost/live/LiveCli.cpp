/*
 * Turns the words after "fxhost live" into a LiveOptions and hands it to RunLive, whose result
 * becomes the command's own. Arguments are read once from left to right: help and the bare
 * switches are handled first, then the module name, then options that carry a value. The first bad
 * argument ends the run through Usage with code 2, before RunLive is called.
 */
#include "core/Render.h"
#include "live/Live.h"

#include <cmath>
#include <cstdlib>
#include <ostream>

namespace fxhost
{
namespace
{
const char kLiveUsage[] =
    "usage: fxhost live [MODULE] [--input FILE|CAMERA] [--size WxH] [--fps F]\n"
    "                   [--preset FILE] [--set NAME=VALUE ...] [--check-state] [--stages]\n"
    "                   [--script FILE] [--pad]\n"
    "\n"
    "Shows the plug-in's output in a window with a panel of its parameters.\n"
    "--input takes any file ffmpeg reads (a clip loops, a still repeats) or a\n"
    "camera (/dev/video0); without it the built-in scene plays. --size fixes the\n"
    "output size; without it the output follows the window.\n"
    "Keys: space pauses the clip, S writes the output as a PNG, P writes the\n"
    "parameter values as a preset (fxhost render --preset reads it), Q quits.\n";

// Returns the exit code so that a caller can report and leave in one statement.
int Usage(std::ostream& err, const std::string& message)
{
    err << "fxhost: " << message << "\n\n" << kLiveUsage;
    return 2;
}
} // namespace

int RunLiveCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    LiveOptions o;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help")
        {
            out << kLiveUsage;
            return 0;
        }
        if (a == "--check-state")
        {
            o.checkState = true;
            continue;
        }
        if (a == "--pad")
        {
            o.pad = true;
            continue;
        }
        if (a == "--stages")
        {
            o.stages = true;
            continue;
        }
        // A word without a leading dash is the module, and a second one is refused once a module
        // is set.
        if (a.compare(0, 1, "-") != 0)
        {
            if (!o.module.empty()) return Usage(err, "unexpected argument \"" + a + "\" for live");
            o.module = a;
            continue;
        }
        // "--name value" or "--name=value".
        std::string name = a, value;
        // Only the first equals sign splits, so "--set=Gain=0.5" gives the name "--set" and the
        // value "Gain=0.5". Without one, the next word is taken as the value even if it starts
        // with a dash.
        size_t eq = a.find('=');
        if (eq != std::string::npos)
        {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        }
        else if (i + 1 < args.size())
            value = args[++i];
        else
            return Usage(err, a + " needs a value");
        if (name == "--module")
            o.module = value;
        else if (name == "--input")
            o.input = value;
        else if (name == "--preset")
            o.preset = value;
        else if (name == "--script")
            o.script = value;
        else if (name == "--set")
            o.sets.push_back(value);
        else if (name == "--size")
        {
            if (!ParseSize(value, o.width, o.height))
                return Usage(err, "bad --size \"" + value + "\" (expected WxH, e.g. 1280x720)");
        }
        else if (name == "--fps")
        {
            char* end = nullptr;
            o.fps = std::strtod(value.c_str(), &end);
            // The end pointer must reach the terminator: "24" passes, while "24x" stops at the x
            // and is refused. The accepted range is above 0 up to 1000.
            if (value.empty() || *end || !std::isfinite(o.fps) || o.fps <= 0 || o.fps > 1000)
                return Usage(err, "bad --fps \"" + value + "\" (expected a number above 0)");
        }
        else
            return Usage(err, "unexpected argument \"" + a + "\" for live");
    }
    return RunLive(o, out, err);
}
} // namespace fxhost
