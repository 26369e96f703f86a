#version 410 core
// Physics, first half: per field texel the spatial gradient of the soft-mask
// signal and its temporal derivative against the previous frame's signal.
// Both are linear in the field's texels, so the flow pass can sample them
// with bilinear filtering instead of re-deriving them at every window tap.
// The second output copies, texel for texel, what the flow pass reads around
// each texel for the neighbour velocity: the previous body velocity (rg) and
// the soft mask (b), so that it reads one texture there instead of two.
in vec2 uv;
layout( location = 0 ) out vec4 fragColor;
layout( location = 1 ) out vec4 nbrOut;
uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform vec2 fieldTexel;
uniform float dt;

float sig( vec2 p )
{
    vec4 f = texture( fieldTex, p );
    return 0.75 * f.g + 0.25 * f.a;
}

void main()
{
    vec2 e = fieldTexel;
    vec2 g = vec2( ( sig( uv + vec2( e.x, 0.0 ) ) - sig( uv - vec2( e.x, 0.0 ) ) ) / ( 2.0 * e.x ),
                   ( sig( uv + vec2( 0.0, e.y ) ) - sig( uv - vec2( 0.0, e.y ) ) ) / ( 2.0 * e.y ) );
    vec4 pv = texture( physVTex, uv );
    float t = ( sig( uv ) - ( 0.75 * pv.b + 0.25 * pv.a ) ) / dt;
    fragColor = vec4( g, t, 0.0 );
    ivec2 texel = ivec2( gl_FragCoord.xy );
    nbrOut = vec4( texelFetch( physTex, texel, 0 ).rg, texelFetch( fieldTex, texel, 0 ).g, 0.0 );
}
