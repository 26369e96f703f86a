// Plug-in identity of the module and its factory.
#include "effects/heatsweep/ZEPH_HeatSweep.h"
#include "ffgl/FFGLPluginInfo.h"

namespace
{
// The version comes from the build (the project version in CMakeLists.txt).
const CFFGLPluginInfo gInfo(PluginFactory<ZEPH_HeatSweep>, "ZQ7H", "Veyra HeatSweep", 2, 1,
                            FX_VERSION_MAJOR, FX_VERSION_MINOR, ffgl::FF_EFFECT, "", "");
} // namespace
