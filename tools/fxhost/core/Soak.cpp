#include "core/Soak.h"

#include "core/Bench.h"
#include "core/GLContext.h"
#include "core/GlCensus.h"
#include "core/Instance.h"
#include "core/Module.h"
#include "core/Render.h"
#include "core/Scene.h"
#include "core/SoakPlan.h"
#include "core/Stats.h"
#include "core/Video.h"

#include <sys/stat.h>
#if defined(_WIN32)
#include <direct.h>
#include <process.h>
#else
#include <malloc.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>

namespace fxhost
{
namespace
{
using Clock = std::chrono::steady_clock;
using namespace ffgl;

double MiB(uint64_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

#if defined(_WIN32)
int MakeDir(const std::string& path)
{
    return _mkdir(path.c_str());
}
int ProcessId()
{
    return _getpid();
}
uint64_t HeapInUse()
{
    return 0; // not measured on Windows
}
uint64_t HeapFree()
{
    return 0;
}
void TrimHeap() {}
#else
int MakeDir(const std::string& path)
{
    return mkdir(path.c_str(), 0755);
}
int ProcessId()
{
    return static_cast<int>(getpid());
}
uint64_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<uint64_t>(m.uordblks) + static_cast<uint64_t>(m.hblkhd);
}
// Freed memory the C library keeps for later instead of giving it back to the
// system: resident (once touched) but in use by nobody.
uint64_t HeapFree()
{
    return static_cast<uint64_t>(mallinfo2().fordblks);
}
// Gives the freed memory the C library keeps back to the system: the host's
// own call, on its own heap, before it reads what the process holds.
void TrimHeap()
{
    malloc_trim(0);
}
#endif

bool FileHasBytes(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temp = path + ".part" + std::to_string(ProcessId());
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok || std::rename(temp.c_str(), path.c_str()) != 0)
    {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// A w x h logo with soft bands and a transparent corner (bottom-up rows).
bool WriteLogo(const std::string& path, int w, int h)
{
    if (FileHasBytes(path)) return true;
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / w);
            p[1] = static_cast<uint8_t>(y * 255 / h);
            p[2] = static_cast<uint8_t>(((x / 64) + (y / 64)) % 2 ? 200 : 40);
            p[3] = x < w / 8 && y < h / 8 ? 0 : 255;
        }
    const std::string temp = path + ".part" + std::to_string(ProcessId()) + ".png";
    if (!WritePng(temp, rgba.data(), w, h) || std::rename(temp.c_str(), path.c_str()) != 0)
    {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// The start of a baseline JPEG (640 x 480) that ends before its first scan.
std::vector<uint8_t> BrokenJpeg()
{
    std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',
                              'F',  0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01,
                              0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    for (int i = 0; i < 64; ++i)
        b.push_back(static_cast<uint8_t>(1 + i % 7));
    const uint8_t sof[] = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03,
                           0x01, 0x22, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00};
    b.insert(b.end(), sof, sof + sizeof sof);
    const uint8_t sos[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11};
    b.insert(b.end(), sos, sos + sizeof sos);
    for (int i = 0; i < 200; ++i)
        b.push_back(static_cast<uint8_t>((i * 37) & 0xFE));
    return b;
}

struct SoakFiles
{
    std::string dir, steady, broken, huge, missing;
};

// Names the logo files in `dir` (a shared folder under TMPDIR when empty) and
// writes those that `wanted` offers and that are not there yet.
bool PrepareFiles(const std::string& dir, const std::vector<std::string>& wanted, SoakFiles& f,
                  std::ostream& err)
{
    f.dir = dir;
    if (f.dir.empty())
    {
        const char* tmp = std::getenv("TMPDIR");
        f.dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/fxhost-soak-files";
    }
    MakeDir(f.dir);
    f.steady = f.dir + "/steady.png";
    f.broken = f.dir + "/broken.jpg";
    f.huge = f.dir + "/huge-7680x4320.png";
    f.missing = f.dir + "/not-there.png";
    std::remove(f.missing.c_str());
    auto offered = [&](const char* token)
    { return std::find(wanted.begin(), wanted.end(), token) != wanted.end(); };
    bool ok = WriteLogo(f.steady, 256, 128);
    if (ok && offered("broken") && !FileHasBytes(f.broken)) ok = WriteBytes(f.broken, BrokenJpeg());
    if (ok && offered("huge")) ok = WriteLogo(f.huge, 7680, 4320);
    if (!ok) err << "fxhost soak: cannot write the logo files in " << f.dir << "\n";
    return ok;
}

struct Sample
{
    double minutes = 0;
    long frame = 0;
    uint64_t rss = 0, heap = 0, heapFree = 0; // at the report, with the loads settled
    // At rest: the changing instance new (all parameters at their defaults)
    // beside the steady one, a few frames drawn and the loads settled, and the
    // heap trimmed. The same state at every report, so that what the module
    // keeps shows apart from what the moment's parameters use.
    uint64_t rssRest = 0, heapRest = 0;
    GlObjectCount objectsRest;
    // Resident memory after every frame since the last report, lowest and
    // highest, and the process's highest resident memory so far.
    uint64_t rssLow = 0, rssHigh = 0, rssPeak = 0;
    GlObjectCount objects;
    std::vector<FxMemoryLine> held; // the module's memory census
};

// Lowest and highest of the resident memory read after each frame.
struct ResidentBand
{
    uint64_t low = 0, high = 0;
    void Add(uint64_t bytes)
    {
        if (bytes == 0) return;
        low = low == 0 ? bytes : std::min(low, bytes);
        high = std::max(high, bytes);
    }
};

// Heap in use beyond what the census names: the GL driver's memory (shader
// variants, textures), the host's, and whatever the module does not count.
double RestOfHeap(const Sample& s)
{
    double rest = MiB(s.heap);
    for (const FxMemoryLine& line : s.held)
        rest -= MiB(line.bytes);
    return rest;
}

// "glyph cache 47.9/48.0 MiB (12034)": bytes, stated bound, entries.
std::string DescribeHeld(const FxMemoryLine& line)
{
    char s[128];
    const int n =
        std::snprintf(s, sizeof s, "%.*s %.1f", int(sizeof line.name), line.name, MiB(line.bytes));
    if (n > 0 && line.limit)
        std::snprintf(s + n, sizeof s - size_t(n), "/%.0f MiB (%llu)", MiB(line.limit),
                      static_cast<unsigned long long>(line.entries));
    else if (n > 0)
        std::snprintf(s + n, sizeof s - size_t(n), " MiB (%llu)",
                      static_cast<unsigned long long>(line.entries));
    return s;
}

// The lowest of `lo` and the highest of `hi` over `samples` (not empty), in
// MiB.
struct MiBRange
{
    double lo, hi;
};
MiBRange RangeOf(const std::vector<Sample>& samples, uint64_t Sample::*lo, uint64_t Sample::*hi)
{
    MiBRange r{MiB(samples[0].*lo), MiB(samples[0].*hi)};
    for (const Sample& s : samples)
    {
        r.lo = std::min(r.lo, MiB(s.*lo));
        r.hi = std::max(r.hi, MiB(s.*hi));
    }
    return r;
}

// The lowest and highest resident memory, heap in use and bytes of each census
// line over `samples`.
void DescribeRanges(const std::vector<Sample>& samples, std::ostream& out)
{
    if (samples.empty()) return;
    const MiBRange rss = RangeOf(samples, &Sample::rss, &Sample::rss);
    const MiBRange heap = RangeOf(samples, &Sample::heap, &Sample::heap);
    const MiBRange band = RangeOf(samples, &Sample::rssLow, &Sample::rssHigh);
    const MiBRange rest = RangeOf(samples, &Sample::rssRest, &Sample::rssRest);
    char head[240];
    std::snprintf(head, sizeof head,
                  "after warm-up, lowest..highest MiB: rss %.1f..%.1f (after every frame "
                  "%.1f..%.1f, peak %.1f..%.1f, at rest %.1f..%.1f), heap %.1f..%.1f",
                  rss.lo, rss.hi, band.lo, band.hi, MiB(samples.front().rssPeak),
                  MiB(samples.back().rssPeak), rest.lo, rest.hi, heap.lo, heap.hi);
    out << head;
    for (size_t i = 0; i < samples.front().held.size(); ++i)
    {
        double lo = 0, hi = 0;
        bool any = false;
        for (const Sample& s : samples)
            if (i < s.held.size())
            {
                const double v = MiB(s.held[i].bytes);
                lo = any ? std::min(lo, v) : v;
                hi = any ? std::max(hi, v) : v;
                any = true;
            }
        char part[96];
        std::snprintf(part, sizeof part, ", %.*s %.1f..%.1f",
                      int(sizeof samples.front().held[i].name), samples.front().held[i].name, lo,
                      hi);
        out << part;
    }
    if (!samples.front().held.empty() && samples.front().heap > 0)
    {
        double lo = RestOfHeap(samples.front()), hi = lo;
        for (const Sample& s : samples)
        {
            lo = std::min(lo, RestOfHeap(s));
            hi = std::max(hi, RestOfHeap(s));
        }
        char part[64];
        std::snprintf(part, sizeof part, ", rest of heap %.1f..%.1f", lo, hi);
        out << part;
    }
    out << "\n";
}

// The highest value of the second half of `v` above that of the first half:
// a value that keeps rising makes it large, a value that only moves within
// a band keeps it near 0 or below.
double Rise(const std::vector<double>& v)
{
    const size_t half = v.size() / 2;
    const double a = *std::max_element(v.begin(), v.begin() + static_cast<long>(half));
    const double b = *std::max_element(v.begin() + static_cast<long>(half), v.end());
    return b - a;
}

struct FrameTimes
{
    std::vector<double> ms;
    std::string Describe()
    {
        if (ms.empty()) return "-";
        char s[64];
        std::snprintf(s, sizeof s, "median %.1f max %.1f", Median(ms),
                      *std::max_element(ms.begin(), ms.end()));
        ms.clear();
        return s;
    }
};
} // namespace

uint64_t ResidentBytes()
{
#if defined(_WIN32)
    return 0; // not measured on Windows
#else
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    const int n = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return n == 2 ? uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
#endif
}

uint64_t PeakResidentBytes()
{
#if defined(_WIN32)
    return 0; // not measured on Windows
#else
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    unsigned long long kib = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f))
        found = std::sscanf(line, "VmHWM: %llu kB", &kib) == 1;
    std::fclose(f);
    return found ? uint64_t(kib) * 1024 : 0;
#endif
}

std::vector<std::string> SplitList(const std::string& list)
{
    std::vector<std::string> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) out.push_back(item);
    return out;
}

int RunSoak(const SoakOptions& o, std::ostream& out, std::ostream& err)
{
    Module module;
    std::string error;
    const std::string path = o.module.empty() ? FXHOST_DEFAULT_MODULE : o.module;
    if (!module.Load(path, error))
    {
        err << "fxhost soak: " << error << "\n";
        return 1;
    }

    // The parameters the careless host may touch.
    std::vector<int> params;
    for (const std::string& n : o.params)
        if (module.Find(n) < 0)
        {
            err << "fxhost soak: unknown parameter \"" << n << "\"\n";
            return 2;
        }
    for (const std::string& n : o.hold)
        if (module.Find(n) < 0)
        {
            err << "fxhost soak: unknown parameter \"" << n << "\"\n";
            return 2;
        }
    for (const ParamInfo& p : module.Params())
    {
        const bool listed = o.params.empty() ||
                            std::find(o.params.begin(), o.params.end(), p.name) != o.params.end();
        const bool held = std::find(o.hold.begin(), o.hold.end(), p.name) != o.hold.end();
        if (listed && !held) params.push_back(static_cast<int>(p.index));
    }

    const std::vector<std::string> wanted =
        o.logos.empty() ? std::vector<std::string>{"none", "missing", "broken", "huge", "steady"}
                        : o.logos;
    SoakFiles files;
    if (!PrepareFiles(o.filesDir, wanted, files, err)) return 1;
    std::vector<std::string> logos;
    for (const std::string& l : wanted)
    {
        if (l == "none")
            logos.push_back("");
        else if (l == "missing")
            logos.push_back(files.missing);
        else if (l == "broken")
            logos.push_back(files.broken);
        else if (l == "huge")
            logos.push_back(files.huge);
        else if (l == "steady")
            logos.push_back(files.steady);
        else
            logos.push_back(l);
    }

    GLContext gl;
    if (!gl.Create(error))
    {
        err << "fxhost soak: no OpenGL context: " << error << "\n";
        return 1;
    }
    const int w = o.width, h = o.height;
    HostFramebuffer fb;
    InputTexture input;
    if (!fb.Create(w, h) ||
        !input.Create(w, h, HardwareSizeFor(w, o.pad), HardwareSizeFor(h, o.pad)))
    {
        err << "fxhost soak: cannot create the host framebuffer\n";
        return 1;
    }
    Scene scene(w, h);
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    GlCensus census;
    const GlObjectCount hostObjects = census.Count();

    auto fail = [&](const std::string& why)
    {
        err << "fxhost soak: " << why << "\n";
        return 1;
    };

    Instance changing(module), steady(module);
    changing.checkState = steady.checkState = true;
    if (!changing.Instantiate(w, h, error)) return fail(error);
    if (o.steady)
    {
        if (!steady.Instantiate(w, h, error)) return fail(error);
        if (module.Find("Logo") >= 0 && !steady.SetText("Logo", files.steady, error))
            return fail(error);
        if (module.Find("Logo_Place") >= 0) steady.Set("Logo_Place", 3, error);
    }

    SoakPlan plan(module, o.seed, params, logos, o.texts);
    const double totalSeconds = o.minutes * 60.0;
    const double reportSeconds =
        o.reportSeconds > 0 ? o.reportSeconds : std::clamp(totalSeconds / 10.0, 1.0, 60.0);
    const long reportFrames = o.frames > 0 ? std::max(1, o.frames / 10) : 0;

    out << "soak: " << module.Info().name << ", " << w << "x" << h << ", seed " << o.seed << ", "
        << (o.frames > 0 ? std::to_string(o.frames) + " frames"
                         : std::to_string(o.minutes) + " min")
        << ", " << params.size() << " parameters in play, " << (o.steady ? 2 : 1) << " instances\n"
        << std::flush;

    std::vector<Sample> samples;
    FrameTimes times;
    ResidentBand band;
    const Clock::time_point start = Clock::now();
    double nextReport = reportSeconds;
    long frame = 0;
    int failures = 0;
    // Draws the scene through both instances at host time `t` and checks the
    // results and the GL state; false, with the reason in `why`, on a failure.
    // The time the two instances take is added to `timed`, when given.
    auto drawFrame = [&](double t, std::string& why, FrameTimes* timed)
    {
        scene.Draw(t, pixels.data());
        input.Upload(pixels.data());
        const Clock::time_point f0 = Clock::now();
        const FFResult r = changing.Process(fb, &input);
        FFResult rs = FF_SUCCESS;
        if (o.steady)
        {
            steady.SetTime(t);
            rs = steady.Process(fb, &input);
        }
        glFinish(); // the host waits for its frame; the plug-in never does
        if (timed)
            timed->ms.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - f0).count());
        if (r != FF_SUCCESS || rs != FF_SUCCESS)
        {
            why =
                std::string("failed (") + (r != FF_SUCCESS ? "changing" : "steady") + " instance)";
            return false;
        }
        if (!changing.stateError.empty() || !steady.stateError.empty())
        {
            why = "GL state violated: " + changing.stateError + steady.stateError;
            return false;
        }
        return true;
    };
    // Brings the run to its resting state and reads what the process holds
    // there (Sample::rssRest). The frames drawn here are not counted.
    auto rest = [&](Sample& s, std::string& why)
    {
        constexpr int kRestFrames = 6;
        changing.Deinstantiate();
        if (!changing.Instantiate(w, h, why)) return false;
        for (int i = 0; i < kRestFrames; ++i)
        {
            if (i == kRestFrames - 2) module.SettleLoads();
            const double t = (frame + i) / 60.0;
            changing.SetTime(t);
            if (!drawFrame(t, why, nullptr)) return false;
        }
        TrimHeap();
        s.rssRest = ResidentBytes();
        s.heapRest = HeapInUse();
        s.objectsRest = census.Count() - hostObjects;
        return true;
    };
    auto report = [&](double elapsed)
    {
        // Memory at rest: a logo decode in flight on the module's background
        // thread holds a few hundred MiB for a moment, which is no growth.
        module.SettleLoads();
        Sample s;
        s.minutes = elapsed / 60.0;
        s.frame = frame;
        s.rss = ResidentBytes();
        s.heap = HeapInUse();
        s.heapFree = HeapFree();
        band.Add(s.rss);
        s.rssLow = band.low;
        s.rssHigh = band.high;
        s.rssPeak = PeakResidentBytes();
        band = ResidentBand();
        s.objects = census.Count() - hostObjects;
        FxMemoryCensus held{};
        if (module.MemoryCensus(held)) s.held.assign(held.lines, held.lines + held.count);
        std::string why;
        if (!rest(s, why))
        {
            err << "fxhost soak: at rest after frame " << frame << ": " << why << "\n";
            ++failures;
            return;
        }
        char line[256];
        std::snprintf(line, sizeof line, "%7.2f min  frame %7ld  rss %7.1f MiB  heap %7.1f MiB  ",
                      s.minutes, frame, MiB(s.rss), MiB(s.heap));
        out << line << "gl " << s.objects.Describe() << "  frame ms " << times.Describe() << "\n";
        if (s.rssPeak > 0)
        {
            std::snprintf(line, sizeof line,
                          "           rss after each frame since the last report %.1f..%.1f MiB, "
                          "peak so far %.1f MiB; heap kept free %.1f MiB\n",
                          MiB(s.rssLow), MiB(s.rssHigh), MiB(s.rssPeak), MiB(s.heapFree));
            out << line;
            std::snprintf(line, sizeof line,
                          "           at rest (changing instance new, heap trimmed): rss %.1f "
                          "MiB, heap %.1f MiB, gl ",
                          MiB(s.rssRest), MiB(s.heapRest));
            out << line << s.objectsRest.Describe() << "\n";
        }
        for (size_t i = 0; i < s.held.size(); ++i)
            out << (i == 0 ? "           held: " : ", ") << DescribeHeld(s.held[i]);
        if (!s.held.empty() && s.heap > 0)
        {
            std::snprintf(line, sizeof line, ", rest of heap %.1f MiB", RestOfHeap(s));
            out << line;
        }
        out << (s.held.empty() ? "" : "\n") << std::flush;
        samples.push_back(s);
    };

    for (;;)
    {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (o.frames > 0 ? frame >= o.frames : elapsed >= totalSeconds) break;

        if (o.recreateEvery > 0 && frame > 0 && frame % o.recreateEvery == 0)
        {
            changing.Deinstantiate();
            if (!changing.Instantiate(w, h, error))
                return fail("frame " + std::to_string(frame) + ": " + error);
        }
        const SoakStep step = plan.Next();
        for (const SoakChange& c : step.changes)
        {
            const std::string& name = module.Params()[static_cast<size_t>(c.param)].name;
            if (c.text)
                changing.SetText(name, c.textValue, error);
            else
                changing.Set(name, c.value, error);
        }
        changing.SetTime(step.time);
        if (step.beat) changing.SetBeat(step.bpm, step.phase);

        std::string why;
        const bool drawn = drawFrame(frame / 60.0, why, &times);
        ++frame;
        band.Add(ResidentBytes());
        if (!drawn)
        {
            err << "fxhost soak: frame " << frame << " " << why << "\n";
            ++failures;
            break;
        }
        const double now = std::chrono::duration<double>(Clock::now() - start).count();
        if (reportFrames > 0 ? frame % reportFrames == 0 : now >= nextReport)
        {
            report(now);
            if (failures) break;
            while (nextReport <= now)
                nextReport += reportSeconds;
        }
    }
    if (failures == 0 && (samples.empty() || samples.back().frame != frame))
        report(std::chrono::duration<double>(Clock::now() - start).count());

    changing.Deinstantiate();
    steady.Deinstantiate();
    const GlObjectCount left = census.Count() - hostObjects;
    if (!changing.stateError.empty() || !steady.stateError.empty())
    {
        err << "fxhost soak: GL state violated: " << changing.stateError << steady.stateError
            << "\n";
        ++failures;
    }
    out << "after both instances are gone: gl " << left.Describe() << "\n";
    input.Release();
    fb.Release();
    if (failures) return 1;

    bool bad = false;
    if (left.Total() != 0)
    {
        err << "fxhost soak: GL objects remain after every instance is gone\n";
        bad = true;
    }

    // Growth after the warm-up. Resident memory is judged by the band each
    // report interval spans (read after every frame), not by the reading at
    // the report: what a single reading catches (a large logo on screen or
    // not, a font just loaded or evicted, the driver's memory for the passes
    // switched on) moves it by tens of MiB without any growth. Memory that is
    // kept raises both the floor and the top of every later band; a floor
    // that moves alone is the C library keeping freed memory after a burst,
    // a top that moves alone is a decode in flight caught at one moment or
    // another.
    std::vector<double> lows, highs, rests, objects, objectsRest;
    std::vector<Sample> warmed;
    // The warm-up is a share of the run as it was asked for: of its frames
    // when it counts frames, so that a run slowed down for a while (a busy
    // machine) is judged on the same reports as any other.
    const auto progress = [&](const Sample& s)
    { return o.frames > 0 ? double(s.frame) : s.minutes; };
    const double warm = samples.empty() ? 0 : progress(samples.back()) * o.warmupFraction;
    for (const Sample& s : samples)
        if (progress(s) >= warm)
        {
            lows.push_back(MiB(s.rssLow));
            highs.push_back(MiB(s.rssHigh));
            rests.push_back(MiB(s.rssRest));
            objects.push_back(s.objects.Total());
            objectsRest.push_back(s.objectsRest.Total());
            warmed.push_back(s);
        }
    DescribeRanges(warmed, out);
    if (lows.size() < 4)
    {
        out << "too few reports after the warm-up to judge growth\n";
        return bad && o.bounds ? 1 : 0;
    }
    const double rssRise = std::min({Rise(lows), Rise(highs), Rise(rests)});
    const double objectRise = std::min(Rise(objects), Rise(objectsRest));
    char line[240];
    std::snprintf(line, sizeof line,
                  "after warm-up (%zu reports): rss rise %.1f MiB (floor %.1f, top %.1f, at rest "
                  "%.1f; slack %.1f), gl object rise %.0f (at rest %.0f; slack %d)\n",
                  lows.size(), rssRise, Rise(lows), Rise(highs), Rise(rests), o.rssSlackMiB,
                  objectRise, Rise(objectsRest), o.objectSlack);
    out << line;
    if (rssRise > o.rssSlackMiB)
    {
        err << "fxhost soak: resident memory keeps rising after the warm-up\n";
        bad = true;
    }
    if (objectRise > o.objectSlack)
    {
        err << "fxhost soak: live GL objects keep rising after the warm-up\n";
        bad = true;
    }
    return bad && o.bounds ? 1 : 0;
}
} // namespace fxhost

namespace fxhost
{
namespace
{
const char kSoakUsage[] =
    "usage: fxhost soak [MODULE] [--minutes M | --frames N] [--seed S] [--size WxH]\n"
    "                   [--params A,B,..] [--hold A,B,..] [--logos "
    "none,missing,broken,huge,steady,PATH]\n"
    "                   [--texts words,time,items17,badutf8,long] [--no-steady] [--recreate N]\n"
    "                   [--report SECONDS] [--warmup FRACTION] [--rss-slack MIB]\n"
    "                   [--object-slack N] [--no-bounds] [--files DIR] [--pad]\n";

bool ToDouble(const std::string& s, double lo, double hi, double& v)
{
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return !s.empty() && *end == '\0' && v >= lo && v <= hi;
}
} // namespace

int SoakCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    SoakOptions o;
    for (size_t i = 1; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        std::string name = a, value;
        bool hasValue = false;
        const size_t eq = a.find('=');
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos)
        {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        auto take = [&]() -> bool
        {
            if (hasValue) return true;
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            return true;
        };
        double d = 0;
        bool ok = true;
        if (name == "--no-steady")
            o.steady = false;
        else if (name == "--pad")
            o.pad = true;
        else if (name == "--no-bounds")
            o.bounds = false;
        else if (name == "--minutes")
            ok = take() && ToDouble(value, 0.001, 100000, o.minutes);
        else if (name == "--frames")
            ok = take() && ToDouble(value, 1, 1e9, d) && (o.frames = static_cast<int>(d)) > 0;
        else if (name == "--seed")
            ok = take() && ToDouble(value, 0, 1e15, d) && ((o.seed = uint64_t(d)), true);
        else if (name == "--size")
            ok = take() && ParseSize(value, o.width, o.height);
        else if (name == "--params")
            ok = take() && !(o.params = SplitList(value)).empty();
        else if (name == "--hold")
            ok = take() && ((o.hold = SplitList(value)), true);
        else if (name == "--logos")
            ok = take() && ((o.logos = SplitList(value)), true);
        else if (name == "--texts")
            ok = take() && ParseSoakTexts(value, o.texts);
        else if (name == "--recreate")
            ok = take() && ToDouble(value, 0, 1e9, d) && ((o.recreateEvery = int(d)), true);
        else if (name == "--report")
            ok = take() && ToDouble(value, 0.01, 1e6, o.reportSeconds);
        else if (name == "--warmup")
            ok = take() && ToDouble(value, 0, 0.9, o.warmupFraction);
        else if (name == "--rss-slack")
            ok = take() && ToDouble(value, 0, 1e6, o.rssSlackMiB);
        else if (name == "--object-slack")
            ok = take() && ToDouble(value, 0, 1e6, d) && ((o.objectSlack = int(d)), true);
        else if (name == "--files")
            ok = take() && ((o.filesDir = value), true);
        else if (name == "--help" || name == "-h")
        {
            out << kSoakUsage;
            return 0;
        }
        else if (name == "--module")
            ok = take() && ((o.module = value), true);
        else if (a.compare(0, 1, "-") != 0 && o.module.empty())
            o.module = a;
        else
        {
            err << "fxhost soak: unexpected argument \"" << a << "\"\n\n" << kSoakUsage;
            return 2;
        }
        if (!ok)
        {
            err << "fxhost soak: bad or missing value for " << name << "\n\n" << kSoakUsage;
            return 2;
        }
    }
    return RunSoak(o, out, err);
}
} // namespace fxhost
