// A test module from the same layer whose effect source does not compile:
// instantiation must fail and report the driver log.
#include "ffgl/FFGLPluginInfo.h"
#include "framework/FXBase.h"

namespace
{
class BrokenShader : public fx::FXBase
{
  public:
    BrokenShader()
    {
        SetupEffect("void main() { fragColor = vec4( undefinedThing ); }\n", 0, 0, 1);
    }
};

const CFFGLPluginInfo gInfo(PluginFactory<BrokenShader>, "ZQ7B", "Veyra Broken", 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
