// Plug-in identity of the module and its factory.
#include "effects/heatsweep/ZEPH_HeatSweep.h"
#include "ffgl/FFGLPluginInfo.h"

namespace
{
const CFFGLPluginInfo gInfo(PluginFactory<ZEPH_HeatSweep>, "ZQ7H", "Veyra HeatSweep", 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
