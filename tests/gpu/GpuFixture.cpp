/*
 * Builds the process-wide GL context and modules on first request, then runs single frames for a
 * test. Context and modules live in function-local statics, and each loader brings up the context
 * before it loads, so the environment variables are set before the module starts. A Rig feeds its
 * input texture through one instance into its own framebuffer, and At reads pixels from a cached
 * copy that the next Frame drops.
 */
#include "GpuFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <map>
#include <unistd.h>

namespace gputest
{
const std::string& LoadGatePath()
{
    // The process id keeps test binaries running side by side from holding back each other's
    // loads.
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("fx-load-gate-" + std::to_string(getpid())))
            .string();
    return path;
}

LoadGate::LoadGate()
{
    // Only the file's existence matters, so it is created empty and closed at once.
    std::FILE* f = std::fopen(LoadGatePath().c_str(), "wb");
    EXPECT_TRUE(f) << "cannot close the load gate";
    if (f) std::fclose(f);
}

void LoadGate::Open()
{
    // The result is ignored, so the destructor may call this again after an explicit Open.
    std::remove(LoadGatePath().c_str());
}

fxhost::GLContext& Context()
{
    static fxhost::GLContext ctx;
    static bool tried = false;
    if (!tried)
    {
        // Set before the attempt: a failure is reported once, and later calls return the same
        // context without retrying.
        tried = true;
        // The last argument 0 keeps a value already set outside, while the 1 below replaces it.
        setenv("FX_DEMO_CLOCK", "1", 0);
        setenv("FX_LOAD_GATE", LoadGatePath().c_str(), 1);
        std::string err;
        if (!ctx.Create(err)) ADD_FAILURE() << "no GL context: " << err;
    }
    return ctx;
}

static fxhost::Module& LoadOnce(fxhost::Module& m, const char* path, bool& tried)
{
    if (!tried)
    {
        tried = true;
        Context();
        std::string err;
        if (!m.Load(path, err)) ADD_FAILURE() << err;
    }
    return m;
}

fxhost::Module& HeatSweep()
{
    static fxhost::Module m;
    static bool tried = false;
    return LoadOnce(m, FXHOST_DEFAULT_MODULE, tried);
}

fxhost::Module& PassThrough()
{
    static fxhost::Module m;
    static bool tried = false;
    return LoadOnce(m, FXHOST_PASSTHROUGH_MODULE, tried);
}

fxhost::Module& TestModule(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<fxhost::Module>> loaded;
    // A map reference stays valid when other names are added, and a failed load keeps its slot
    // filled, so it isn't repeated.
    auto& slot = loaded[name];
    if (!slot)
    {
        slot = std::make_unique<fxhost::Module>();
        Context();
        std::string err;
        std::string path = std::string(FX_TEST_MODULE_DIR) + "/Veyra_Test" + name + ".so";
        if (!slot->Load(path, err)) ADD_FAILURE() << err;
    }
    return *slot;
}

Rig::Rig(fxhost::Module& m, int width, int height, int hwPadX, int hwPadY)
    : module(m), w(width), h(height)
{
    Context();
    pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    out.Create(w, h);
    input.Create(w, h, w + hwPadX, h + (hwPadY < 0 ? hwPadX : hwPadY));
    inst = std::make_unique<fxhost::Instance>(m);
    inst->checkState = true;
    std::string err;
    EXPECT_TRUE(inst->Instantiate(w, h, err)) << err;
}

Rig::~Rig()
{
    // Runs before stateError is read, so an error recorded during this last call still fails the
    // test.
    if (inst && inst->Alive()) inst->Deinstantiate();
    EXPECT_EQ(inst ? inst->stateError : std::string(), "");
    inst.reset();
    out.Release();
    input.Release();
}

FFResult Rig::Frame()
{
    // The time is passed before it advances, so the first frame runs at 0 and the third at 2 * dt.
    inst->SetTime(t);
    t += dt;
    cacheValid = false;
    if (settle) EXPECT_TRUE(module.SettleLoads());
    FFResult r = inst->Process(out, &input);
    EXPECT_EQ(r, ffgl::FF_SUCCESS);
    EXPECT_EQ(inst->stateError, "");
    return r;
}

Rgba Rig::At(int x, int y)
{
    if (!cacheValid)
    {
        cache = out.Read();
        cacheValid = true;
    }
    const uint8_t* p = &cache[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Rig::Set(const std::string& name, float v)
{
    std::string err;
    EXPECT_TRUE(inst->Set(name, v, err)) << err;
}

void Rig::SetText(const std::string& name, const std::string& text)
{
    std::string err;
    EXPECT_TRUE(inst->SetText(name, text, err)) << err;
}
} // namespace gputest
