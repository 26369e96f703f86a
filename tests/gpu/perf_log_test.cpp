// The performance log through the entry point. The test modules PerfLogged
// and PerfBare (tests/modules/PerfClock.h) read the log's clock from
// perftest_now below, so every case runs on a script of clock times: frames,
// a marker file dropped or deleted, GPU results held back. After each frame
// the test notes which log file grew, and checks that timeline, every field
// of every line written, and what the GL spy saw (queries made and deleted,
// timestamps issued, result reads that could wait).
//
// The PerfLogged module's VeyraFX folders are three temporary folders (the
// Documents, OneDrive and USERPROFILE ones); PerfBare runs with none at all.
#include "GlSpy.h"
#include "GpuFixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The clock the modules' performance log reads: every read moves it on by
// one tick, so each frame takes exactly one tick of CPU time.
double gNow = 1000.0;
constexpr double kTick = 1.0 / 256.0; // 3.90625 ms: "cpu  3.91 ms (max  3.91)"
} // namespace

extern "C" __attribute__((visibility("default"))) double perftest_now()
{
    const double t = gNow;
    gNow += kTick;
    return t;
}

namespace
{
// Sets or removes an environment variable and puts it back afterwards.
struct EnvVar
{
    EnvVar(const char* name, const char* value) : name(name)
    {
        const char* old = std::getenv(name);
        had = old != nullptr;
        if (had) saved = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar()
    {
        if (had)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    }
    const char* name;
    bool had = false;
    std::string saved;
};

// Goes back to the directory it was made in.
struct CwdGuard
{
    CwdGuard()
    {
        char buf[4096];
        if (getcwd(buf, sizeof buf)) dir = buf;
    }
    ~CwdGuard()
    {
        if (!dir.empty() && chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << dir;
    }
    std::string dir;
};

enum Place
{
    kDocs,     // <Documents>/VeyraFX/, the first VeyraFX folder
    kOneDrive, // $OneDrive/Documents/VeyraFX/
    kProfile,  // $USERPROFILE/Documents/VeyraFX/
    kCwd,      // the current directory
    kPlaces
};

struct Root
{
    Root()
    {
        std::string base = (fs::temp_directory_path() / "perflog-XXXXXX").string();
        std::vector<char> name(base.begin(), base.end());
        name.push_back('\0');
        if (mkdtemp(name.data())) path = name.data();
    }
    ~Root()
    {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    fs::path Folder(Place p) const
    {
        switch (p)
        {
        case kDocs:
            return path / "docs" / "VeyraFX";
        case kOneDrive:
            return path / "od" / "Documents" / "VeyraFX";
        case kProfile:
            return path / "up" / "Documents" / "VeyraFX";
        default:
            return path / "cwd";
        }
    }
    fs::path Log(Place p) const { return Folder(p) / "perf.log"; }
    void Clean() const
    {
        for (int p = 0; p < kPlaces; ++p)
        {
            std::error_code ec;
            fs::remove_all(Folder(Place(p)), ec);
            fs::create_directories(Folder(Place(p)));
        }
    }
    fs::path path;
};

const Root& Dirs()
{
    static Root root;
    return root;
}

// The module keeps its VeyraFX folder list from its first look for the rest
// of the process: that look happens here, with the folder variables pointing
// into Dirs(), and they are put back for everybody else.
fxhost::Module& Logged()
{
    static bool warmed = false;
    if (!warmed)
    {
        warmed = true;
        const Root& r = Dirs();
        r.Clean();
        EnvVar perf("FX_PERF", nullptr);
        EnvVar docs("XDG_DOCUMENTS_DIR", (r.path / "docs").c_str());
        EnvVar od("OneDrive", (r.path / "od").c_str());
        EnvVar up("USERPROFILE", (r.path / "up").c_str());
        EnvVar pub("PUBLIC", nullptr);
        gputest::Rig rig(gputest::TestModule("PerfLogged"), 16, 16);
        gNow += 100.0;
        rig.Frame();
    }
    return gputest::TestModule("PerfLogged");
}

std::vector<std::string> Lines(const fs::path& file)
{
    std::vector<std::string> out;
    if (!fs::is_regular_file(file)) return out;
    std::ifstream in(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < all.size())
    {
        size_t end = all.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "a line without its line feed in " << file;
        if (end == std::string::npos) end = all.size();
        out.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<double> Times(double from, double to, double step = 1.0)
{
    std::vector<double> t;
    for (double x = from; x <= to + 1e-9; x += step)
        t.push_back(x);
    return t;
}
std::vector<double> operator+(std::vector<double> a, const std::vector<double>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

enum What
{
    kMarkerOn,   // a "perf_on" file appears in the place
    kMarkerOff,  // ... and is deleted
    kBlockLog,   // perf.log in the place is a folder: it cannot be opened
    kOldLine,    // perf.log in the place already holds a line
    kHoldGpu,    // GPU results stop coming back
    kReleaseGpu, // ... and come back
};

struct Event
{
    double t; // applied before the first frame at or after t
    What what;
    Place place;
};

struct Instance
{
    int w, h;
    float renderScale; // Render_Scale option
    const char* scale; // how the line shows it
};

// One line the log should write: at which frame, where, by which instance.
struct Write
{
    double t;
    Place place;
    int instance;
    const char* fps;
    bool gpuSamples; // false: "-1.00" (max "  0.00")
};

struct Case
{
    const char* what;
    bool bare;   // PerfBare with no VeyraFX folder, run in the cwd place
    bool fxPerf; // FX_PERF in the environment
    std::vector<Instance> instances;
    std::vector<double> frames;
    std::vector<Event> events;
    std::vector<Write> writes;
    int timestamps; // timestamp queries issued over all frames
};

const Instance kHalf{64, 36, 3, " 50"}, kFull{48, 48, 1, "100"};

struct Seen
{
    double t;
    Place place;
    int instance;
    std::string line;
};

void Apply(const Event& e, const Root& r)
{
    const fs::path folder = r.Folder(e.place);
    switch (e.what)
    {
    case kMarkerOn:
        std::ofstream(folder / "perf_on") << "";
        break;
    case kMarkerOff:
        fs::remove(folder / "perf_on");
        break;
    case kBlockLog:
        fs::create_directories(folder / "perf.log");
        break;
    case kOldLine:
        std::ofstream(folder / "perf.log", std::ios::binary) << "an earlier line\n";
        break;
    case kHoldGpu:
        glspy::HoldQueries(1 << 30);
        break;
    case kReleaseGpu:
        glspy::HoldQueries(0);
        break;
    }
}

// Checks one line against what it should say.
void CheckLine(const std::string& line, const char* name, const Instance& in, const Write& w)
{
    SCOPED_TRACE(line);
    static const std::regex kFormat(
        R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)  (.{16})  (.{5})x(.{5}) scale (.{3})%  (.{5}) fps  )"
        R"(gpu ( *-?\d+\.\d\d) ms \(max ( *-?\d+\.\d\d)\)  cpu (.{5}) ms \(max (.{5})\)$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, kFormat));
    char size[2][8];
    std::snprintf(size[0], sizeof size[0], "%5d", in.w);
    std::snprintf(size[1], sizeof size[1], "%-5d", in.h);
    EXPECT_EQ(m[2].str(), name);
    EXPECT_EQ(m[3].str(), size[0]);
    EXPECT_EQ(m[4].str(), size[1]);
    EXPECT_EQ(m[5].str(), in.scale);
    EXPECT_EQ(m[6].str(), w.fps);
    EXPECT_EQ(m[9].str(), " 3.91");
    EXPECT_EQ(m[10].str(), " 3.91");
    if (!w.gpuSamples)
    {
        EXPECT_EQ(m[7].str(), " -1.00");
        EXPECT_EQ(m[8].str(), "  0.00");
        return;
    }
    // Real GPU times: at least six characters wide, more on a slow machine.
    EXPECT_GE(m[7].length(), 6);
    EXPECT_GE(m[8].length(), 6);
    const double avg = std::stod(m[7]), max = std::stod(m[8]);
    EXPECT_GT(avg, 0.0);
    EXPECT_GE(max, avg);
}

TEST(PerfLog, ThroughTheEntryPointOnAScriptedClock)
{
    const std::vector<double> twoWindows = Times(0, 5) + Times(6.5, 10.5);
    const Case cases[] = {
        {"a marker dropped in the second folder: the first line 5 s after logging switched on",
         false,
         false,
         {kHalf},
         Times(0, 9),
         {{1.5, kMarkerOn, kOneDrive}},
         {{8, kOneDrive, 0, "  1.2", true}},
         14},
        {"FX_PERF unset and no marker: no file, no queries",
         false,
         false,
         {kHalf},
         Times(0, 12),
         {},
         {},
         0},
        {"the marker deleted: logging stops at the next look, within 3 s",
         false,
         false,
         {kHalf},
         Times(0, 10),
         {{-1, kMarkerOn, kProfile}, {0.5, kMarkerOff, kProfile}},
         {},
         6},
        {"FX_PERF and no VeyraFX folder: perf.log in the current directory",
         true,
         true,
         {kHalf},
         Times(0, 5),
         {},
         {{5, kCwd, 0, "  1.2", true}},
         12},
        {"no GPU result in a window: -1.00; with four frames in flight the ring stops",
         false,
         true,
         {kHalf},
         twoWindows,
         {{-1, kHoldGpu, kDocs}, {5.5, kReleaseGpu, kDocs}},
         {{5, kDocs, 0, "  1.2", false}, {10.5, kDocs, 0, "  0.9", true}},
         18},
        {"an unwritable folder is skipped and its window still resets",
         false,
         true,
         {kHalf},
         twoWindows,
         {{-1, kBlockLog, kDocs}, {5.5, kMarkerOn, kOneDrive}},
         {{10.5, kOneDrive, 0, "  0.9", true}},
         22},
        {"two instances append whole lines to one file",
         false,
         false,
         {kHalf, kFull},
         Times(0, 5),
         {{-1, kMarkerOn, kDocs}, {-1, kOldLine, kDocs}},
         {{5, kDocs, 0, "  1.2", true}, {5, kDocs, 1, "  1.2", true}},
         24},
        {"logging on: every result read after it was reported available",
         false,
         true,
         {kHalf},
         twoWindows,
         {},
         {{5, kDocs, 0, "  1.2", true}, {10.5, kDocs, 0, "  0.9", true}},
         22},
    };

    ASSERT_TRUE(gputest::Context().Valid());
    const Root& r = Dirs();
    ASSERT_FALSE(r.path.empty());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fxhost::Module& module = c.bare ? gputest::TestModule("PerfBare") : Logged();
        r.Clean();
        CwdGuard cwd;
        ASSERT_FALSE(cwd.dir.empty());
        std::vector<std::unique_ptr<EnvVar>> env;
        env.push_back(std::make_unique<EnvVar>("FX_PERF", c.fxPerf ? "1" : nullptr));
        if (c.bare)
        {
            for (const char* v : {"XDG_DOCUMENTS_DIR", "HOME", "OneDrive", "USERPROFILE", "PUBLIC"})
                env.push_back(std::make_unique<EnvVar>(v, nullptr));
            ASSERT_EQ(chdir(r.Folder(kCwd).c_str()), 0);
        }

        std::vector<std::unique_ptr<gputest::Rig>> rigs;
        for (const Instance& in : c.instances)
        {
            rigs.push_back(std::make_unique<gputest::Rig>(module, in.w, in.h));
            rigs.back()->Set("Render_Scale", in.renderScale);
        }
        std::vector<size_t> had(kPlaces);
        std::vector<Seen> seen;
        const double base = gNow + 100.0; // past any scan the module planned
        size_t next = 0;
        {
            glspy::Installed spy; // after instantiation
            glspy::Reset();
            for (double t : c.frames)
            {
                for (; next < c.events.size() && c.events[next].t <= t; ++next)
                    Apply(c.events[next], r);
                for (size_t i = 0; i < rigs.size(); ++i)
                {
                    for (int p = 0; p < kPlaces; ++p)
                        had[p] = Lines(r.Log(Place(p))).size();
                    gNow = base + t;
                    {
                        glspy::Frame inFrame;
                        rigs[i]->Frame();
                    }
                    (void)rigs[i]->At(0, 0); // the host shows the frame
                    for (int p = 0; p < kPlaces; ++p)
                    {
                        const auto lines = Lines(r.Log(Place(p)));
                        for (size_t k = had[p]; k < lines.size(); ++k)
                            seen.push_back({t, Place(p), static_cast<int>(i), lines[k]});
                    }
                }
            }
            const glspy::Record frames = glspy::Seen();
            rigs.clear(); // GL release under the spy
            const glspy::Record& all = glspy::Seen();

            std::string blocking;
            for (const auto& b : frames.blocking)
                blocking += b + "; ";
            EXPECT_TRUE(frames.blocking.empty()) << blocking;
            EXPECT_EQ(frames.timestamps, c.timestamps);
            const bool logged = c.timestamps > 0;
            EXPECT_EQ(frames.genQueries, logged ? 8 * static_cast<int>(c.instances.size()) : 0);
            EXPECT_EQ(all.deletedQueries, frames.genQueries);
            if (logged)
            {
                EXPECT_GT(frames.queryReadsReady, 0);
            }
        }

        ASSERT_EQ(seen.size(), c.writes.size());
        for (size_t k = 0; k < seen.size(); ++k)
        {
            const Write& w = c.writes[k];
            EXPECT_EQ(seen[k].t, w.t);
            EXPECT_EQ(seen[k].place, w.place);
            EXPECT_EQ(seen[k].instance, w.instance);
            CheckLine(seen[k].line, c.bare ? "Veyra PerfBare  " : "Veyra PerfLogged",
                      c.instances[w.instance], w);
        }
        for (int p = 0; p < kPlaces; ++p)
        {
            bool written = false;
            for (const Write& w : c.writes)
                written = written || w.place == p;
            bool old = false;
            for (const Event& e : c.events)
                old = old || (e.what == kOldLine && e.place == p);
            if (!written && !old)
            {
                EXPECT_FALSE(fs::is_regular_file(r.Log(Place(p)))) << p;
            }
        }
        for (const Event& e : c.events)
            if (e.what == kOldLine)
            {
                EXPECT_EQ(Lines(r.Log(e.place)).front(), "an earlier line");
            }
    }
}
} // namespace
