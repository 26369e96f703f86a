// A test module with the pre-pass and three state passes per frame:
//   fxPre    (0.25, 0.5, 0.75, 1)
//   fxState  r counts the passes since the last reset (+1 each), g the
//            pass's stateIter, b stateDt x 60, a preTex's b
//   main     (state r / 16, state g / 4, stateDt x 15, state a)
#include "ffgl/FFGLPluginInfo.h"
#include "framework/FXBase.h"

namespace
{
const char* const kSource = R"(
// Mentions inertiaD, so the framework does not displace the coordinate.
vec4 fxPre( vec2 uv ) { return vec4( 0.25, 0.5, 0.75, 1.0 ); }

vec4 fxState( vec2 uv )
{
    return vec4( stateAt( uv ).r + 1.0, float( stateIter ), stateDt * 60.0, preAt( uv ).b );
}

void main()
{
    vec4 s = stateAt( i_uv / maxUV );
    fragColor = vec4( s.r / 16.0, s.g / 4.0, stateDt * 15.0, s.a );
}
)";

class TemporalStateProbe : public fx::FXBase
{
  public:
    TemporalStateProbe()
    {
        EnablePre();
        EnableState(1.0f, 3);
        SetupEffect(kSource, 0, 0, 1);
    }
};

const CFFGLPluginInfo gInfo(PluginFactory<TemporalStateProbe>, "ZQ7S", "Veyra Temporal State", 2, 1,
                            1, 0, ffgl::FF_EFFECT, "", "");
} // namespace
