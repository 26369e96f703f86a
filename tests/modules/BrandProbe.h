#pragma once
// What the two brand test modules (BrandProbe.cpp: text-line table and font;
// BrandSingle.cpp: one text parameter, no font) share: an effect source that
// shows the producer side of the brand uniforms, and its parameters.
//
//   Probe 0  brand texture window: output pixel (x, y) shows texel
//            (Win_X + x, Win_Y + y) in red, green 1 (blue 1 past the texture)
//         1  ink map: output pixel (x, y) < (256, 128) holds in red the
//            largest coverage of the 8 x 8 texel block (8x, 8y)
//         2  uniforms as bytes, on output rows 0 to 2:
//            (k, 0) brandRow[k].x, .y and (k, 1) .z, .w / 32, two bytes each;
//            (0, 2) brandLines, brandLogoInfo.x, placement, opacity as bytes;
//            (1, 2) aspect / 64, brandLogoPos.w / 4096; (2, 2) Logo_X + 0.5,
//            Logo_Y + 0.5; (3, 2) Logo_Size / 4, brandW( Row ) / 32;
//            (4, 2) size of the bound logo texture / 4096; (5, 2) the same of
//            the brand texture (two bytes each)
//         3  brandL( Row, P, org, h ) in red: org (Org_X, Org_Y) and
//            h Line_Px, both in pixels
//         4  opaque dark blue (0, 0, 0.5, 1), for the screen-anchored logo
// The logo placement default is "Off", so brandScreen leaves modes 0 to 3 as
// they are.
#include "ffgl/ffglqs.h"

namespace brandprobe
{
inline const char* Source()
{
    return R"GLSL(
// Names inertiaD, so the framework leaves the coordinate undisplaced.
int probeInt( float v ) { return int( floor( v + 0.5 ) ); }

// v in 0..1 as (high byte, low byte).
vec2 probeEnc( float v )
{
    v = clamp( v, 0.0, 1.0 ) * 255.0;
    float h = min( floor( v ), 255.0 );
    return vec2( h / 255.0, v - h );
}

vec4 probeUniforms( ivec2 px )
{
    if( px.y < 2 && px.x < 16 )
    {
        vec4 r = brandRow[px.x];
        return px.y == 0 ? vec4( probeEnc( r.x ), probeEnc( r.y ) ) : vec4( probeEnc( r.z ), probeEnc( r.w / 32.0 ) );
    }
    if( px.y != 2 ) return vec4( 0.0 );
    if( px.x == 0 ) return vec4( float( brandLines ) / 255.0, brandLogoInfo.x, brandLogoInfo.z / 255.0, brandLogoInfo.w );
    if( px.x == 1 ) return vec4( probeEnc( brandLogoInfo.y / 64.0 ), probeEnc( brandLogoPos.w / 4096.0 ) );
    if( px.x == 2 ) return vec4( probeEnc( brandLogoPos.x + 0.5 ), probeEnc( brandLogoPos.y + 0.5 ) );
    if( px.x == 3 ) return vec4( probeEnc( brandLogoPos.z / 4.0 ), probeEnc( brandW( probeInt( Row ) ) / 32.0 ) );
    ivec2 s = px.x == 4 ? textureSize( brandLogo, 0 ) : textureSize( brandTex, 0 );
    if( px.x <= 5 ) return vec4( probeEnc( float( s.x ) / 4096.0 ), probeEnc( float( s.y ) / 4096.0 ) );
    return vec4( 0.0 );
}

vec4 probeWindow( ivec2 px )
{
    ivec2 t = ivec2( probeInt( Win_X ), probeInt( Win_Y ) ) + px;
    ivec2 s = textureSize( brandTex, 0 );
    if( t.x >= s.x || t.y >= s.y ) return vec4( 0.0, 0.0, 1.0, 1.0 );
    return vec4( texelFetch( brandTex, t, 0 ).r, 1.0, 0.0, 1.0 );
}

vec4 probeInkMap( ivec2 px )
{
    if( px.x >= 256 || px.y >= 128 ) return vec4( 0.0 );
    float m = 0.0;
    for( int j = 0; j < 8; ++j )
        for( int i = 0; i < 8; ++i )
            m = max( m, texelFetch( brandTex, px * 8 + ivec2( i, j ), 0 ).r );
    return vec4( m, 1.0, 0.0, 1.0 );
}

void main()
{
    vec2 uv = i_uv / maxUV;
    ivec2 px = ivec2( gl_FragCoord.xy );
    int mode = probeInt( Probe );
    if( mode == 0 ) fragColor = probeWindow( px );
    else if( mode == 1 ) fragColor = probeInkMap( px );
    else if( mode == 2 ) fragColor = probeUniforms( px );
    else if( mode == 3 )
    {
        vec2 org = vec2( probeInt( Org_X ), probeInt( Org_Y ) ) * PX();
        float h = float( probeInt( Line_Px ) ) * PX();
        fragColor = vec4( brandL( probeInt( Row ), toP( uv ), org, h ), 0.0, 0.0, 1.0 );
    }
    else fragColor = vec4( 0.0, 0.0, 0.5, 1.0 );
}
)GLSL";
}

// The parameters the source reads, registered before the brand parameters.
inline void AddParams(ffglqs::Plugin& effect)
{
    using ffglqs::ParamRange;
    effect.AddParam(ParamRange::Create("Probe", 0.0f, 0.0f, 8.0f));
    effect.AddParam(ParamRange::Create("Win_X", 0.0f, 0.0f, 2048.0f));
    effect.AddParam(ParamRange::Create("Win_Y", 0.0f, 0.0f, 1024.0f));
    effect.AddParam(ParamRange::Create("Row", 0.0f, 0.0f, 20.0f));
    effect.AddParam(ParamRange::Create("Org_X", 0.0f, 0.0f, 1024.0f));
    effect.AddParam(ParamRange::Create("Org_Y", 0.0f, 0.0f, 1024.0f));
    effect.AddParam(ParamRange::Create("Line_Px", 64.0f, 0.0f, 1024.0f));
}
} // namespace brandprobe
