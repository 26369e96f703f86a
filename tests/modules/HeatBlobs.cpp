// The HeatSweep effect with blob uniforms chosen by the test instead of the
// tracker, so that person marks can be compared with values computed on the
// CPU. The environment variable HEATBLOBS, read every frame, holds
// whitespace-separated numbers: the blobCount to upload, then six numbers per
// entry (box x0, y0, x1, y1 in uv, alpha, id); entries may go beyond the count
// and are uploaded all the same. Unset, the tracker's uniforms are used.
// With HEATBLOBS_WHOLE in the environment the HUD is drawn over the whole
// picture (one region carrying every person the HUD regions name), as a
// program without regions would draw it: tests compare the two.
#include "effects/heatsweep/ZEPH_HeatSweep.h"
#include "ffgl/FFGLPluginInfo.h"
#include "platform/Platform.h"

#include <cstdlib>
#include <string>

namespace
{
class HeatBlobs : public ZEPH_HeatSweep
{
  protected:
    void SetEffectUniforms(const ffglex::FFGLShader& program) override
    {
        ZEPH_HeatSweep::SetEffectUniforms(program);
        bool found = false;
        const std::string text = fxplat::GetEnv("HEATBLOBS", &found);
        if (!found) return;

        float box[16][4] = {}, info[16][4] = {};
        const char* p = text.c_str();
        char* end = nullptr;
        const int count = static_cast<int>(std::strtol(p, &end, 10));
        int n = 0;
        for (; n < 16; ++n)
        {
            float v[6];
            int k = 0;
            for (; k < 6; ++k)
            {
                p = end;
                v[k] = std::strtof(p, &end);
                if (end == p) break;
            }
            if (k < 6) break;
            for (int j = 0; j < 4; ++j)
                box[n][j] = v[j];
            info[n][0] = v[4];
            info[n][1] = v[5];
        }
        GLint loc = program.Location("blobBox[0]");
        if (loc >= 0) glUniform4fv(loc, 16, &box[0][0]);
        loc = program.Location("blobInfo[0]");
        if (loc >= 0) glUniform4fv(loc, 16, &info[0][0]);
        program.Set("blobCount", count);
    }

    void MainRegions(const ffglex::FFGLShader& program, fx::MainRegionList& out) override
    {
        ZEPH_HeatSweep::MainRegions(program, out);
        bool found = false;
        fxplat::GetEnv("HEATBLOBS_WHOLE", &found);
        if (!found) return;
        const uint32_t all = out.AllBits();
        out.Begin(out.Width(), out.Height());
        out.Add(0.0, 0.0, out.Width(), out.Height(), 0.0, all);
    }
};

const CFFGLPluginInfo gInfo(PluginFactory<HeatBlobs>, "ZQ7K", "Veyra HeatBlobs", 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
