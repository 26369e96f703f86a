#version 410 core
// Reveal field at input resolution: r decaying, slightly diffused trail of
// where the picture changed; g raw change of this frame. Isolated changed
// texels do not count. flagTex holds this frame's change flags
// (pass_revealflag.glsl); it and histTex have the target's size, so texels
// are fetched without filtering, clamped to the edge.
out vec4 fragColor;
uniform sampler2D flagTex;
uniform sampler2D histTex;
uniform float decay;
uniform float warm;

float hist( ivec2 p, ivec2 hi ) { return texelFetch( histTex, clamp( p, ivec2( 0 ), hi ), 0 ).r; }

void main()
{
    ivec2 p = ivec2( gl_FragCoord.xy );
    ivec2 hi = textureSize( flagTex, 0 ) - ivec2( 1 );
    float n = 0.0;
    for( int j = -1; j <= 1; ++j )
        for( int i = -1; i <= 1; ++i )
            n += texelFetch( flagTex, clamp( p + ivec2( i, j ), ivec2( 0 ), hi ), 0 ).r;
    float raw = smoothstep( 2.5, 5.0, n ) * warm;
    float hb = 0.5 * hist( p, hi ) +
               0.125 * ( hist( p + ivec2( 2, 0 ), hi ) + hist( p - ivec2( 2, 0 ), hi ) +
                         hist( p + ivec2( 0, 2 ), hi ) + hist( p - ivec2( 0, 2 ), hi ) );
    fragColor = vec4( max( raw, hb * decay ), raw, 0.0, 1.0 );
}
