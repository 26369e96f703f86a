#pragma once
// `fxhost render`: runs frames of the built-in scene or of a decoded file
// through a plug-in, as a live-video host would, and writes the result.
#include "core/Scene.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace fxhost
{
struct RenderOptions
{
    std::string module; // empty: the built HeatSweep module
    std::string input;  // empty: the built-in scene
    SceneAlpha sceneAlpha = SceneAlpha::Opaque;
    int width = 0, height = 0; // 0: the input's size, or 1280 x 720
    bool pad = false;          // input texture larger than the picture
    int frames = 0;            // 0: the default length
    double fps = 30.0;
    std::vector<std::string> sets;    // "NAME=VALUE"
    std::string preset;               // a preset file applied before `sets`
    std::vector<std::string> outputs; // empty: out/<plug-in>.png and .mp4
    bool checkState = false;
    bool progress = true; // shown only when stderr is a terminal
    // "FRAME:NAME=VALUE": applied just before that frame (0-based).
    std::vector<std::string> setsAt;
    // Without it, the module's background loads (logo pictures, fonts) are
    // finished before every frame, so a render is the same on every run; with
    // it, frames go on while files load, as in a live host.
    bool liveLoads = false;
    std::string frameTimes; // "-" or a file: one line per frame, milliseconds
};

// Frames rendered when none are asked for: four seconds at 30 fps.
constexpr int kDefaultFrames = 120;

// Returns the process exit code: 0 on success, 1 when anything failed (the
// reason is on `err`, and no output file is left behind).
int RunRender(const RenderOptions& options, std::ostream& out, std::ostream& err);

// Stops a render in progress at the next frame (safe from a signal handler).
void RequestRenderStop();

// "out/heatsweep" for ".../Veyra_HeatSweep.so".
std::string DefaultOutputStem(const std::string& modulePath);

// Pieces shared with the benchmark.
class Module;
class Instance;
// The hardware size of an input texture for a picture of n pixels: n, as
// hosts on current GPUs hand it; with `pad` (--pad) the next multiple of 64
// above n, so the picture never fills it (maxUV below 1).
inline int HardwareSizeFor(int n, bool pad)
{
    return pad ? (n / 64 + 1) * 64 : n;
}
// "NAME" of every assignment must be a parameter of the module.
bool CheckParameterNames(const Module& module, const std::vector<std::string>& sets,
                         std::string& error);
// Applies "NAME=VALUE" assignments in order; the first failure stops.
bool ApplySets(Instance& instance, const std::vector<std::string>& sets, std::string& error);
// Host time and beat for frame `index` at `fps` (120 bpm, four beats a bar).
void AdvanceClock(Instance& instance, int index, double fps);
// Parses "WxH" (each 1..16384).
bool ParseSize(const std::string& text, int& width, int& height);
} // namespace fxhost
