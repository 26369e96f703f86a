// A test module that shows the framework's analysis fields instead of an
// effect, so that GPU tests can read them back through the entry point.
//   Show    0 stabilised mask field, 1 motion field, 2 physics field
//           (body velocity rg, spring displacement ba), 3 the input
//   Encode  0 the four channels as they are; 1..4 two channels, each spread
//           over two bytes (high, low) for precision: 1 rg, 2 ba, 3 rb, 4 ga
//   Gain, Gain2, Offset: value = Offset + (Gain on rg, Gain2 on ba) x field
#include "ffgl/FFGLPluginInfo.h"
#include "framework/FXBase.h"

namespace
{
const char* const kSource = R"(
// Mentions inertiaD, so the framework does not displace the coordinate.
vec4 fieldsPick( vec2 p )
{
    int s = int( Show + 0.5 );
    if( s == 0 ) return field( p );
    if( s == 1 ) return motionAt( p );
    if( s == 2 ) return vec4( bodyVel( p ), inertiaD( p ) );
    return srcPM( p );
}

// v in 0..1 as (high byte, low byte).
vec2 fieldsEnc( float v )
{
    v = clamp( v, 0.0, 1.0 ) * 255.0;
    float h = min( floor( v ), 255.0 );
    return vec2( h / 255.0, v - h );
}

void main()
{
    vec2 p = i_uv / maxUV;
    vec4 v = Offset + vec4( Gain, Gain, Gain2, Gain2 ) * fieldsPick( p );
    int e = int( Encode + 0.5 );
    if( e == 1 ) fragColor = vec4( fieldsEnc( v.r ), fieldsEnc( v.g ) );
    else if( e == 2 ) fragColor = vec4( fieldsEnc( v.b ), fieldsEnc( v.a ) );
    else if( e == 3 ) fragColor = vec4( fieldsEnc( v.r ), fieldsEnc( v.b ) );
    else if( e == 4 ) fragColor = vec4( fieldsEnc( v.g ), fieldsEnc( v.a ) );
    else fragColor = v;
}
)";

class FieldsProbe : public fx::FXBase
{
  public:
    FieldsProbe()
    {
        using namespace ffglqs;
        AddParam(ParamOption::Create("Show", {"Field", "Motion", "Physics", "Input"}, 0));
        AddParam(ParamOption::Create("Encode", {"Direct", "RG", "BA", "RB", "GA"}, 0));
        AddParam(ParamRange::Create("Gain", 1.0f, -1000.0f, 1000.0f));
        AddParam(ParamRange::Create("Gain2", 1.0f, -1000.0f, 1000.0f));
        AddParam(ParamRange::Create("Offset", 0.0f, -1000.0f, 1000.0f));
        SetupEffect(kSource, 0, 0, 1);
    }
};

const CFFGLPluginInfo gInfo(PluginFactory<FieldsProbe>, "ZQ7F", "Veyra Fields", 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
