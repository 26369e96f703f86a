// fxhost live in a real window (run under xvfb-run by scripts/test.d/window):
// the panel, a change made the way the panel makes it, the picture key, the
// preset round trip, the errors a user meets first, and the GL context
// identity a window's GLX context gets from the platform layer.
#include "ImageDiff.h"
#include "ProgramRun.h"
#include "core/Module.h"
#include "platform/Platform.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using testkit::ProgramRun;

// Default-constructible, so a fixture can hold one as a plain member and a test can declare one
// without arguments.
struct TempDir : testkit::TempDir
{
    TempDir() : testkit::TempDir("fxhost-live") {}
};

// A file that cannot be opened reads as empty text, so missing output shows up as a failed
// comparison in the calling test.
std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // program started next reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// Runs fxhost in `dir` (pictures and presets land in dir/out/).
ProgramRun Fxhost(const TempDir& dir, std::vector<std::string> args,
                  const std::vector<std::string>& env = {})
{
    args.insert(args.begin(), FXHOST_BIN);
    // `dir.path` becomes `$0` and the rest `"$@"`, so the shell never parses the arguments again:
    // `Top_Bar=SAY "HI" | C:\DIR` arrives as one argument with its quotes and pipe. `exec` makes
    // the exit code fxhost's own, and a failed `cd` ends the run before fxhost starts.
    std::vector<std::string> sh = {"sh", "-c", "cd \"$0\" && exec \"$@\"", dir.path};
    sh.insert(sh.end(), args.begin(), args.end());
    return testkit::Run(sh, env);
}

// A scripted live run at a small fixed size.
ProgramRun Live(const TempDir& dir, const std::string& script, std::vector<std::string> extra = {})
{
    // Each run overwrites the script, but out/ stays, so a second run in the same directory writes
    // picture 0002 beside 0001.
    WriteText(dir / "script.txt", script);
    std::vector<std::string> args = {"live",          "--size",   "320x180",
                                     "--check-state", "--script", dir / "script.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Fxhost(dir, args);
}

std::vector<unsigned char> Pixels(const std::string& path)
{
    int w = 0, h = 0;
    return gputest::ReadPngAsStored(path, w, h);
}

// GoogleTest builds a new fixture object for each test, so the runs inside one test share `dir`
// and its numbered output.
class LiveWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* display = getenv("DISPLAY");
        // An empty DISPLAY counts as none. Skipping in SetUp also keeps the test body from
        // running.
        if (!display || !*display)
            GTEST_SKIP() << "no X display (scripts/test.d/window runs these)";
    }
    TempDir dir;
};
} // namespace

TEST_F(LiveWindow, PanelListsEveryParameterInHostOrder)
{
    ProgramRun r = Live(dir, "frames 2\npanel panel.tsv\n");
    ASSERT_EQ(r.rc, 0) << r.err;
    // The expected rows come from loading the module here as well, so names, order and groups are
    // compared with the module's own parameter list.
    fxhost::Module module;
    std::string error;
    ASSERT_TRUE(module.Load(FXHOST_DEFAULT_MODULE, error)) << error;
    std::istringstream rows(ReadText(dir / "panel.tsv"));
    std::string line;
    size_t n = 0;
    for (const fxhost::ParamInfo& p : module.Params())
    {
        // Hidden parameters have no panel row, so they must not use up a line of the file.
        if (!p.visible) continue;
        ASSERT_TRUE(std::getline(rows, line)) << "the panel stops before " << p.name;
        std::string display = p.name;
        std::replace(display.begin(), display.end(), '_', ' ');
        // The type is tested before the elements: a type 100 parameter is "text" even if it has
        // elements, and "slider" is what remains.
        const char* widget = p.type == 100         ? "text"
                             : p.type == 14        ? "file"
                             : !p.elements.empty() ? "combo"
                                                   : "slider";
        // Five tab-separated columns. `Top_Bar`, for example, has its raw name in the second and
        // "Top Bar" in the third.
        std::string want = std::to_string(p.index) + "\t" + p.name + "\t" + display + "\t" +
                           widget + "\t" + p.group;
        EXPECT_EQ(line, want);
        ++n;
    }
    // Showing, hiding, adding or removing a parameter in the module changes this number.
    EXPECT_EQ(n, 35u);
    EXPECT_FALSE(std::getline(rows, line)) << "extra row " << line;
}

TEST_F(LiveWindow, LabelsChangedThroughThePanelChangesThePicture)
{
    // Same frames, same clock; only the change of Labels before the last one.
    ProgramRun a = Live(dir, "frames 4\nkey s\n");
    ASSERT_EQ(a.rc, 0) << a.err;
    // 3 + 1 frames match the 4 of the first run, so both pictures show the same frame. Pictures
    // and presets are numbered separately: this run's picture is 0002, its preset 0001.
    ProgramRun b = Live(dir, "frames 3\nset Labels 0\nframes 1\nkey s\nkey p\n");
    ASSERT_EQ(b.rc, 0) << b.err;
    std::vector<unsigned char> with = Pixels(dir / "out/heatsweep-0001.png");
    std::vector<unsigned char> without = Pixels(dir / "out/heatsweep-0002.png");
    ASSERT_FALSE(with.empty());
    ASSERT_EQ(with.size(), without.size());
    size_t changed = 0;
    // Four bytes per pixel. A pixel counts once however many of its colour bytes differ, and the
    // fourth byte is ignored.
    for (size_t i = 0; i < with.size(); i += 4)
        changed +=
            with[i] != without[i] || with[i + 1] != without[i + 1] || with[i + 2] != without[i + 2];
    EXPECT_GT(changed, 200u) << "Labels off should remove frames, tags and captions";
    // The plug-in holds the value the panel sent.
    EXPECT_NE(ReadText(dir / "out/heatsweep-0001.preset").find("\nLabels = 0\n"),
              std::string::npos);
}

TEST_F(LiveWindow, PictureKeyWritesWhatRenderWrites)
{
    ProgramRun live =
        Live(dir, "frames 6\nkey s\n", {"--set", "Heat=0.8", "--set", "Scope=Person"});
    ASSERT_EQ(live.rc, 0) << live.err;
    EXPECT_NE(live.out.find("wrote out/heatsweep-0001.png"), std::string::npos) << live.out;
    ProgramRun render =
        Fxhost(dir, {"render", "--size", "320x180", "--frames", "6", "--set", "Heat=0.8", "--set",
                     "Scope=Person", "--out", "render.png", "--no-progress"});
    ASSERT_EQ(render.rc, 0) << render.err;
    std::vector<unsigned char> a = Pixels(dir / "out/heatsweep-0001.png");
    std::vector<unsigned char> b = Pixels(dir / "render.png");
    // Checked first because two empty vectors would also compare equal below.
    ASSERT_EQ(a.size(), 320u * 180u * 4u);
    EXPECT_TRUE(a == b) << "the live picture differs from fxhost render's frame";
}

TEST_F(LiveWindow, PresetRoundTrip)
{
    // Values of each kind, written by P, read by live and by render.
    ProgramRun first = Live(dir, "set Threshold 0.25\n"
                                 "set Scope Person\n"
                                 "set Top_Bar SAY \"HI\" | C:\\DIR | \xC2\xB0\x43\n"
                                 "frames 1\n"
                                 "key p\n");
    ASSERT_EQ(first.rc, 0) << first.err;
    const std::string preset = ReadText(dir / "out/heatsweep-0001.preset");
    EXPECT_NE(preset.find("\nThreshold = 0.25\n"), std::string::npos) << preset;
    EXPECT_NE(preset.find("\nScope = \"Person\"\n"), std::string::npos) << preset;
    // Texts are stored in quotes with `"` and `\` escaped by a backslash, while the UTF-8 bytes
    // stay as they are.
    EXPECT_NE(preset.find("\nTop_Bar = \"SAY \\\"HI\\\" | C:\\\\DIR | \xC2\xB0\x43\"\n"),
              std::string::npos)
        << preset;

    ProgramRun second =
        Live(dir, "frames 1\nkey p\n", {"--preset", dir / "out/heatsweep-0001.preset"});
    ASSERT_EQ(second.rc, 0) << second.err;
    // Loading and saving again must give the same bytes, covering every parameter in the file and
    // not just the three set above.
    EXPECT_EQ(ReadText(dir / "out/heatsweep-0002.preset"), preset);

    ProgramRun fromPreset =
        Fxhost(dir, {"render", "--size", "160x90", "--frames", "2", "--preset",
                     dir / "out/heatsweep-0001.preset", "--out", "a.png", "--no-progress"});
    ASSERT_EQ(fromPreset.rc, 0) << fromPreset.err;
    // The same three values given directly, so equal pictures show that render applies the preset
    // as it applies `--set`.
    ProgramRun fromSets = Fxhost(dir, {"render", "--size", "160x90", "--frames", "2", "--set",
                                       "Threshold=0.25", "--set", "Scope=Person", "--set",
                                       "Top_Bar=SAY \"HI\" | C:\\DIR | \xC2\xB0\x43", "--out",
                                       "b.png", "--no-progress"});
    ASSERT_EQ(fromSets.rc, 0) << fromSets.err;
    EXPECT_TRUE(Pixels(dir / "a.png") == Pixels(dir / "b.png"));
}

// Errors come before any window opens, so these run with or without a display.
TEST(LiveErrors, SayWhatIsWrong)
{
    struct Case
    {
        std::vector<std::string> args, env;
        std::string message;
    };
    // The last case blanks both display variables, so it meets its error even on a machine with a
    // display.
    const std::vector<Case> cases = {
        {{"live", "--input", "/dev/video97"},
         {},
         "fxhost: error: camera /dev/video97 does not exist"},
        {{"live", "/no/such/module.so"},
         {},
         "fxhost: error: cannot load module /no/such/module.so"},
        {{"live", "--size", "64x64"},
         {"DISPLAY=", "WAYLAND_DISPLAY="},
         "fxhost: error: no display to open a window on"},
    };
    TempDir dir;
    for (const Case& c : cases)
    {
        ProgramRun r = Fxhost(dir, c.args, c.env);
        EXPECT_EQ(r.rc, 1) << c.args.back();
        // Position 0 means stderr starts with the message; more detail may follow on that line.
        EXPECT_EQ(r.err.find(c.message), 0u) << r.err;
        // The first line break must be the last character, which allows exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

TEST_F(LiveWindow, EachWindowContextHasItsOwnIdentity)
{
    // Shared GL resources are keyed by this identity; a window's GLX context
    // must not look like "no context", nor two windows like one.
    ASSERT_TRUE(glfwInit());
    // Hints apply to windows created after them, and glfwInit resets them, so they belong between
    // the two.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // The last argument is the window to share with; null gives each window a separate context.
    GLFWwindow* a = glfwCreateWindow(64, 64, "a", nullptr, nullptr);
    GLFWwindow* b = glfwCreateWindow(64, 64, "b", nullptr, nullptr);
    ASSERT_TRUE(a && b);
    glfwMakeContextCurrent(a);
    void* ia = fxplat::CurrentGLContext();
    glfwMakeContextCurrent(b);
    void* ib = fxplat::CurrentGLContext();
    glfwMakeContextCurrent(a);
    // Going back to the first window must give the same value again, otherwise resources stored
    // under it would not be found.
    EXPECT_EQ(fxplat::CurrentGLContext(), ia);
    glfwMakeContextCurrent(nullptr);
    EXPECT_EQ(fxplat::CurrentGLContext(), nullptr);
    EXPECT_NE(ia, nullptr);
    EXPECT_NE(ib, nullptr);
    // Compared while both windows still exist, so neither value can be a reused address of a
    // destroyed context.
    EXPECT_NE(ia, ib);
    glfwDestroyWindow(a);
    glfwDestroyWindow(b);
    glfwTerminate();
}
