#version 410 core
// Separable blur of the mask: a small kernel (sigma 2 texels) into g and a
// large one (15 taps, 3-texel stride, about 12 texels) into b, horizontally
// and then vertically; r and a stay the mask pass's values. Taps beyond the
// border repeat the edge texel.
//
// A fragment of the first two stages makes four neighbouring texels of a
// row (4X to 4X + 3, the field being 480 wide), packed into one texel of a
// field a quarter as wide, so that the four share their fetches: the
// horizontal stage fetches the 46 texels of the row its four outputs reach
// once (instead of 4 x 21), the vertical stage reads four columns per fetch.
// Each output is summed exactly as a fragment of its own would sum it, tap
// by tap in the same order with the same weights, so the blurs are the same
// to the last bit. The third stage writes the field back one texel each.
//
// FX_BLUR_STAGE 0: horizontal, from the mask field into smallOut / largeOut
// (packed). 1: vertical, from those into the same layout. 2: the mask field's
// r and a with the packed g and b into the blurred field.
#if FX_BLUR_STAGE == 2
out vec4 fragColor;
uniform sampler2D maskTex;
#else
layout( location = 0 ) out vec4 smallOut;
layout( location = 1 ) out vec4 largeOut;
#endif
uniform sampler2D src;      // stage 0: the mask field; 1 and 2: the packed small blur
uniform sampler2D largeTex; // stages 1 and 2: the packed large blur

void main()
{
    ivec2 at = ivec2( gl_FragCoord.xy );
#if FX_BLUR_STAGE == 0
    int last = textureSize( src, 0 ).x - 1;
    // Texels 4X - 21 to 4X + 24 of the row, edge-clamped.
    float r[46];
    for( int j = 0; j < 46; ++j )
        r[j] = texelFetch( src, ivec2( clamp( at.x * 4 - 21 + j, 0, last ), at.y ), 0 ).r;
    for( int k = 0; k < 4; ++k )
    {
        float small = 0.0, smallW = 0.0;
        for( int i = -4; i <= 4; ++i )
        {
            float w = exp( -float( i * i ) / 8.0 );
            small += r[21 + k + i] * w;
            smallW += w;
        }
        float large = 0.0, largeW = 0.0;
        for( int i = -7; i <= 7; ++i )
        {
            float w = exp( -float( i * i ) / 32.0 );
            large += r[21 + k + 3 * i] * w;
            largeW += w;
        }
        smallOut[k] = small / smallW;
        largeOut[k] = large / largeW;
    }
#elif FX_BLUR_STAGE == 1
    int last = textureSize( src, 0 ).y - 1;
    vec4 small = vec4( 0.0 ), large = vec4( 0.0 );
    float smallW = 0.0, largeW = 0.0;
    for( int i = -4; i <= 4; ++i )
    {
        float w = exp( -float( i * i ) / 8.0 );
        small += texelFetch( src, ivec2( at.x, clamp( at.y + i, 0, last ) ), 0 ) * w;
        smallW += w;
    }
    for( int i = -7; i <= 7; ++i )
    {
        float w = exp( -float( i * i ) / 32.0 );
        large += texelFetch( largeTex, ivec2( at.x, clamp( at.y + 3 * i, 0, last ) ), 0 ) * w;
        largeW += w;
    }
    smallOut = small / smallW;
    largeOut = large / largeW;
#else
    vec4 c = texelFetch( maskTex, at, 0 );
    ivec2 four = ivec2( at.x >> 2, at.y );
    int k = at.x & 3;
    fragColor = vec4( c.r, texelFetch( src, four, 0 )[k], texelFetch( largeTex, four, 0 )[k], c.a );
#endif
}
