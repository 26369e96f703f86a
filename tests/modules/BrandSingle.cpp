// A branded test module whose lines all come from one text parameter, Text
// (every item a line, no padding or cutting), without a Font parameter, so
// the built-in pixel font is used. Same source as BrandProbe (BrandProbe.h).
#include "BrandProbe.h"

#include "ffgl/FFGLPluginInfo.h"
#include "framework/Brand/Branded.h"
#include "framework/FXBase.h"

namespace
{
class BrandSingle : public fx::Branded<fx::FXBase>
{
  public:
    BrandSingle()
    {
        brandprobe::AddParams(*this);
        RegisterBrand("Text", "", false, 0, 0);
        SetupEffect(brandprobe::Source(), 0, 0, 1);
    }
};

const CFFGLPluginInfo gInfo(PluginFactory<BrandSingle>, "ZQ7S", "Veyra BrandSingle", 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
