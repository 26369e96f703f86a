// A branded test module with a text-line table: Top (4 lines), Bottom (1),
// Probe (2: a range parameter, so always two empty lines) and Names (8), 15
// lines in all, plus Font (default the built-in pixel font) and the logo
// parameters (placement default "Off"). Its source shows the brand texture
// and uniforms (BrandProbe.h).
#include "BrandProbe.h"

#include "ffgl/FFGLPluginInfo.h"
#include "framework/Brand/Branded.h"
#include "framework/FXBase.h"

namespace
{
class BrandProbe : public fx::Branded<fx::FXBase>
{
  public:
    BrandProbe()
    {
        brandprobe::AddParams(*this);
        RegisterTextLines({{"Top", "", 4}, {"Bottom", "", 1}, {"Probe", "", 2}, {"Names", "", 8}},
                          true, 0, 0);
        SetupEffect(brandprobe::Source(), 0, 0, 1);
    }
};

const CFFGLPluginInfo gInfo(PluginFactory<BrandProbe>, "ZQ7R", "Veyra BrandProbe", 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
