// No frame ever waits for the GPU: frames run with a spy on every GL call
// that can block the CPU (glFinish, glReadPixels into client memory,
// glClientWaitSync with a timeout, glGetBufferSubData, mapping a read-back
// buffer before its fence signalled, query results not yet reported
// available, texture image reads).
// The host's own read-back of the output, between frames, is not counted.
#include "GlSpy.h"
#include "Probe.h"

#include <memory>

using gputest::Rgba;
using gputest::Rig;

namespace
{
std::string Listed(const std::vector<std::string>& calls)
{
    std::string s;
    for (const auto& c : calls)
        s += c + "; ";
    return s;
}

void RunFrames(Rig& rig, int n, int& x0)
{
    for (int f = 0; f < n; ++f)
    {
        x0 = (x0 + 3) % (rig.w - 16);
        rig.Fill(
            [&](int x, int y)
            {
                bool in = x >= x0 && x < x0 + 14 && y >= 4 && y < rig.h - 4;
                return in ? Rgba{230, 210, 200, 255} : Rgba{20, 30, 40, 255};
            });
        {
            glspy::Frame inFrame;
            rig.Frame();
        }
        (void)rig.At(0, 0); // the host reads between frames, as a host shows them
    }
}
} // namespace

TEST(NoWait, TheSpySeesBlockingCallsInsideAFrame)
{
    ASSERT_TRUE(gputest::Context().Valid());
    glspy::Installed spy;
    glspy::Reset();
    std::vector<uint8_t> px(4);
    {
        glspy::Frame inFrame;
        glFinish();
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        GLsync s = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glClientWaitSync(s, 0, 1000);
        glDeleteSync(s);
    }
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data()); // outside a frame
    EXPECT_EQ(glspy::Seen().blocking.size(), 3u) << Listed(glspy::Seen().blocking);
    glGetError();
}

TEST(NoWait, FramesOfTheBlobLayerAndTheEffectNeverBlock)
{
    struct Case
    {
        const char* what;
        fxhost::Module& module;
        int w, h;
        std::vector<float> renderScales; // one run of frames per value, one instance
        float material = 0;              // debris material, at Debris 1
    } cases[] = {
        {"blob layer", gputest::TestModule("Blobs"), 160, 32, {1}},
        {"HeatSweep", gputest::HeatSweep(), 96, 54, {0, 3}},
        {"HeatSweep with debris", gputest::HeatSweep(), 96, 54, {0, 3}, 9},
    };
    for (const Case& c : cases)
    {
        Rig rig(c.module, c.w, c.h);
        rig.Set("Material", c.material);
        rig.Set("Debris", 1.0f);
        glspy::Installed spy; // after instantiation: its GL set-up loads the real pointers
        int x0 = 0;
        for (float scale : c.renderScales)
        {
            SCOPED_TRACE(std::string(c.what) + ", Render_Scale " + std::to_string(scale));
            rig.Set("Render_Scale", scale);
            glspy::Reset();
            RunFrames(rig, 8, x0);
            const glspy::Record& seen = glspy::Seen();
            EXPECT_TRUE(seen.blocking.empty()) << Listed(seen.blocking);
            // The read-back cycle ran under the spy: one read into the pack
            // buffer per frame, each mapped only after its fence signalled.
            EXPECT_GE(seen.readPixelsIntoBuffer, 7);
            EXPECT_EQ(seen.fences, seen.readPixelsIntoBuffer);
            EXPECT_GE(seen.waitPolls, 7);
            EXPECT_GE(seen.mapsAfterSignal, 7);
        }
    }
}
