#version 410 core
// Reveal field at input resolution: r decaying, slightly diffused trail of
// where the picture changed; g raw change of this frame. Isolated changed
// texels do not count. flagTex holds this frame's change flags (0 or 1,
// written by the input stabiliser); it and histTex have the target's size.
// Both are clamped to the edge: the flags are gathered four at a time, the
// trail's texels are fetched without filtering, clamped by hand.
out vec4 fragColor;
uniform sampler2D flagTex;
uniform sampler2D histTex;
uniform float decay;
uniform float warm;

float hist( ivec2 p, ivec2 hi ) { return texelFetch( histTex, clamp( p, ivec2( 0 ), hi ), 0 ).r; }

void main()
{
    ivec2 p = ivec2( gl_FragCoord.xy );
    ivec2 size = textureSize( flagTex, 0 );
    ivec2 hi = size - ivec2( 1 );
    // The 3 x 3 block around p from four gathers. A gather at the lower left
    // corner of p returns the 2 x 2 block p - ( 1, 1 ) .. p as (left, top),
    // (right, top), (right, bottom), (left, bottom); offset by 2 texels it
    // returns the block whose left column or bottom row is p's right column
    // or top row.
    vec2 corner = ( gl_FragCoord.xy - 0.5 ) / vec2( size );
    vec4 lo = textureGather( flagTex, corner );
    vec4 right = textureGatherOffset( flagTex, corner, ivec2( 2, 0 ) );
    vec4 up = textureGatherOffset( flagTex, corner, ivec2( 0, 2 ) );
    vec4 upRight = textureGatherOffset( flagTex, corner, ivec2( 2, 2 ) );
    float n = lo.x + lo.y + lo.z + lo.w + right.x + right.w + up.z + up.w + upRight.w;
    float raw = smoothstep( 2.5, 5.0, n ) * warm;
    float hb = 0.5 * texelFetch( histTex, p, 0 ).r +
               0.125 * ( hist( p + ivec2( 2, 0 ), hi ) + hist( p - ivec2( 2, 0 ), hi ) +
                         hist( p + ivec2( 0, 2 ), hi ) + hist( p - ivec2( 0, 2 ), hi ) );
    fragColor = vec4( max( raw, hb * decay ), raw, 0.0, 1.0 );
}
