// A test module with the framework's temporal services switched on (input
// stabiliser, reveal, a four-slot echo ring with a Delay parameter), showing
// one of them instead of an effect so that GPU tests read them back through
// the entry point.
//   Show  0 the frame's input texture as it is (the stabilised input when the
//         stabiliser ran), 1 solid red (the reveal step then shows the source
//         where nothing moved), 2 the echo board: column quarter i shows
//         echoAt( i ) in the lower half and (echoAge[ i ] / 2, echoCount / 4)
//         in r and g of the upper half
#include "ffgl/FFGLPluginInfo.h"
#include "framework/FXBase.h"

#ifndef TEMPORAL_HISTORY
#define TEMPORAL_HISTORY 4
#define TEMPORAL_ID "ZQ7T"
#define TEMPORAL_NAME "Veyra Temporal"
#endif
#ifndef TEMPORAL_SETUP
#define TEMPORAL_SETUP
#endif

namespace
{
const char* const kSource = R"(
// Mentions inertiaD, so the framework does not displace the coordinate.
void main()
{
    vec2 p = i_uv / maxUV;
    int s = int( Show + 0.5 );
    if( s == 0 ) fragColor = texture( inputTexture, i_uv );
    else if( s == 1 ) fragColor = vec4( 1.0, 0.0, 0.0, 1.0 );
    else
    {
        int i = clamp( int( p.x * 4.0 ), 0, 3 );
        if( p.y < 0.5 ) fragColor = echoAt( i, p );
        else fragColor = vec4( clamp( echoAge[ i ] / 2.0, 0.0, 1.0 ), float( echoCount ) / 4.0, 0.0, 1.0 );
    }
}
)";

class TemporalProbe : public fx::FXBase
{
  public:
    TemporalProbe()
    {
        using namespace ffglqs;
        AddParam(ParamOption::Create("Show", {"Input", "Red", "Echoes"}, 0));
        AddParam(ParamRange::Create("Delay", 0.25f, 0.0f, 2.0f));
        EnableHistory(TEMPORAL_HISTORY, 1.0f, 0.1f);
        SetupEffect(kSource, 0, 0, 1);
        TEMPORAL_SETUP
    }
};

const CFFGLPluginInfo gInfo(PluginFactory<TemporalProbe>, TEMPORAL_ID, TEMPORAL_NAME, 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
