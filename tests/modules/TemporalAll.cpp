// A benchmark module with every temporal service on: the input stabiliser
// (Scope Person, Edge_Smooth 0.8), reveal (with --set Motion_Mode=1),
// four echoes, the pre-pass and one state pass, each read by the main program.
#include "ffgl/FFGLPluginInfo.h"
#include "framework/FXBase.h"

namespace
{
const char* const kSource = R"(
// Mentions inertiaD, so the framework does not displace the coordinate.
vec4 fxPre( vec2 uv ) { return srcPM( uv ) * 0.5; }

vec4 fxState( vec2 uv ) { return max( stateAt( uv ) * 0.95, preAt( uv ) ); }

void main()
{
    vec2 p = i_uv / maxUV;
    vec4 e = 0.25 * ( echoAt( 0, p ) + echoAt( 1, p ) + echoAt( 2, p ) + echoAt( 3, p ) );
    fragColor = mix( srcPM( p ), e, 0.5 ) + 0.1 * stateAt( p );
}
)";

class TemporalAllProbe : public fx::FXBase
{
  public:
    TemporalAllProbe()
    {
        EnablePre();
        EnableState();
        EnableHistory(4);
        SetupEffect(kSource, 0, 0, 1);
    }
};

const CFFGLPluginInfo gInfo(PluginFactory<TemporalAllProbe>, "ZQ7A", "Veyra Temporal All", 2, 1, 1,
                            0, ffgl::FF_EFFECT, "", "");
} // namespace
