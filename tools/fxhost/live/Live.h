#pragma once
// `fxhost live`: the plug-in's output in a window, fed by the built-in scene,
// a clip that loops, a still or a camera, with a panel of every parameter.
// A host like any other: the module is loaded with dlopen and driven through
// plugMain only, on the window's OpenGL 4.1 core context.
#include "core/Scene.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace fxhost
{
struct LiveOptions
{
    std::string module;        // empty: the built HeatSweep module
    std::string input;         // empty: the built-in scene; /dev/videoN: a camera
    int width = 0, height = 0; // fixed output size; 0: follow the window
    double fps = 30.0;
    std::string preset;
    std::vector<std::string> sets;
    bool checkState = false;
    bool pad = false;    // input texture larger than the picture (--pad)
    bool stages = false; // ask the module for its stage timer report
    // Scripted events (for tests and for scripts/screenshot-live), one
    // command a line, run at frame boundaries:
    //   frames N        let N frames run
    //   set NAME VALUE  change a parameter as the panel does
    //   reset NAME      the panel's reset button
    //   key space|s|p|q press a key
    //   panel FILE      write the rows the panel showed in the last frame
    //   window FILE     write the whole window (output and panel) as a PNG
    //   resize WxH      resize the window
    // The window closes when the script ends.
    std::string script;
};

int RunLive(const LiveOptions& options, std::ostream& out, std::ostream& err);

// The command line after "live"; returns the exit code (2: malformed).
int RunLiveCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
} // namespace fxhost
