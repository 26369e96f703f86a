// A test module whose debris render program does not compile: the frame must
// be drawn as without debris, and debris must stay off until GL is released.
#include "ffgl/FFGLPluginInfo.h"
#include "framework/FXBase.h"

namespace
{
class DebrisBroken : public fx::FXBase
{
  public:
    DebrisBroken()
    {
        SetupEffect("// inertia handled: none\nvoid main() { fragColor = texture( inputTexture, "
                    "i_uv ); }\n",
                    0, 0, 2);
        Debris().SetFragmentText(fx::DebrisLayer::kRender,
                                 "#version 410 core\nvoid main() { x; }\n");
    }
};

const CFFGLPluginInfo gInfo(PluginFactory<DebrisBroken>, "ZQ7X", "Veyra Debris Broken", 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
