// A test module from the same layer whose effect source does not compile:
// instantiation must fail and report the driver log.
#include "ffgl/FFGLPluginInfo.h"
#include "framework/FXBase.h"

namespace
{
class BrokenShader : public fx::FXBase
{
public:
    BrokenShader() { SetupEffect("void main() { fragColor = vec4( undefinedThing ); }\n", 0, 0, 1); }
};

FFResult Create(ffgl::CFFGLPlugin** out)
{
    *out = new BrokenShader();
    return ffgl::FF_SUCCESS;
}

const CFFGLPluginInfo gInfo(Create, "ZQ7B", "Veyra Broken", 2, 1, 1, 0, ffgl::FF_EFFECT, "", "");
} // namespace
