// A test module from the same layer that keeps 1 MiB of written memory per
// frame and never lets go of it (until the process ends): the soak must
// notice resident memory rising although every GL object is released.
#include "ffgl/FFGLPluginInfo.h"
#include "framework/FXBase.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
std::vector<std::unique_ptr<char[]>>& Hoard()
{
    static auto* hoard = new std::vector<std::unique_ptr<char[]>>;
    return *hoard;
}

class HoardingEffect : public fx::FXBase
{
  public:
    HoardingEffect()
    {
        SetupEffect("void main() { fragColor = texture( inputTexture, i_uv ); }\n", 0, 0, 2);
    }

  protected:
    void AfterMainDraw() override
    {
        constexpr size_t kBytes = size_t(1) << 20;
        Hoard().emplace_back(new char[kBytes]);
        std::memset(Hoard().back().get(), 1, kBytes); // resident, not just reserved
    }
};

const CFFGLPluginInfo gInfo(PluginFactory<HoardingEffect>, "ZQ7M", "Veyra Hoarding", 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
