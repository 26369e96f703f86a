#version 410 core
// Reach of the inertia look, in two stages over blocks of 4 x 4 field texels.
// Stage 0: the largest spring displacement |D| of each block. Stage 1: per
// block of the screen (the same grid over uv), whether the mean of the nine
// inertia taps of its pixels can reach the look's fade-in (0.0015 uv, less a
// margin for rounding): 1 when the pixels need the taps, 0 when their mean is
// certainly faded out to exactly zero. A NaN counts as reaching.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D srcTex; // stage 0: the physics field (ba = D); stage 1: stage 0
uniform ivec2 fieldSize;  // texels of the physics field
uniform float aspYX;      // stage 1: the main target's height / width, as the taps use it

void main()
{
    ivec2 cell = ivec2( gl_FragCoord.xy );
#if FX_REACH_STAGE == 0
    ivec2 hi = fieldSize - 1;
    float m = 0.0;
    for( int y = 0; y < 4; ++y )
        for( int x = 0; x < 4; ++x )
        {
            vec2 d = texelFetch( srcTex, min( cell * 4 + ivec2( x, y ), hi ), 0 ).ba;
            float l = length( d );
            m = max( m, l < 1e30 ? l : 1e30 );
        }
    fragColor = vec4( m, 0.0, 0.0, 1.0 );
#else
    // The look's displacement is the mean of nine taps, the centre counted
    // twice: its length is at most the same mean of the largest |D| each tap
    // can read from anywhere in the cell. A filtered read at p touches texels
    // floor( p * size - 0.5 ) and one more; a texel more on each side covers
    // the rounding of the taps' offsets.
    ivec2 blocks = textureSize( srcTex, 0 );
    vec2 lo = vec2( cell ) / vec2( blocks );
    vec2 hi = vec2( cell + 1 ) / vec2( blocks );
    float bound = 0.0;
    for( int k = 0; k < 9; ++k )
    {
        float a = 2.39996 * float( k );
        float r = 0.04 * sqrt( float( k ) / 8.0 );
        vec2 o = vec2( cos( a ) * r * aspYX, sin( a ) * r );
        ivec2 t0 = ivec2( floor( clamp( lo + o, 0.0, 1.0 ) * vec2( fieldSize ) - 0.5 ) ) - 1;
        ivec2 t1 = ivec2( floor( clamp( hi + o, 0.0, 1.0 ) * vec2( fieldSize ) - 0.5 ) ) + 2;
        ivec2 b0 = clamp( t0 / 4, ivec2( 0 ), blocks - 1 );
        ivec2 b1 = clamp( t1 / 4, ivec2( 0 ), blocks - 1 );
        float m = 0.0;
        for( int y = b0.y; y <= b1.y; ++y )
            for( int x = b0.x; x <= b1.x; ++x )
                m = max( m, texelFetch( srcTex, ivec2( x, y ), 0 ).r );
        bound += k == 0 ? 2.0 * m : m;
    }
    fragColor = vec4( bound / 10.0 < 0.0015 * 0.99 ? 0.0 : 1.0, 0.0, 0.0, 1.0 );
#endif
}
