/*
 * Feeds pictures from a source through a plug-in instance, frame by frame, and hands the results
 * to output sinks. RunRender builds a RenderJob, whose Prepare acquires everything and whose Run
 * loops over the frames; a false from either becomes exit code 1, and the job's destructor then
 * drops the unfinished outputs. Sinks are committed only after the last frame has been written and
 * the plug-in has shut down without error. The stop flag is the one piece of state shared with
 * code outside the job. The free helpers for sizes, names and the clock do not depend on a job.
 */
#include "core/Render.h"

#include "core/GLContext.h"
#include "core/Instance.h"
#include "core/Module.h"
#include "core/Preset.h"
#include "core/Video.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>

namespace fxhost
{
namespace
{
// A type that a signal handler may write. Run polls it at the start of each frame, so a frame in
// progress is completed first.
volatile sig_atomic_t gStop = 0;

// Redraws one terminal line by starting it with \r. Done ends that line, so it has to come before
// an error message, and it switches the bar off, so a second call prints nothing.
class ProgressBar
{
  public:
    ProgressBar(std::ostream& err, int total, bool on)
        : err(err), total(total), on(on), start(std::chrono::steady_clock::now())
    {
    }
    void Update(int done)
    {
        if (!on) return;
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int cells = 30;
        // Integer division rounds down: 50 of 120 frames fills 50 * 30 / 120 = 12 cells. A total
        // of zero shows a full bar.
        int filled = total > 0 ? done * cells / total : cells;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.resize(cells, '.');
        char line[128];
        std::snprintf(line, sizeof line, "\r  [%s] %d/%d frames  %.1f fps ", bar.c_str(), done,
                      total, s > 0 ? done / s : 0.0);
        err << line << std::flush;
    }
    void Done()
    {
        if (on) err << "\n" << std::flush;
        on = false;
    }

  private:
    std::ostream& err;
    int total;
    bool on;
    std::chrono::steady_clock::time_point start;
};
} // namespace

void RequestRenderStop()
{
    gStop = 1;
}

std::string DefaultOutputStem(const std::string& modulePath)
{
    size_t slash = modulePath.find_last_of('/');
    std::string base = slash == std::string::npos ? modulePath : modulePath.substr(slash + 1);
    // Cuts at the first dot, not the last: plugins/Glow.v2.so ends up as out/glow. Without a dot,
    // find returns npos and the whole name stays.
    base = base.substr(0, base.find('.'));
    const std::string maker = "Veyra_";
    if (base.compare(0, maker.size(), maker) == 0 && base.size() > maker.size())
        base = base.substr(maker.size());
    for (char& c : base)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "out/" + (base.empty() ? std::string("render") : base);
}

bool ParseSize(const std::string& text, int& width, int& height)
{
    int w = 0, h = 0;
    char tail = 0;
    // The %c catches trailing text: 640x480 converts two fields, 640x480px three, which is
    // refused. The caller's width and height change only on success.
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2) return false;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
    width = w;
    height = h;
    return true;
}

bool CheckParameterNames(const Module& module, const std::vector<std::string>& sets,
                         std::string& error)
{
    for (const std::string& s : sets)
    {
        size_t eq = s.find('=');
        if (eq == std::string::npos || eq == 0)
        {
            error = "expected NAME=VALUE after --set, got \"" + s + "\"";
            return false;
        }
        std::string name = s.substr(0, eq);
        if (module.Find(name) < 0)
        {
            error = "unknown parameter \"" + name + "\" (fxhost info lists the parameters)";
            return false;
        }
    }
    return true;
}

// Assignments made before the failing one stay in effect; nothing is rolled back.
bool ApplySets(Instance& instance, const std::vector<std::string>& sets, std::string& error)
{
    for (const std::string& s : sets)
        if (!instance.SetFromString(s, error)) return false;
    return true;
}

void AdvanceClock(Instance& instance, int index, double fps)
{
    // Time comes from the index rather than a running sum, so rounding errors do not build up. At
    // 30 fps, frame 45 is 1.5 s and 0.75 of a bar; frame 60 is 2 s, one whole bar, and the phase
    // is back at 0.
    const double t = index / fps;
    const double bpm = 120.0;
    const double bars = t * bpm / 60.0 / 4.0;
    instance.SetBeat(static_cast<float>(bpm), static_cast<float>(bars - std::floor(bars)));
    instance.SetTime(t);
}

namespace
{
// Everything one render holds, released in the right order: sinks and the
// instance before the GL context, the module last.
struct RenderJob
{
    const RenderOptions& options;
    std::ostream& out;
    std::ostream& err;
    // Members are destroyed in reverse order, so the module has to stay declared above the
    // instance made from it.
    Module module;
    GLContext gl;
    HostFramebuffer target;
    InputTexture input;
    std::unique_ptr<Instance> instance;
    std::unique_ptr<FrameSource> source;
    std::vector<std::unique_ptr<FrameSink>> sinks;
    std::vector<std::string> outputs;
    std::vector<std::string> sets; // the preset's values, then --set
    int width = 0, height = 0, frames = 0;

    RenderJob(const RenderOptions& o, std::ostream& out, std::ostream& err)
        : options(o), out(out), err(err)
    {
    }
    // Cleans up after a failure at whatever point it came. After a successful run the sinks and
    // the instance are already gone, which leaves only the textures, the framebuffer and the
    // timing file. The context is made current first because GL objects can be deleted only in a
    // current context.
    ~RenderJob()
    {
        if (times) std::fclose(times);
        for (auto& s : sinks)
            s->Abort();
        if (gl.Valid())
        {
            gl.MakeCurrent();
            if (instance) instance->Deinstantiate();
            input.Release();
            target.Release();
        }
    }

    bool Fail(const std::string& message)
    {
        err << "fxhost: error: " << message << "\n";
        return false;
    }

    bool Prepare();
    bool Run();

    std::vector<std::pair<int, std::string>> setsAt;
    // Stays null when timings go to stdout, so the destructor does not close stdout.
    std::FILE* times = nullptr;
};

// Names, sinks and the source are checked before a GL context is created, so a bad argument fails
// early. The sinks are opened last, once the other steps have succeeded.
bool RenderJob::Prepare()
{
    std::string error;
    const std::string path = options.module.empty() ? FXHOST_DEFAULT_MODULE : options.module;
    if (!module.Load(path, error)) return Fail(error);
    if (!options.preset.empty() && !ReadPreset(options.preset, module, sets, error))
        return Fail(error);
    // ApplySets goes through the list in order, so a --set placed after the preset overrides the
    // preset's value for the same name.
    sets.insert(sets.end(), options.sets.begin(), options.sets.end());
    if (!CheckParameterNames(module, sets, error)) return Fail(error);

    outputs = options.outputs;
    if (outputs.empty())
    {
        std::string stem = DefaultOutputStem(path);
#if defined(_WIN32)
        outputs = {stem + ".png"}; // no ffmpeg in the Windows build
#else
        outputs = {stem + ".png", stem + ".mp4"};
#endif
    }
    for (const std::string& o : outputs)
    {
        auto sink = MakeSink(o, error);
        if (!sink) return Fail(error);
        sinks.push_back(std::move(sink));
    }

    width = options.width;
    height = options.height;
    // One missing dimension discards both: 640 x 0 becomes the input's size, or 1280 x 720 for the
    // built-in scene.
    if (width <= 0 || height <= 0)
    {
        width = 1280;
        height = 720;
        if (!options.input.empty() && !ProbeVideoSize(options.input, width, height, error))
            return Fail(error);
    }
    frames = options.frames > 0 ? options.frames : kDefaultFrames;

    if (options.input.empty())
        source = std::make_unique<SceneSource>(width, height, options.sceneAlpha);
    else
    {
        auto file = std::make_unique<FileSource>();
        if (!file->Open(options.input, width, height, options.fps, frames, error))
            return Fail(error);
        source = std::move(file);
    }

    if (!gl.Create(error)) return Fail("no OpenGL context: " + error);
    if (!target.Create(width, height))
        return Fail("cannot create a " + std::to_string(width) + "x" + std::to_string(height) +
                    " framebuffer");
    if (!input.Create(width, height, HardwareSizeFor(width, options.pad),
                      HardwareSizeFor(height, options.pad)))
        return Fail("cannot create the input texture");
    instance = std::make_unique<Instance>(module);
    instance->checkState = options.checkState;
    if (!instance->Instantiate(width, height, error))
    {
        // Dropped here so that the destructor does not deinstantiate a plug-in that never started.
        instance.reset();
        return Fail(error + " at " + std::to_string(width) + "x" + std::to_string(height));
    }
    if (!instance->stateError.empty()) return Fail("GL state after " + instance->stateError);
    if (!ApplySets(*instance, sets, error)) return Fail(error);
    for (const std::string& at : options.setsAt)
    {
        const size_t colon = at.find(':');
        char* end = nullptr;
        const long frame = colon == std::string::npos ? -1 : std::strtol(at.c_str(), &end, 10);
        // The number must end exactly at the first colon: 12:X=1 is frame 12, 12a:X=1 is refused.
        // Later colons belong to the value. Without a colon, frame is -1 and the null end is not
        // compared.
        if (frame < 0 || end != at.c_str() + colon)
            return Fail("expected FRAME:NAME=VALUE after --set-at, got \"" + at + "\"");
        setsAt.push_back({int(frame), at.substr(colon + 1)});
    }
    {
        std::vector<std::string> later;
        for (const auto& [frame, assignment] : setsAt)
            later.push_back(assignment);
        // Checked now so that a misspelt name fails at once and not at its frame, perhaps minutes
        // into the render.
        if (!CheckParameterNames(module, later, error)) return Fail(error);
    }
    if (!options.frameTimes.empty() && options.frameTimes != "-")
    {
        times = std::fopen(options.frameTimes.c_str(), "w");
        if (!times) return Fail("cannot write " + options.frameTimes);
    }

    for (auto& s : sinks)
        if (!s->Open(width, height, options.fps, error)) return Fail(error);
    return true;
}

bool RenderJob::Run()
{
    std::string error;
    // When no sink wants every frame, reading the picture back from the GPU is skipped until the
    // last one.
    const bool everyFrame =
        std::any_of(sinks.begin(), sinks.end(), [](const auto& s) { return s->WantsEveryFrame(); });
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 4);
    std::vector<uint8_t> result;
    ProgressBar bar(err, frames, options.progress && isatty(STDERR_FILENO));
    for (int i = 0; i < frames; ++i)
    {
        if (gStop) return Fail("interrupted");
        const double t = i / options.fps;
        if (!source->Next(t, picture.data(), error)) return Fail(error);
        input.Upload(picture.data());
        AdvanceClock(*instance, i, options.fps);
        // These follow the initial values and stay set for later frames. Several for one frame
        // apply in the order given; one for a frame past the end is not applied.
        for (const auto& [frame, assignment] : setsAt)
            if (frame == i && !instance->SetFromString(assignment, error)) return Fail(error);
        // Comes after the assignments, so that loads they start are finished as well, and before
        // the timer, so that waiting is not counted.
        if (!options.liveLoads) module.SettleLoads();
        const auto start = std::chrono::steady_clock::now();
        const auto processed = instance->Process(target, &input);
        if (!options.frameTimes.empty())
        {
            glFinish(); // host side: the frame's GPU work counts
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            std::fprintf(times ? times : stdout, "frame %d %.3f ms\n", i, ms);
        }
        if (processed != ffgl::FF_SUCCESS)
        {
            bar.Done();
            return Fail("frame " + std::to_string(i) +
                        " failed: the plug-in returned fail from "
                        "process OpenGL");
        }
        if (!instance->stateError.empty())
        {
            bar.Done();
            return Fail("GL state after frame " + std::to_string(i) + ", " + instance->stateError);
        }
        if (everyFrame || i == frames - 1)
        {
            // Read once and shared by the sinks due this frame. With last-frame sinks only, a
            // 120-frame render reads back once, at i = 119.
            result = target.Read();
            for (auto& s : sinks)
                if ((s->WantsEveryFrame() || i == frames - 1) && !s->Write(result.data(), error))
                {
                    bar.Done();
                    return Fail(error);
                }
        }
        bar.Update(i + 1);
    }
    bar.Done();
    // Done before the commit, so a plug-in that fails while shutting down leaves no output. The
    // reset below keeps the destructor from deinstantiating it again.
    if (!instance->Deinstantiate()) return Fail("the plug-in failed to deinstantiate");
    if (!instance->stateError.empty()) return Fail("GL state after " + instance->stateError);
    instance.reset();
    // With three sinks and a failure at the second, k is 1: sink 0 is revoked, sinks 1 and 2 are
    // aborted, and the list is cleared so the destructor does not abort them again.
    for (size_t k = 0; k < sinks.size(); ++k)
    {
        if (!sinks[k]->Commit(error))
        {
            // Take back what the earlier outputs committed: all or nothing.
            for (size_t j = 0; j < k; ++j)
                sinks[j]->Revoke();
            for (size_t j = k; j < sinks.size(); ++j)
                sinks[j]->Abort();
            sinks.clear();
            return Fail(error);
        }
    }
    // Null for the built-in scene. An input of a single decoded frame is held without a note; 50
    // decoded frames in a 120-frame render get one.
    auto* file = dynamic_cast<FileSource*>(source.get());
    if (file && file->Ended() && file->FramesDecoded() > 1 && file->FramesDecoded() < frames)
        err << "fxhost: note: the input ended after " << file->FramesDecoded()
            << " frames; its last frame was held\n";
    for (auto& s : sinks)
        out << "wrote " << s->Describe() << "\n";
    out << "  " << frames << " frame" << (frames == 1 ? "" : "s") << " at " << width << "x"
        << height << ", " << options.fps << " fps, through " << module.Info().name << "\n";
    // Cleared so that the destructor does not abort outputs already committed.
    sinks.clear();
    return true;
}
} // namespace

int RunRender(const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    // Cleared before Prepare, so a stop requested during preparation still ends the render at its
    // first frame.
    gStop = 0;
    // Frames are timed by the host clock: a module that can follow host time
    // instead of the wall clock is told to, so renders are reproducible.
    setenv("FX_DEMO_CLOCK", "1", 0);
    RenderJob job(options, out, err);
    if (!job.Prepare()) return 1;
    return job.Run() ? 0 : 1;
}
} // namespace fxhost
