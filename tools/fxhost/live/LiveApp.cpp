/*
 * Runs a plug-in instance in a GLFW window, frame after frame, until a key, the window or a script
 * ends it. RunLive builds one LiveHost, calls Prepare to load the module, open the input and
 * create the window, then Run, which repeats Step. A Step takes events, script commands and keys
 * first, then settles the layout, feeds the plug-in a picture, and draws its output with the panel
 * and overlay. Window and script keys share one queue, so both take the same path. Errors that end
 * the run go through Fail and become exit code 1.
 */
#include "core/GLContext.h"
#include "core/Instance.h"
#include "core/Module.h"
#include "core/Preset.h"
#include "core/Render.h"
#include "core/Video.h"
#include "live/Display.h"
#include "live/Live.h"
#include "live/Panel.h"
#include "live/Script.h"
#include "live/Sources.h"
#include "live/StageTap.h"

#include <GL/glew.h>
// GLEW first, then GLFW without its own GL header.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

namespace fxhost
{
namespace
{
// The latest GLFW error text, which OpenWindow adds to its own messages because glfwInit and
// glfwCreateWindow only report that they failed.
std::string gGlfwError;

void OnGlfwError(int, const char* message)
{
    gGlfwError = message ? message : "";
}

// Keys as the window and scripts press them.
enum class Key
{
    Pause,
    Picture,
    Preset,
    Quit,
};

// At file scope because the GLFW callback is handed just the window. OnKey and RunScript append,
// Step empties it in order.
std::deque<Key> gKeys;

// Runs inside GLFW's event calls, so it just queues the key and leaves the work to Step. Repeats
// are dropped, otherwise holding space would flip the pause over and over.
void OnKey(GLFWwindow*, int key, int, int action, int)
{
    if (action != GLFW_PRESS) return;
    // Typing into a panel field is not a command.
    if (ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureKeyboard) return;
    switch (key)
    {
    case GLFW_KEY_SPACE:
        gKeys.push_back(Key::Pause);
        break;
    case GLFW_KEY_S:
        gKeys.push_back(Key::Picture);
        break;
    case GLFW_KEY_P:
        gKeys.push_back(Key::Preset);
        break;
    case GLFW_KEY_Q:
    case GLFW_KEY_ESCAPE:
        gKeys.push_back(Key::Quit);
        break;
    default:
        break;
    }
}

// Fits a w x h picture into an area, keeping its shape.
void Fit(int w, int h, int areaW, int areaH, int& outW, int& outH)
{
    // The smaller ratio wins, so both sides fit: 640x480 in 1280x720 has ratios 2 and 1.5 and
    // becomes 960x720. Small pictures are enlarged, and very thin ones keep at least one pixel. w
    // and h must not be zero.
    double s = std::min(static_cast<double>(areaW) / w, static_cast<double>(areaH) / h);
    outW = std::max(1, static_cast<int>(std::floor(w * s)));
    outH = std::max(1, static_cast<int>(std::floor(h * s)));
}

// Everything one live run holds, released in order: the instance and GL
// objects with the context current, then the window, the module last.
class LiveHost
{
  public:
    LiveHost(const LiveOptions& o, std::ostream& out, std::ostream& err)
        : options(o), out(out), err(err)
    {
    }
    ~LiveHost();
    bool Prepare();
    bool Run();

  private:
    // Returns false so that a caller can report and leave in one statement.
    bool Fail(const std::string& message)
    {
        err << "fxhost: error: " << message << "\n";
        return false;
    }
    bool OpenWindow();
    bool Step(bool& quit);
    bool RunScript(bool& quit);
    bool HandleKey(Key key, bool& quit);
    bool Layout();
    void DrawOverlay();
    void Note(const std::string& message);
    bool WriteWindow(const std::string& path);

    // A reference, so the caller's options must outlive the host.
    const LiveOptions& options;
    std::ostream& out;
    std::ostream& err;
    Module module;
    std::string modulePath;
    std::vector<std::string> sets;
    std::vector<Command> script;
    size_t scriptPos = 0;
    // Frames still to be processed before the next script command may run; Step counts it down.
    int scriptFrames = 0;
    // The file a "window" command asked for. It stays set until Step has drawn a complete frame
    // and written it.
    std::string windowShot;
    StageTap stageTap;
    bool tapping = false;

    std::unique_ptr<FrameSource> source;
    int inputW = 0, inputH = 0;
    // One input frame in RGBA8, reused from frame to frame.
    std::vector<uint8_t> picture;

    GLFWwindow* window = nullptr;
    // Set once both ImGui backends are up, so the destructor does not shut down what was never
    // started.
    bool imgui = false;
    Display display;
    HostFramebuffer target;
    InputTexture input;
    std::unique_ptr<Instance> instance;
    std::unique_ptr<Panel> panel;

    int renderW = 0, renderH = 0;                   // host framebuffer (plug-in output)
    int viewX = 0, viewY = 0, viewW = 0, viewH = 0; // where it shows (framebuffer pixels)
    float panelX = 0, panelW = 0, uiH = 0;          // panel rectangle (window units)
    int fbW = 0, fbH = 0;
    float pixelScale = 1;
    float overlayH = 90; // the overlay's height in the last frame

    // frame counts processed frames and drives the plug-in's clock; clipFrame counts pictures
    // taken from the source. They drift apart while paused, when the input stands still and the
    // plug-in's time goes on.
    long frame = 0, clipFrame = 0;
    bool paused = false;
    double processMs = 0, frameMs = 0, fps = 0;
    std::chrono::steady_clock::time_point lastFrame;
    std::string note;
    std::chrono::steady_clock::time_point noteUntil;
};

// Also runs after a failed Prepare, so each object is checked before it is released. Without a
// window there is no context and nothing made on it.
LiveHost::~LiveHost()
{
    if (window)
    {
        glfwMakeContextCurrent(window);
        if (instance) instance->Deinstantiate();
        instance.reset();
        input.Release();
        target.Release();
        display.Release();
        if (imgui)
        {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplGlfw_Shutdown();
            ImGui::DestroyContext();
        }
        glfwDestroyWindow(window);
        glfwTerminate();
    }
    source.reset();
    if (tapping) stageTap.Stop();
}

// Checks the module, preset, parameter names, script and input before a window opens, so a mistake
// in any of them is reported even where there is no display.
bool LiveHost::Prepare()
{
    std::string error;
    if (options.stages || std::getenv("FX_PASS_TIMES"))
    {
        // Read once when the module loads.
        setenv("FX_PASS_TIMES", "1", 0);
        // If the tap cannot start, the run goes on without the stage line in the overlay.
        tapping = stageTap.Start();
    }
    modulePath = options.module.empty() ? FXHOST_DEFAULT_MODULE : options.module;
    if (!module.Load(modulePath, error)) return Fail(error);
    if (!options.preset.empty() && !ReadPreset(options.preset, module, sets, error))
        return Fail(error);
    // Command-line values are placed behind the preset's in the list that ApplySets receives.
    sets.insert(sets.end(), options.sets.begin(), options.sets.end());
    if (!CheckParameterNames(module, sets, error)) return Fail(error);
    if (!options.script.empty() && !ReadScript(options.script, script, error)) return Fail(error);

    inputW = options.width;
    inputH = options.height;
    const bool camera = !options.input.empty() && IsCameraPath(options.input);
    // A size counts only when both sides are positive; otherwise both are replaced, by 1280x720
    // for the scene or a camera and by the probed size for a file.
    if (inputW <= 0 || inputH <= 0)
    {
        inputW = 1280;
        inputH = 720;
        if (!options.input.empty() && !camera &&
            !ProbeVideoSize(options.input, inputW, inputH, error))
            return Fail(error);
    }
    if (options.input.empty())
        source = std::make_unique<SceneSource>(inputW, inputH, SceneAlpha::Opaque);
    else if (camera)
    {
        auto cam = std::make_unique<CameraSource>();
        if (!cam->Open(options.input, inputW, inputH, error)) return Fail(error);
        source = std::move(cam);
    }
    else
    {
        auto file = std::make_unique<LoopingFileSource>();
        if (!file->Open(options.input, inputW, inputH, options.fps, error)) return Fail(error);
        source = std::move(file);
    }
    // The cast comes first so that the product is computed in size_t and cannot overflow int.
    picture.assign(static_cast<size_t>(inputW) * inputH * 4, 0);
    return OpenWindow();
}

// The order is fixed by what each step needs: a context before GLEW, GLEW before any GL object,
// the layout's size before Instantiate, and the instance before the panel. Failures once the
// window exists leave the cleanup to the destructor.
bool LiveHost::OpenWindow()
{
    glfwSetErrorCallback(OnGlfwError);
    if (!glfwInit())
        return Fail("no display to open a window on (" + gGlfwError +
                    "); run fxhost live on a desktop, or under xvfb-run");
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    // The picture at its own size when it fits, beside a panel.
    int w = 0, h = 0;
    // Fit also enlarges, so the test below puts small pictures back: 640x360 first becomes
    // 1280x720, then returns to 640x360.
    Fit(inputW, inputH, 1280, 720, w, h);
    if (inputW <= w && inputH <= h)
    {
        w = inputW;
        h = inputH;
    }
    // Tall enough for the whole panel where the screen allows.
    int winH = std::max(h, 1000);
    int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor())
        glfwGetMonitorWorkarea(monitor, &areaX, &areaY, &areaW, &areaH);
    // With h = 720 and a work area 1040 high, this gives max(980, 720) = 980. At 700 high it gives
    // max(640, 700) = 700, so the picture's height takes priority over the margin. With no known
    // work area the height stays as it was.
    if (areaH > 0) winH = std::max(std::min(winH, areaH - 60), std::min(h, areaH));
    const std::string title = "fxhost live - " + module.Info().name;
    // The extra 420 is the widest panel Layout allows, which leaves w for the picture.
    window = glfwCreateWindow(w + 420, winH, title.c_str(), nullptr, nullptr);
    if (!window)
    {
        // The destructor calls glfwTerminate only when there is a window, so it has to happen
        // here.
        glfwTerminate();
        return Fail("cannot open a window with an OpenGL 4.1 core context (" + gGlfwError + ")");
    }
    glfwMakeContextCurrent(window);
    // Swapping does not wait for the display; Run does the pacing, and scripts go unpaced.
    glfwSwapInterval(0);
    // Lets GLEW load entry points in a core context, where its older extension query fails.
    glewExperimental = GL_TRUE;
    GLenum g = glewInit();
    // Result 4 is accepted as well, provided a function the host needs was really loaded.
    if (!((g == GLEW_OK || g == 4) && glGenFramebuffers)) return Fail("glewInit failed");
    // glewInit can leave an error behind in a core context; drained here, it cannot be blamed on
    // later calls.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    // Our key handler first; the panel's backend chains to it.
    glfwSetKeyCallback(window, OnKey);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from reading or writing a settings file in the working directory.
    io.IniFilename = nullptr;
    // Pairs of first and last character, ended by 0. It is static because ImGui keeps the pointer
    // and reads it when the font atlas is built, after AddFontFromFileTTF has returned. If the
    // font file is absent, ImGui falls back to its built-in font.
    static const ImWchar ranges[] = {0x0020, 0x017F, 0x2000, 0x206F, 0x2190, 0x21FF, 0};
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    struct stat st;
    if (stat(font, &st) == 0) io.Fonts->AddFontFromFileTTF(font, 15.0f, nullptr, ranges);
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 0;
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 410");
    imgui = true;
    if (!display.Create()) return Fail("cannot build the window's display program");
    if (!input.Create(inputW, inputH, HardwareSizeFor(inputW, options.pad),
                      HardwareSizeFor(inputH, options.pad)))
        return Fail("cannot create the input texture");
    if (!Layout()) return Fail("cannot create the output framebuffer");

    std::string error;
    instance = std::make_unique<Instance>(module);
    instance->checkState = options.checkState;
    if (!instance->Instantiate(renderW, renderH, error))
    {
        // Dropped at once so that the destructor does not deinstantiate something that never came
        // up.
        instance.reset();
        return Fail(error + " at " + std::to_string(renderW) + "x" + std::to_string(renderH));
    }
    if (!instance->stateError.empty()) return Fail("GL state after " + instance->stateError);
    if (!ApplySets(*instance, sets, error)) return Fail(error);
    // Made after ApplySets, so the panel's first Refresh meets an instance that has its starting
    // values.
    panel = std::make_unique<Panel>(module, *instance);
    panel->Refresh();
    return true;
}

// Places the output and the panel in the window and sizes the host
// framebuffer: the fixed --size, or the view at the picture's shape.
bool LiveHost::Layout()
{
    int ww = 0, wh = 0;
    glfwGetWindowSize(window, &ww, &wh);
    glfwGetFramebufferSize(window, &fbW, &fbH);
    if (ww <= 0 || wh <= 0 || fbW <= 0 || fbH <= 0) return true; // minimised
    // Framebuffer pixels per window unit, 2 on a display with doubled pixels. The panel is placed
    // in window units, the view in framebuffer pixels.
    pixelScale = static_cast<float>(fbW) / ww;
    panelW = std::min(420.0f, ww * 0.5f);
    panelX = ww - panelW;
    uiH = static_cast<float>(wh);
    const int areaW = std::max(1, static_cast<int>((ww - panelW) * pixelScale));
    const int areaH = fbH;
    int w = options.width, h = options.height;
    // Two fits: the first picks the render size when none is fixed, the second the size on screen.
    // A fixed 2560x1440 in a 1280x1000 area still renders at 2560x1440 but shows at 1280x720, with
    // viewY = (1000 - 720) / 2 = 140.
    if (w <= 0 || h <= 0) Fit(inputW, inputH, areaW, areaH, w, h);
    Fit(w, h, areaW, areaH, viewW, viewH);
    viewX = (areaW - viewW) / 2;
    viewY = (areaH - viewH) / 2;
    // Step calls this each frame, so the framebuffer is rebuilt only when the size really changed.
    if (w == renderW && h == renderH && target.fbo) return true;
    // Stored before Create, so that Step's error message names the size that failed.
    renderW = w;
    renderH = h;
    if (!target.Create(renderW, renderH)) return false;
    // During OpenWindow there is no instance yet; it gets this size from Instantiate instead.
    if (instance && instance->Alive()) instance->Resize(renderW, renderH);
    return true;
}

// Prints the message and shows it in the overlay for four seconds; a newer one replaces it.
void LiveHost::Note(const std::string& message)
{
    out << message << "\n" << std::flush;
    note = message;
    noteUntil = std::chrono::steady_clock::now() + std::chrono::seconds(4);
}

// A picture or preset that cannot be written is only noted, and the run goes on.
bool LiveHost::HandleKey(Key key, bool& quit)
{
    std::string error;
    switch (key)
    {
    case Key::Pause:
        paused = !paused;
        return true;
    case Key::Quit:
        quit = true;
        return true;
    case Key::Picture:
    {
        const std::string path = NextFreeName(DefaultOutputStem(modulePath), ".png");
        // Reads the plug-in's own output at render size, without checkerboard, panel or overlay.
        // Step handles keys before it processes, so this is the frame last shown.
        std::vector<uint8_t> px = target.Read();
        if (!MakeParentDirs(path, error) || !WritePng(path, px.data(), renderW, renderH))
        {
            Note("cannot write " + path + (error.empty() ? "" : ": " + error));
            return true;
        }
        Note("wrote " + path + " (" + std::to_string(renderW) + "x" + std::to_string(renderH) +
             ")");
        return true;
    }
    case Key::Preset:
    {
        const std::string path = NextFreeName(DefaultOutputStem(modulePath), ".preset");
        if (!WriteTextFile(path, FormatPreset(module, *instance), error))
            Note(error);
        else
            Note("wrote preset " + path);
        return true;
    }
    }
    return true;
}

// Runs commands until "frames" sets a wait or the script ends. After "frames 3" three Steps
// process a frame, and the fourth finds the count at 0 and goes on. Keys queued here are handled
// later in the same Step.
bool LiveHost::RunScript(bool& quit)
{
    while (scriptFrames == 0 && scriptPos < script.size())
    {
        const Command& c = script[scriptPos++];
        const std::string where =
            "script " + options.script + " line " + std::to_string(c.line) + ": ";
        std::string error;
        // Negative numbers and text that is no number become 0, which means no wait.
        if (c.verb == "frames")
            scriptFrames = std::max(0, std::atoi(c.arg.c_str()));
        else if (c.verb == "set")
        {
            if (!panel->EditFromString(c.arg, c.rest, error)) return Fail(where + error);
        }
        else if (c.verb == "reset")
        {
            int i = module.Find(c.arg);
            if (i < 0) return Fail(where + "unknown parameter \"" + c.arg + "\"");
            panel->Reset(static_cast<unsigned>(i));
        }
        else if (c.verb == "key")
        {
            std::string k = c.arg;
            for (char& ch : k)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (k == "space")
                gKeys.push_back(Key::Pause);
            else if (k == "s")
                gKeys.push_back(Key::Picture);
            else if (k == "p")
                gKeys.push_back(Key::Preset);
            else if (k == "q")
                gKeys.push_back(Key::Quit);
            else
                return Fail(where + "unknown key \"" + c.arg + "\"");
        }
        else if (c.verb == "panel")
        {
            std::ostringstream rows;
            for (const Panel::Row& r : panel->Drawn())
                rows << r.index << "\t" << r.name << "\t" << r.displayName << "\t" << r.widget
                     << "\t" << r.group << "\n";
            if (!WriteTextFile(c.arg, rows.str(), error)) return Fail(where + error);
        }
        else if (c.verb == "window")
            windowShot = c.arg;
        else if (c.verb == "resize")
        {
            int w = 0, h = 0;
            if (!ParseSize(c.arg, w, h)) return Fail(where + "expected resize WxH");
            // Just a request: Layout asks GLFW for the size it really got, since a window manager
            // may refuse or delay it.
            glfwSetWindowSize(window, w, h);
        }
    }
    // A pending window picture holds the end back: if "window" is the last command, this Step
    // draws and writes the file and the next one quits. A run with no commands does not end here.
    if (!script.empty() && scriptFrames == 0 && scriptPos >= script.size() && windowShot.empty())
        quit = true;
    return true;
}

// Must run after drawing and before the swap, because the back buffer's content is undefined
// afterwards. Framebuffer 0 has to be bound, as Step leaves it. Unlike the picture key, a failed
// write here ends the run.
bool LiveHost::WriteWindow(const std::string& path)
{
    std::vector<uint8_t> px(static_cast<size_t>(fbW) * fbH * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, fbW, fbH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::string error;
    if (!MakeParentDirs(path, error) || !WritePng(path, px.data(), fbW, fbH))
        return Fail("cannot write " + path);
    Note("wrote " + path + " (the window, " + std::to_string(fbW) + "x" + std::to_string(fbH) +
         ")");
    return true;
}

void LiveHost::DrawOverlay()
{
    // Below the picture when there is room, so it hides nothing; else on it.
    const float left = viewX / pixelScale + 8;
    // The view counts pixels from the bottom, ImGui units from the top. With fbH 1000, viewY 140,
    // viewH 720 and scale 1, below is 868; an overlay of 90 needs 966 of 1000 and fits. Otherwise
    // it starts at 148, just inside the picture's top.
    const float below = (fbH - viewY) / pixelScale + 8;
    if (below + overlayH + 8 <= uiH)
        ImGui::SetNextWindowPos(ImVec2(left, below));
    else
        ImGui::SetNextWindowPos(ImVec2(left, (fbH - viewY - viewH) / pixelScale + 8));
    ImGui::SetNextWindowBgAlpha(0.55f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                   ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    ImGui::Begin("overlay", nullptr, flags);
    ImGui::Text("frame %.1f ms   %.1f fps   plug-in %.1f ms", frameMs, fps, processMs);
    ImGui::Text("output %dx%d   render %dx%d   input %dx%d", static_cast<int>(viewW),
                static_cast<int>(viewH), renderW, renderH, inputW, inputH);
    if (tapping)
    {
        std::string stages = stageTap.Latest();
        ImGui::TextUnformatted(stages.empty() ? "stages (GPU ms): waiting for the first report"
                                              : ("stages (GPU ms): " + stages).c_str());
    }
    if (paused) ImGui::TextColored(ImVec4(1, 0.8f, 0.3f, 1), "paused (space plays)");
    if (!note.empty() && std::chrono::steady_clock::now() < noteUntil)
        ImGui::TextUnformatted(note.c_str());
    // The automatic height is known only once the text is laid out, so the next frame's placement
    // uses it.
    overlayH = ImGui::GetWindowHeight();
    ImGui::End();
}

// One pass of the loop. False means an error already reported; quit set to true is a normal end.
bool LiveHost::Step(bool& quit)
{
    glfwPollEvents();
    if (glfwWindowShouldClose(window)) quit = true;
    if (!RunScript(quit)) return false;
    // Emptied before quit is looked at, so a script whose last command is "key s" still saves its
    // picture.
    while (!gKeys.empty())
    {
        Key k = gKeys.front();
        gKeys.pop_front();
        HandleKey(k, quit);
    }
    if (quit) return true;
    if (!Layout())
        return Fail("cannot create a " + std::to_string(renderW) + "x" + std::to_string(renderH) +
                    " framebuffer");
    if (fbW <= 0 || fbH <= 0)
    {
        // With no area to draw on, waits briefly instead of spinning. No frame is processed, so a
        // script's frame count stands still too.
        glfwWaitEventsTimeout(0.1);
        return true;
    }

    std::string error;
    if (!panel->SendPending(error)) return Fail(error);
    // The first picture is fetched even when paused, so the plug-in has an input. After that a
    // pause leaves the last upload in the texture.
    if (!paused || clipFrame == 0)
    {
        // The time follows the count of pictures, not the wall clock: at 30 fps picture 45 is
        // asked for at 1.5 seconds, however slowly frames render.
        if (!source->Next(clipFrame / options.fps, picture.data(), error)) return Fail(error);
        input.Upload(picture.data());
        ++clipFrame;
    }
    AdvanceClock(*instance, static_cast<int>(frame), options.fps);
    auto t0 = std::chrono::steady_clock::now();
    if (instance->Process(target, &input) != ffgl::FF_SUCCESS)
        return Fail("frame " + std::to_string(frame) +
                    " failed: the plug-in returned fail from process OpenGL");
    // Measures how long the call took on the CPU; the GPU may still be working on its commands.
    processMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!instance->stateError.empty())
        return Fail("GL state after frame " + std::to_string(frame) + ", " + instance->stateError);
    panel->PollEvents();
    ++frame;
    if (scriptFrames > 0) --scriptFrames;

    // The plug-in rendered into the host framebuffer; from here on drawing goes to the window.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fbW, fbH);
    glClearColor(0.08f, 0.08f, 0.09f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Puts the clear colour back to GL's default before the plug-in runs again.
    glClearColor(0, 0, 0, 0);
    display.Draw(target.texture, viewX, viewY, viewW, viewH, fbW, fbH);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    panel->Draw(panelX, 0, panelW, uiH);
    DrawOverlay();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Here the back buffer holds the output, panel and overlay together.
    if (!windowShot.empty())
    {
        if (!WriteWindow(windowShot)) return false;
        windowShot.clear();
    }
    glfwSwapBuffers(window);

    auto now = std::chrono::steady_clock::now();
    // The first frame has no predecessor to measure from. Later times run from swap to swap and
    // include Run's waiting.
    if (frame > 1)
    {
        frameMs = std::chrono::duration<double, std::milli>(now - lastFrame).count();
        // Smoothed so the figure stays readable: at 30 fps a single 50 ms frame gives 30 * 0.9 +
        // 0.1 * 20 = 29.
        fps = fps == 0 ? 1000.0 / frameMs : fps * 0.9 + 0.1 * 1000.0 / std::max(frameMs, 0.01);
    }
    lastFrame = now;
    return true;
}

// Repeats Step until it fails or asks to quit, holding unscripted runs to the requested rate.
bool LiveHost::Run()
{
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration<double>(1.0 / options.fps);
    auto next = clock::now();
    bool quit = false;
    while (!quit)
    {
        if (!Step(quit)) return false;
        if (!script.empty()) continue; // scripts run as fast as frames render
        // Play at the frame rate; events still wake the window.
        next += std::chrono::duration_cast<clock::duration>(period);
        auto now = clock::now();
        // Deadlines are counted from the previous one, so a frame 10 ms late shortens the next
        // wait by 10 ms. More than 250 ms behind, the schedule starts afresh, which avoids a burst
        // of frames to catch up.
        if (next < now - std::chrono::milliseconds(250)) next = now;
        while (!quit && now < next)
        {
            // Returns early on any event, so the loop waits again for the remainder. Keys pressed
            // meanwhile stay queued for the next Step.
            glfwWaitEventsTimeout(std::chrono::duration<double>(next - now).count());
            now = clock::now();
        }
    }
    // Done here as well as in the destructor because only here can a failure still change the exit
    // code.
    if (!instance->Deinstantiate()) return Fail("the plug-in failed to deinstantiate");
    if (!instance->stateError.empty()) return Fail("GL state after " + instance->stateError);
    return true;
}
} // namespace

int RunLive(const LiveOptions& options, std::ostream& out, std::ostream& err)
{
    // As in render: modules built on our framework follow host time, so a
    // picture taken here matches `fxhost render` for the same frame.
    setenv("FX_DEMO_CLOCK", "1", 0);
    // The queue outlives a run, so keys left from an earlier one are dropped.
    gKeys.clear();
    LiveHost host(options, out, err);
    if (!host.Prepare()) return 1;
    return host.Run() ? 0 : 1;
}
} // namespace fxhost
