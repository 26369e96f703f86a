/*
 * Times a module's OpenGL frames against a floor module, optional variants and optionally another
 * build, and prints the results as tables. RunBench loads the modules, makes one GL context and
 * hands a list of rows to MeasureSize, which fills in their times for one size after another.
 * Start-up and stage figures come from child runs of the same program, whose text the parent reads
 * back, so a child's output and its parser must change together. Rows point at modules they do not
 * own, so the modules must outlive them.
 */
#include "core/Bench.h"

#include "core/GLContext.h"
#include "core/Instance.h"
#include "core/Module.h"
#include "core/Render.h"
#include "core/Scene.h"
#include "core/Subprocess.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

namespace fxhost
{
// Entry i of both lists must be the same frame, which MeasureSize ensures by adding one time per
// row per frame. Extra entries of the longer list are ignored, and pairs whose divisor is not
// positive are dropped: {2, 3, 4} against {4, 0, 2} gives {0.5, 2}.
std::vector<double> PairedRatios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;
    size_t n = std::min(a.size(), b.size());
    r.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (b[i] > 0) r.push_back(a[i] / b[i]);
    return r;
}

// On success the caller owns the file named in copy and must pass it to RemovePrivateCopy.
// RunBench hands in an empty string, so after a failure there is no file left to remove.
bool PrivateCopy(const std::string& path, std::string& copy, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot read module " + path;
        return false;
    }
    // An empty TMPDIR counts as unset and falls back to /tmp.
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/fxhost-against-XXXXXX.so";
    // mkstemps overwrites the X characters in place, so it needs a writable buffer with a
    // terminating zero.
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back(0);
    // The 3 is the length of the ".so" suffix, which mkstemps leaves as it is.
    int fd = mkstemps(buf.data(), 3);
    if (fd < 0)
    {
        error = "cannot create a temporary copy of " + path;
        return false;
    }
    copy = buf.data();
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
    // Closing flushes the stream, so a full disk shows in the state tested below. An empty module
    // file fails there too, since inserting no characters sets the stream's fail bit.
    out.close();
    close(fd);
    if (!out)
    {
        RemovePrivateCopy(copy);
        copy.clear();
        error = "cannot write a temporary copy of " + path;
        return false;
    }
    return true;
}

// An empty path means no copy was made, so CopyGuard can call this on every way out of RunBench.
void RemovePrivateCopy(const std::string& copy)
{
    if (!copy.empty()) unlink(copy.c_str());
}

// Cuts at commas and drops empty pieces: "A=1,,B=2" gives A=1 and B=2. A value therefore cannot
// contain a comma.
std::vector<std::string> SplitVariant(const std::string& variant)
{
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(variant);
    while (std::getline(in, cur, ','))
        if (!cur.empty()) out.push_back(cur);
    return out;
}

// Averages the "passes ms:" lines after the first. If the counted lines are "a 1 b 2" and "a 3 b
// 4", the result is a = 2 and b = 3. False when fewer than two such lines are present, with both
// lists left empty.
bool ParseStageReport(const std::string& text, std::vector<std::string>& names,
                      std::vector<double>& ms)
{
    names.clear();
    ms.clear();
    const std::string tag = "passes ms:";
    std::istringstream lines(text);
    std::string line;
    // reports counts every tagged line, used only those that enter the mean.
    int reports = 0, used = 0;
    while (std::getline(lines, line))
    {
        size_t at = line.find(tag);
        if (at == std::string::npos) continue;
        if (reports++ == 0) continue; // start-up frames
        std::istringstream fields(line.substr(at + tag.size()));
        std::string name;
        double value;
        size_t k = 0;
        while (fields >> name >> value)
        {
            // The first counted line fixes the names and their order; later lines are added by
            // position.
            if (used == 0)
            {
                names.push_back(name);
                ms.push_back(0);
            }
            if (k < ms.size() && names[k] == name) ms[k] += value;
            ++k;
        }
        ++used;
    }
    if (used == 0) return false;
    for (double& v : ms)
        v /= used;
    return true;
}

namespace
{
using Clock = std::chrono::steady_clock;

// One table line: a module with its settings, and the times of the size measured last. RunBench
// fills it by position, so the order of the first fields matters.
struct Row
{
    std::string label;
    // Not owned; the module must stay loaded as long as the row can hold an instance of it.
    const Module* module = nullptr;
    std::vector<std::string> sets;
    // Lives only inside MeasureSize, which creates it for each size and releases it before
    // returning.
    std::unique_ptr<Instance> instance;
    // One entry per counted frame, in frame order, so the same index in two rows is the same scene
    // frame.
    std::vector<double> ms;
    // An index and not a pointer, since the vector may move its rows while it grows. -1 marks the
    // floor, the [against] rows and all unpaired rows.
    int pairedWith = -1; // paired mode: the row of the other build
    double initMs = 0;   // instantiation, GL initialisation included
    double firstMs = 0;  // the first frame (shader code generation in llvmpipe)
};

// Always returns false, so a caller can write "return Fail(...)" or "ok = Fail(...)"; RunBench
// turns it into exit code 1 with the comma operator.
bool Fail(std::ostream& err, const std::string& message)
{
    err << "fxhost: error: " << message << "\n";
    return false;
}

std::string SizeText(int w, int h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

// A value that is not finite comes out as text such as nan, as for a stage child that printed no
// frame time.
std::string Fixed(double v, int decimals = 2)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Text already at or over the width is returned uncut, so the tables take their label width from
// the longest label plus two.
std::string PadRight(const std::string& s, size_t w)
{
    return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

std::string PadLeft(const std::string& s, size_t w)
{
    return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}

// Runs every row interleaved over the same scene frames at one size.
bool MeasureSize(int width, int height, const BenchOptions& o, std::vector<Row>& rows,
                 std::ostream& err)
{
    HostFramebuffer target;
    InputTexture input;
    bool ok =
        target.Create(width, height) &&
        input.Create(width, height, HardwareSizeFor(width, o.pad), HardwareSizeFor(height, o.pad));
    std::string error;
    // Every row gets its instance before the first frame is drawn, since the frame loop switches
    // between all of them.
    for (Row& r : rows)
    {
        r.ms.clear();
        if (!ok) break;
        r.instance = std::make_unique<Instance>(*r.module);
        Clock::time_point t0 = Clock::now();
        bool made = r.instance->Instantiate(width, height, error);
        // GL calls may return before their work is done; waiting here puts that work into initMs.
        glFinish();
        r.initMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!made)
        {
            ok = Fail(err, r.label + ": " + error + " at " + SizeText(width, height));
            r.instance.reset();
        }
        else if (!ApplySets(*r.instance, r.sets, error))
            ok = Fail(err, r.label + ": " + error);
    }
    // Judged from the handles and not from ok, which may be false because of a row that has
    // already printed its own message.
    if (!target.fbo || !input.texture)
        ok = Fail(err, "cannot create GL objects at " + SizeText(width, height));
    Scene scene(width, height, o.matte ? SceneAlpha::Matte : SceneAlpha::Opaque);
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 4);
    const double fps = 30.0;
    // With a warm-up of 30 and 100 frames, f runs from 0 to 129 and each row keeps the 100 times
    // from f = 30 on.
    const int total = o.warmup + o.frames;
    for (int f = 0; ok && f < total; ++f)
    {
        // Scene time comes from the frame number, not the wall clock, so frame 45 is the scene at
        // 1.5 s however long the frames took.
        scene.Draw(f / fps, picture.data());
        input.Upload(picture.data());
        // Finishes the upload before any timer starts; otherwise the first row of the frame would
        // pay for it.
        glFinish();
        // Every other frame the rows run in reverse order, so neither side of a
        // pair always runs first (caches, clock boosts).
        for (size_t k = 0; k < rows.size(); ++k)
        {
            // With three rows, even frames run 0, 1, 2 and odd frames 2, 1, 0.
            Row& r = rows[f % 2 == 0 ? k : rows.size() - 1 - k];
            AdvanceClock(*r.instance, f, fps);
            Clock::time_point t0 = Clock::now();
            FFResult res = r.instance->Process(target, &input);
            // Without this wait the time would cover only the issuing of commands, and the rest
            // would fall into the next row's time.
            glFinish();
            Clock::time_point t1 = Clock::now();
            if (res != ffgl::FF_SUCCESS)
            {
                ok = Fail(err, r.label + ": frame " + std::to_string(f) + " failed at " +
                                   SizeText(width, height));
                break;
            }
            // Kept whatever the warm-up is; with a warm-up of 0 the same frame also enters ms.
            if (f == 0) r.firstMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
            if (f >= o.warmup)
                r.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
    }
    // Runs after a failure as well: rows that never got an instance are skipped, and the rest are
    // released while the GL context still exists.
    for (Row& r : rows)
        if (r.instance)
        {
            r.instance->Deinstantiate();
            r.instance.reset();
        }
    input.Release();
    target.Release();
    return ok;
}

// A child's one row: one instance of the module at the first size, with
// `warmup` frames left out of its times. False when it could not run.
bool MeasureOneRow(const BenchOptions& o, int warmup, Row& result, std::ostream& err)
{
    // The module is declared before the context and the rows, so it is destroyed after them.
    Module module;
    std::string error;
    const std::string path = o.module.empty() ? FXHOST_DEFAULT_MODULE : o.module;
    if (!module.Load(path, error)) return Fail(err, error);
    GLContext gl;
    if (!gl.Create(error)) return Fail(err, "no OpenGL context: " + error);
    std::vector<Row> rows(1);
    rows[0].label = module.Info().name;
    rows[0].module = &module;
    rows[0].sets = o.sets;
    // A copy, so that the caller's options keep their own warm-up.
    BenchOptions one = o;
    one.warmup = warmup;
    auto size = o.sizes.empty() ? std::make_pair(1920, 1080) : o.sizes.front();
    if (!MeasureSize(size.first, size.second, one, rows, err)) return false;
    result.ms = rows[0].ms;
    result.initMs = rows[0].initMs;
    result.firstMs = rows[0].firstMs;
    return true;
}

// The stage-timing child: one instance, one size, its stage report on
// stderr (the module prints it), its median frame time on stdout.
int RunStageChild(const BenchOptions& o, std::ostream& out, std::ostream& err)
{
    // With a warm-up of 0, row.ms holds every frame: a run of 150 frames leaves 120 for the
    // median. The min covers runs shorter than 30 frames, where nothing is left.
    Row row;
    if (!MeasureOneRow(o, 0, row, err)) return 1;
    // The first 30 frames are start-up, as in the stage report.
    std::vector<double> steady(row.ms.begin() + std::min<size_t>(30, row.ms.size()), row.ms.end());
    out << "frame-ms " << Median(steady) << "\n";
    return 0;
}

// The start-up child: one instance of one module at one size, in a process
// of its own; the parent chose its shader cache. The first frame is reported
// on its own.
int RunStartUpChild(const BenchOptions& o, std::ostream& out, std::ostream& err)
{
    Row row;
    if (!MeasureOneRow(o, 1, row, err)) return 1;
    // ParseStartUp reads this line by its exact words and order.
    out << "start-up init-ms " << Fixed(row.initMs, 1) << " first-ms " << Fixed(row.firstMs, 1)
        << " median-ms " << Fixed(Median(row.ms)) << "\n";
    return 0;
}

// Path of the running program, so that children use the same binary. If the link cannot be read,
// the plain name fxhost is used.
std::string SelfPath()
{
    char buf[4096];
    // readlink does not terminate its result; one byte is held back for the zero written below.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "fxhost";
    buf[n] = 0;
    return buf;
}

// Prints the stage table of one module file, with one child process for each row and size.
// Problems end in a warning or a note and do not change RunBench's exit code.
void ReportStages(const BenchOptions& o, const std::string& modulePath,
                  const std::vector<std::pair<std::string, std::vector<std::string>>>& rows,
                  std::ostream& out, std::ostream& err)
{
    // Whole reports of 30 frames: one to start up, then enough to cover the
    // frames asked for.
    const int frames = 30 * (1 + std::max(1, (o.frames + 29) / 30));
    // Of 100 frames asked for, (100 + 29) / 30 = 4 reports are averaged, so the child renders 150
    // frames and this line says 120.
    out << "\nStage timers (GPU ms per frame, mean over " << frames - 30
        << " frames after 30; the module's FX_PASS_TIMES report, one process per row)\n";
    bool header = false;
    size_t labelWidth = 34;
    for (const auto& row : rows)
        labelWidth = std::max(labelWidth, row.first.size() + 2);
    for (auto size : o.sizes)
        for (const auto& row : rows)
        {
            std::vector<std::string> argv = {SelfPath(),
                                             "bench",
                                             "--stage-child",
                                             "--module",
                                             modulePath,
                                             "--size",
                                             SizeText(size.first, size.second),
                                             "--frames",
                                             std::to_string(frames)};
            for (const std::string& s : row.second)
            {
                argv.push_back("--set");
                argv.push_back(s);
            }
            if (o.matte) argv.push_back("--matte");
            if (o.pad) argv.push_back("--pad");
            if (o.pad) argv.push_back("--pad");
            Subprocess child;
            Subprocess::Options so;
            so.pipeStdout = true;
            so.extraEnv = {"FX_PASS_TIMES=1", "FX_DEMO_CLOCK=1"};
            std::string error;
            // A child that cannot be started ends the whole table, while one that runs and fails
            // costs only its own line.
            if (!child.Start(argv, so, error))
            {
                err << "fxhost: warning: " << error << "\n";
                return;
            }
            // Read before waiting: a child blocked on a full pipe would never exit.
            std::string text = child.ReadAll();
            int rc = child.Wait();
            std::vector<std::string> names;
            std::vector<double> ms;
            // Stays NAN when the child printed no frame time, so a missing figure cannot be taken
            // for 0.
            double frame = NAN;
            size_t tag = text.find("frame-ms ");
            if (tag != std::string::npos) std::sscanf(text.c_str() + tag, "frame-ms %lf", &frame);
            if (rc != 0)
            {
                err << "fxhost: warning: stage timing of " << row.first
                    << " failed: " << child.LastErrorLine() << "\n";
                continue;
            }
            // The stages come from the child's stderr, the frame time from its stdout.
            if (!ParseStageReport(child.Stderr(), names, ms))
            {
                out << "  " << row.first << ": no stage report (this module has no stage "
                    << "timers)\n";
                continue;
            }
            // The column names come from the first child that gave a report, so the header is
            // printed once and only when there is a row to follow it.
            if (!header)
            {
                std::string h = "  " + PadRight("size", 11) + PadRight("plug-in", labelWidth);
                for (const std::string& n : names)
                    h += PadLeft(n, 8);
                out << h << PadLeft("sum", 9) << PadLeft("frame", 9) << "\n";
                header = true;
            }
            // The sum covers only the timed stages; the frame column is the child's own median
            // over the whole frame, so the two need not agree.
            double sum = 0;
            std::string line = "  " + PadRight(SizeText(size.first, size.second), 11) +
                               PadRight(row.first, labelWidth);
            for (double v : ms)
            {
                line += PadLeft(Fixed(v), 8);
                sum += v;
            }
            out << line << PadLeft(Fixed(sum), 9) << PadLeft(Fixed(frame), 9) << "\n";
        }
}
// One start-up child with the shader cache in `cacheDir`.
bool StartUpRun(const BenchOptions& o, const std::string& modulePath,
                const std::vector<std::string>& sets, std::pair<int, int> size,
                const std::string& cacheDir, StartUp& result, std::ostream& err)
{
    // No warm-up is passed: the child uses a fixed one of 1, so it renders o.frames + 1 frames and
    // its median leaves out the first.
    std::vector<std::string> argv = {SelfPath(),
                                     "bench",
                                     "--cold-child",
                                     "--module",
                                     modulePath,
                                     "--size",
                                     SizeText(size.first, size.second),
                                     "--frames",
                                     std::to_string(o.frames)};
    for (const std::string& s : sets)
    {
        argv.push_back("--set");
        argv.push_back(s);
    }
    if (o.matte) argv.push_back("--matte");
    if (o.pad) argv.push_back("--pad");
    Subprocess::Options so;
    so.pipeStdout = true;
    // A cache of its own, on, whatever the caller's environment says.
    so.extraEnv = {"MESA_SHADER_CACHE_DIR=" + cacheDir, "MESA_SHADER_CACHE_DISABLE=false",
                   "FX_DEMO_CLOCK=1"};
    Subprocess child;
    std::string error;
    if (!child.Start(argv, so, error)) return Fail(err, error);
    // Stdout is drained before the wait, so the child cannot hang on a full pipe.
    const std::string text = child.ReadAll();
    if (child.Wait() != 0) return Fail(err, "start-up child failed: " + child.LastErrorLine());
    if (!ParseStartUp(text, result)) return Fail(err, "start-up child printed no figures");
    return true;
}

// Holds a path where Row holds a loaded module, because each child loads the module itself.
struct ColdRow
{
    std::string label, path;
    std::vector<std::string> sets;
};

// Cold (a fresh, empty cache) then warm (the same cache again), per row.
void ReportStartUp(const BenchOptions& o, const std::vector<ColdRow>& rows, std::ostream& out,
                   std::ostream& err)
{
    out << "\nStart-up (ms; each row in child processes with a shader cache of its own: cold "
           "= empty, warm = the same cache again)\n";
    size_t labelWidth = 34;
    for (const ColdRow& r : rows)
        labelWidth = std::max(labelWidth, r.label.size() + 2);
    out << "  " << PadRight("size", 11) << PadRight("plug-in", labelWidth)
        << PadLeft("cold init", 10) << PadLeft("1st", 8) << PadLeft("sum", 8)
        << PadLeft("median", 8) << PadLeft("warm init", 11) << PadLeft("1st", 8)
        << PadLeft("median", 8) << "\n";
    for (auto size : o.sizes)
        for (const ColdRow& r : rows)
        {
            // mkdtemp replaces the X characters in this array, and made points into it, so the
            // array must live until the folder is removed. Each row and size gets a new folder, so
            // no row finds shaders another one stored.
            char dirName[] = "/tmp/fxhost-cache-XXXXXX";
            const char* made = mkdtemp(dirName);
            if (!made)
            {
                Fail(err, "cannot make a temporary shader cache folder");
                return;
            }
            StartUp cold, warm;
            // The order matters: the first run fills the cache that the second one reads. If the
            // cold run fails, the warm one is not started.
            const bool ok = StartUpRun(o, r.path, r.sets, size, made, cold, err) &&
                            StartUpRun(o, r.path, r.sets, size, made, warm, err);
            // The folder goes before ok is looked at, so failed rows leave none behind; an error
            // while removing it is ignored.
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
            // StartUpRun has already printed the reason, and the remaining rows still run.
            if (!ok) continue;
            out << "  " << PadRight(SizeText(size.first, size.second), 11)
                << PadRight(r.label, labelWidth) << PadLeft(Fixed(cold.initMs, 0), 10)
                << PadLeft(Fixed(cold.firstMs, 0), 8)
                << PadLeft(Fixed(cold.initMs + cold.firstMs, 0), 8)
                << PadLeft(Fixed(cold.medianMs, 1), 8) << PadLeft(Fixed(warm.initMs, 0), 11)
                << PadLeft(Fixed(warm.firstMs, 0), 8) << PadLeft(Fixed(warm.medianMs, 1), 8)
                << "\n";
        }
}
} // namespace

// Reads the line RunStartUpChild prints, wherever it stands in the text. All three numbers must be
// read; on false, s may already hold some of them.
bool ParseStartUp(const std::string& text, StartUp& s)
{
    const size_t at = text.find("start-up ");
    if (at == std::string::npos) return false;
    return std::sscanf(text.c_str() + at, "start-up init-ms %lf first-ms %lf median-ms %lf",
                       &s.initMs, &s.firstMs, &s.medianMs) == 3;
}

// Returns the exit code: 0, or 1 when loading, a parameter name, the GL context or a measurement
// fails. Rows that fail in the start-up or stage tables leave it at 0.
int RunBench(const BenchOptions& options, std::ostream& out, std::ostream& err)
{
    // The last argument keeps a value the caller has already set.
    setenv("FX_DEMO_CLOCK", "1", 0);
    // A working copy with defaults filled in. At least one frame and one size mean that every
    // measured row has times to take a median from.
    BenchOptions o = options;
    if (o.sizes.empty()) o.sizes.push_back({1920, 1080});
    if (o.frames < 1) o.frames = 1;
    if (o.warmup < 0) o.warmup = 0;
    // Child runs branch off before the parent loads anything; they load their one module and make
    // their context themselves.
    if (o.stageChild) return RunStageChild(o, out, err);
    if (o.coldChild) return RunStartUpChild(o, out, err);

    const std::string modulePath = o.module.empty() ? FXHOST_DEFAULT_MODULE : o.module;
    const std::string floorPath = o.floorModule.empty() ? FXHOST_PASSTHROUGH_MODULE : o.floorModule;
    // Declared before the copy guard, the context and the rows, and so destroyed after them:
    // instances and context are gone before a module is unloaded.
    Module module, floor, against;
    std::string error;
    if (!module.Load(modulePath, error) || !floor.Load(floorPath, error))
        return Fail(err, error), 1;
    // The other build loads from a private copy: the dynamic loader would hand
    // back the module already loaded for the same file.
    struct CopyGuard
    {
        // Empty until PrivateCopy succeeds. The file has to last to the end of RunBench, because
        // the start-up and stage children load it by this path.
        std::string path;
        ~CopyGuard() { RemovePrivateCopy(path); }
    } againstCopy;
    const bool paired = !o.againstModule.empty();
    if (paired && (!PrivateCopy(o.againstModule, againstCopy.path, error) ||
                   !against.Load(againstCopy.path, error)))
        return Fail(err, error), 1;
    // Names are checked before the context is made, so a misspelt parameter ends the run before
    // anything is measured.
    if (!CheckParameterNames(module, o.sets, error)) return Fail(err, error), 1;
    for (const std::string& v : o.variants)
        if (!CheckParameterNames(module, SplitVariant(v), error)) return Fail(err, error), 1;

    GLContext gl;
    if (!gl.Create(error)) return Fail(err, "no OpenGL context: " + error), 1;

    // Row 0 is the floor; the ratios are against it.
    std::vector<Row> rows;
    rows.push_back({floor.Info().name + " (floor)", &floor, {}, nullptr, {}});
    std::string base = module.Info().name;
    // Label and settings of each row of the tested module, kept apart from rows because the
    // start-up and stage tables are built from them again.
    std::vector<std::pair<std::string, std::vector<std::string>>> plugRows;
    plugRows.push_back({base, o.sets});
    for (const std::string& v : o.variants)
    {
        // A variant adds to the common settings: A=1 for all rows and the variant "B=2,C=3" give a
        // row with three settings, the common one first.
        std::vector<std::string> sets = o.sets;
        for (const std::string& s : SplitVariant(v))
            sets.push_back(s);
        plugRows.push_back({base + " " + v, sets});
    }
    for (const auto& pr : plugRows)
    {
        rows.push_back({pr.first, &module, pr.second, nullptr, {}});
        if (!paired) continue;
        // The other build gets the same settings, so it must know every one of these names as
        // well.
        if (!CheckParameterNames(against, pr.second, error)) return Fail(err, error), 1;
        // The size before the next push is the index that row will get. With the floor at 0 and
        // this row at 1, the size is 2, and the [against] row lands at 2.
        rows.back().pairedWith = static_cast<int>(rows.size());
        rows.push_back({pr.first + " [against]", &against, pr.second, nullptr, {}});
    }

    // glGetString can return null, which is printed as a question mark.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    out << "fxhost bench: " << o.frames << " frames after " << o.warmup
        << " warm-up; frame = process OpenGL + host glFinish; input = built-in scene"
        << (o.matte ? " (matte)" : "") << "\n";
    out << "  renderer " << (renderer ? renderer : "?") << "\n";
    if (paired)
        out << "  other build " << o.againstModule << " (rows marked [against]; the rows of a"
            << " pair run back to back on every frame)\n";
    if (!o.sets.empty())
    {
        out << "  every " << base << " row with";
        for (const std::string& s : o.sets)
            out << " " << s;
        out << "\n";
    }
    size_t labelWidth = 34;
    for (const Row& r : rows)
        labelWidth = std::max(labelWidth, r.label.size() + 2);
    out << "\n  " << PadRight("size", 11) << PadRight("plug-in", labelWidth)
        << PadLeft("median ms", 10) << PadLeft("p10 ms", 9) << PadLeft("p90 ms", 9)
        << PadLeft("fps", 8) << PadLeft("x floor", 9) << PadLeft("init ms", 9)
        << PadLeft("1st ms", 9) << "\n";
    for (auto size : o.sizes)
    {
        // A failure ends the run, but tables of earlier sizes have already been flushed.
        if (!MeasureSize(size.first, size.second, o, rows, err)) return 1;
        const double floorMedian = Median(rows[0].ms);
        for (const Row& r : rows)
        {
            double med = Median(r.ms);
            // fps and the floor ratio both come from the median: 4 ms is 250 fps, and over a floor
            // of 0.5 ms it is 8 times the floor.
            out << "  " << PadRight(SizeText(size.first, size.second), 11)
                << PadRight(r.label, labelWidth) << PadLeft(Fixed(med), 10)
                << PadLeft(Fixed(Percentile(r.ms, 0.1)), 9)
                << PadLeft(Fixed(Percentile(r.ms, 0.9)), 9) << PadLeft(Fixed(1000.0 / med, 1), 8)
                << PadLeft(Fixed(med / floorMedian, 1), 9) << PadLeft(Fixed(r.initMs, 0), 9)
                << PadLeft(Fixed(r.firstMs, 0), 9) << "\n";
        }
        if (paired)
        {
            // The ratio of each frame's two times, so load that hits both
            // builds of a frame alike cancels out.
            out << "\n  " << PadRight("paired", 11) << PadRight("plug-in", labelWidth)
                << PadLeft("this ms", 10) << PadLeft("other ms", 9) << PadLeft("ratio", 9)
                << PadLeft("p10", 8) << PadLeft("p90", 9) << "\n";
            for (const Row& r : rows)
            {
                // Only the row of the tested module carries the index, so each pair is printed
                // once.
                if (r.pairedWith < 0) continue;
                const Row& other = rows[static_cast<size_t>(r.pairedWith)];
                // The ratio column is the median of the per-frame ratios, not the ratio of the two
                // medians beside it. Below 1 means that this build was faster.
                std::vector<double> ratio = PairedRatios(r.ms, other.ms);
                out << "  " << PadRight(SizeText(size.first, size.second), 11)
                    << PadRight(r.label, labelWidth) << PadLeft(Fixed(Median(r.ms)), 10)
                    << PadLeft(Fixed(Median(other.ms)), 9) << PadLeft(Fixed(Median(ratio), 3), 9)
                    << PadLeft(Fixed(Percentile(ratio, 0.1), 3), 8)
                    << PadLeft(Fixed(Percentile(ratio, 0.9), 3), 9) << "\n";
            }
        }
        out << std::flush;
    }

    if (o.cold)
    {
        std::vector<ColdRow> coldRows;
        // The floor takes part in the start-up table but not in the stage table, which is built
        // from plugRows alone.
        coldRows.push_back({floor.Info().name + " (floor)", floorPath, {}});
        for (const auto& pr : plugRows)
        {
            coldRows.push_back({pr.first, modulePath, pr.second});
            if (paired) coldRows.push_back({pr.first + " [against]", againstCopy.path, pr.second});
        }
        ReportStartUp(o, coldRows, out, err);
    }
    if (o.stages)
    {
        // A copy, because the labels are changed below for the second table.
        std::vector<std::pair<std::string, std::vector<std::string>>> stageRows;
        for (const auto& pr : plugRows)
            stageRows.push_back(pr);
        ReportStages(o, modulePath, stageRows, out, err);
        if (paired)
        {
            for (auto& pr : stageRows)
                pr.first += " [against]";
            // The private copy is still on disk here, and both stage tables use the same settings
            // row for row.
            ReportStages(o, againstCopy.path, stageRows, out, err);
        }
    }
    return 0;
}
} // namespace fxhost
