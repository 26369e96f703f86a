// Plug-in identity of the module and its factory.
#include "effects/heatsweep/ZEPH_HeatSweep.h"
#include "ffgl/FFGLPluginInfo.h"

#include <new>

namespace
{
FFResult CreateHeatSweep(ffgl::CFFGLPlugin** out)
{
    if (!out) return ffgl::FF_FAIL;
    *out = new ZEPH_HeatSweep(); // storage is released if the constructor throws
    return ffgl::FF_SUCCESS;
}

const CFFGLPluginInfo gInfo(CreateHeatSweep, "ZQ7H", "Veyra HeatSweep", 2, 1, 1, 0, ffgl::FF_EFFECT,
                            "", "");
} // namespace
