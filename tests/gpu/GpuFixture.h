#pragma once
// Shared pieces of the GPU tier: one headless GL context for the whole test
// binary, the built module loaded through its entry point, and helpers to run
// frames and read pixels back.
#include "core/GLContext.h"
#include "core/Instance.h"
#include "core/Module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gputest
{
// The process's GL context (created on first use; the test fails when none).
fxhost::GLContext& Context();
// The built HeatSweep module, loaded once.
fxhost::Module& HeatSweep();
fxhost::Module& PassThrough();
// A test module built from tests/modules/<name>.cpp, loaded once.
fxhost::Module& TestModule(const std::string& name);

// The modules' background loads (logo pictures, installed fonts) wait while
// the file LoadGatePath() exists (the module is told its name before the first
// load). A LoadGate holds them back from construction until Open() or its end.
const std::string& LoadGatePath();
struct LoadGate
{
    LoadGate();
    ~LoadGate() { Open(); }
    void Open();
};

struct Rgba
{
    uint8_t r, g, b, a;
};

// A host of one instance at w x h with a state check after every call. The
// input texture is as large as the picture unless `hwPadX` / `hwPadY` texels
// of padding are asked for (hwPadY < 0: the same as hwPadX).
struct Rig
{
    Rig(fxhost::Module& m, int w, int h, int hwPadX = 0, int hwPadY = -1);
    ~Rig();
    // Fills the input (premultiplied, bottom-up rows) with `fn(x, y)`.
    template <typename F> void Fill(F fn)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                Rgba c = fn(x, y);
                uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        input.Upload(pixels.data());
    }
    // Sets the time to frame * dt, processes, and expects success. With
    // `settle` on (the default) the module's background loads are finished
    // first, so a logo or font set before the frame shows in it.
    FFResult Frame();
    bool settle = true;
    Rgba At(int x, int y); // reads the output (blocking read-back, host side)
    std::vector<uint8_t> ReadAll() { return out.Read(); }
    void Set(const std::string& name, float v);
    void SetText(const std::string& name, const std::string& t);

    fxhost::Module& module;
    int w, h;
    double t = 0, dt = 1.0 / 60.0;
    std::vector<uint8_t> pixels;
    fxhost::HostFramebuffer out;
    fxhost::InputTexture input;
    std::unique_ptr<fxhost::Instance> inst;
    std::vector<uint8_t> cache;
    bool cacheValid = false;
};
} // namespace gputest
