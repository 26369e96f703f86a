#version 410 core
// Reach of the inertia look, in two stages. Stage 0: the largest spring
// displacement |D| of each block of 4 x 4 field texels. Stage 1: per cell of
// the main target (a rectangle cellUv wide and high in its uv), whether the
// mean of the taps of any of its pixels can reach the look's fade-in (0.0015
// uv, less a margin for rounding): 1 when its pixels need the taps, 0 when
// their mean is certainly faded out to exactly zero. A NaN counts as reaching.
out vec4 fragColor;
uniform sampler2D srcTex;   // stage 0: the displacement field (rg); stage 1: stage 0
uniform ivec2 fieldSize;    // texels of the displacement field
uniform int block;          // stage 0: texels per block side (4), a loop's count
uniform vec2 cellUv;        // stage 1: one cell of the main target, in its uv
uniform int taps;           // stage 1: the taps, in uv, and their weights (sum 1)
uniform vec2 tapOffset[9];
uniform float tapWeight[9];

void main()
{
    ivec2 cell = ivec2( gl_FragCoord.xy );
#if FX_REACH_STAGE == 0
    ivec2 last = fieldSize - 1;
    float m = 0.0;
    for( int y = 0; y < block; ++y )
        for( int x = 0; x < block; ++x )
        {
            float l = length( texelFetch( srcTex, min( cell * block + ivec2( x, y ), last ), 0 ).rg );
            m = max( m, l < 1e30 ? l : 1e30 );
        }
    fragColor = vec4( m, 0.0, 0.0, 1.0 );
#else
    // The mean of the taps is at most the same mean of the largest |D| each
    // tap can read from anywhere in the cell. A filtered read at p touches
    // texels floor( p * size - 0.5 ) and one more; a texel more on each side
    // covers the rounding of the taps' offsets.
    ivec2 blocks = textureSize( srcTex, 0 );
    vec2 lo = vec2( cell ) * cellUv;
    vec2 hi = min( vec2( cell + 1 ) * cellUv, vec2( 1.0 ) );
    float bound = 0.0;
    for( int k = 0; k < taps; ++k )
    {
        vec2 o = tapOffset[k];
        ivec2 t0 = ivec2( floor( clamp( lo + o, 0.0, 1.0 ) * vec2( fieldSize ) - 0.5 ) ) - 1;
        ivec2 t1 = ivec2( floor( clamp( hi + o, 0.0, 1.0 ) * vec2( fieldSize ) - 0.5 ) ) + 2;
        ivec2 b0 = clamp( t0 / 4, ivec2( 0 ), blocks - 1 );
        ivec2 b1 = clamp( t1 / 4, ivec2( 0 ), blocks - 1 );
        float m = 0.0;
        for( int y = b0.y; y <= b1.y; ++y )
            for( int x = b0.x; x <= b1.x; ++x )
                m = max( m, texelFetch( srcTex, ivec2( x, y ), 0 ).r );
        bound += tapWeight[k] * m;
    }
    fragColor = vec4( bound < 0.0015 * 0.99 ? 0.0 : 1.0, 0.0, 0.0, 1.0 );
#endif
}
