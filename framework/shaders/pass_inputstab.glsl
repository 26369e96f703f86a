#version 410 core
// Input stabiliser: eases small changes of the input's matte in at rate amin
// per frame and lets changes of 0.45 or more through at once. Only the matte
// is smoothed: colour follows the current frame wherever it has coverage, and
// a fading edge keeps the last colour it had.
//
// Built in variants (the framework puts the switches after the first line):
//   FX_STAB_SCALED 1: the input texture is not the target's size and is read
//     filtered at uv; 0: it is, and its texel is fetched as it is.
//   FX_STAB_FLAGS 1: also writes the reveal pass's change flag of the texel
//     to a second target: 1 where the luma or the matte moved by thr or more
//     between the previous stabilised picture and this one, both as the RGBA8
//     target holds them.
// prevTex always has the target's size and is fetched without filtering.
in vec2 uv;
layout( location = 0 ) out vec4 fragColor;
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;
#if FX_STAB_FLAGS
layout( location = 1 ) out vec4 changeFlag;
uniform float thr;
// 1 / 255 from the host: a fetch of byte b returns b times this value, and a
// constant here could be folded into the luma weights.
uniform float byteScale;

float revealLuma( vec3 c ) { return dot( c, vec3( 0.299, 0.587, 0.114 ) ); }
#endif

void main()
{
    ivec2 t = ivec2( gl_FragCoord.xy );
#if FX_STAB_SCALED
    vec4 c = texture( inputTexture, uv );
#else
    vec4 c = texelFetch( inputTexture, t, 0 );
#endif
    vec4 p = texelFetch( prevTex, t, 0 );
    float k = clamp( amin + smoothstep( 0.1, 0.45, abs( c.a - p.a ) ), 0.0, 1.0 );
    float a = warm > 0.5 ? mix( p.a, c.a, k ) : c.a;
    vec3 col = vec3( 0.0 );
    if( c.a > 0.02 )
        col = c.rgb / c.a;
    else if( p.a > 0.001 )
        col = p.rgb / p.a;
    vec4 o = vec4( col * a, a );
    fragColor = o;
#if FX_STAB_FLAGS
    // The value this texel will read back as: the RGBA8 conversion (clamped,
    // scaled by 255, rounded half to even), then the fetch's scale.
    vec4 s = roundEven( clamp( o, 0.0, 1.0 ) * 255.0 ) * byteScale;
    float d = max( abs( revealLuma( s.rgb ) - revealLuma( p.rgb ) ), 0.8 * abs( s.a - p.a ) );
    changeFlag = vec4( d >= thr ? 1.0 : 0.0 );
#endif
}
