#version 410 core
// The look's displacement for every pixel of the main target: the mean of
// the nine golden-angle taps of the spring displacement (the centre counted
// twice), or above 4,000,000 pixels one read of the inertia low-pass field.
// The main programs then read one texel per pixel instead of nine filtered
// taps.
//
// FX_DISPLACE_BLOCK is the side B of the block of pixels one fragment makes.
// The result of pixel ( x, y ) of a block is stored in layer ( phase / 2 ) of
// the output array, in xy for an even phase and in zw for an odd one, phase
// = ( y mod B ) * B + ( x mod B ).
//
// B = 1: the taps are filtered reads, written exactly as the main program's
// wrapper used to make them, so that a pixel gets the very same bits.
//
// B = 2 and 4: the block spans at most one texel of the field in either
// direction, so every tap of its B x B pixels reads the same 3 x 3 texels.
// These are drawn only in the cells the look can reach (Displacement.h).
// They are fetched once per tap and filtered here: bilinear weights are the
// hat functions of the distance to each texel, separable in x and y. This
// rounds differently from a filtered read by about one bit, which moves the
// look by far less than a thousandth of a pixel.
#if FX_DISPLACE_BLOCK == 4
layout( location = 0 ) out vec4 out0;
layout( location = 1 ) out vec4 out1;
layout( location = 2 ) out vec4 out2;
layout( location = 3 ) out vec4 out3;
layout( location = 4 ) out vec4 out4;
layout( location = 5 ) out vec4 out5;
layout( location = 6 ) out vec4 out6;
layout( location = 7 ) out vec4 out7;
#elif FX_DISPLACE_BLOCK == 2
layout( location = 0 ) out vec4 out0;
layout( location = 1 ) out vec4 out1;
#else
in vec2 uv;
layout( location = 0 ) out vec4 out0;
#endif
uniform sampler2D srcTex;   // rg: the spring displacement, or the low-passed one
uniform vec2 resolution;    // the main target's size
uniform int lowPassed;      // 1: srcTex is the low-pass field, read once at the pixel
uniform int taps;           // B above 1: taps to read (9, or 1 for the low-pass field)
uniform vec2 tapOffset[9];  // B above 1: in uv
uniform float tapWeight[9]; // B above 1: the weights, divided by their sum

#if FX_DISPLACE_BLOCK == 1

void main()
{
    vec2 uv0 = uv;
    vec2 Dm;
    if( lowPassed == 1 )
        Dm = texture( srcTex, clamp( uv0, 0.0, 1.0 ) ).rg;
    else
    {
        float aspYX = resolution.y / resolution.x;
        vec2 sum = texture( srcTex, clamp( uv0, 0.0, 1.0 ) ).rg * 2.0;
        for( int k = 1; k < 9; ++k )
        {
            float a = 2.39996 * float( k );
            float r = 0.04 * sqrt( max( float( k ) / 8.0, 0.0 ) );
            sum += texture( srcTex, clamp( uv0 + vec2( cos( a ) * r * aspYX, sin( a ) * r ), 0.0, 1.0 ) ).rg;
        }
        Dm = sum / 10.0;
    }
    out0 = vec4( Dm, 0.0, 0.0 );
}

#else

#define B FX_DISPLACE_BLOCK

// Hat weights of texels base, base + 1 and base + 2 for a position s.
vec3 hats( float s, float base )
{
    float f = s - base;
    return max( vec3( 1.0 ) - abs( vec3( f, f - 1.0, f - 2.0 ) ), vec3( 0.0 ) );
}

void main()
{
    ivec2 n = textureSize( srcTex, 0 );
    vec2 size = vec2( n );
    ivec2 last = n - 1;
    vec2 first = ( vec2( ivec2( gl_FragCoord.xy ) * B ) + 0.5 ) / resolution;
    vec2 step1 = 1.0 / resolution;
    vec2 sum[B * B];
    for( int i = 0; i < B * B; ++i )
        sum[i] = vec2( 0.0 );
    for( int k = 0; k < taps; ++k )
    {
        vec2 o = tapOffset[k];
        // Texel coordinates of the block's columns and rows, as a filtered
        // read clamped to the edge computes them.
        float sx[B], sy[B];
        for( int i = 0; i < B; ++i )
        {
            sx[i] = max( clamp( first.x + step1.x * float( i ) + o.x, 0.0, 1.0 ) * size.x - 0.5, 0.0 );
            sy[i] = max( clamp( first.y + step1.y * float( i ) + o.y, 0.0, 1.0 ) * size.y - 0.5, 0.0 );
        }
        ivec2 base = ivec2( floor( sx[0] ), floor( sy[0] ) );
        vec2 t[9];
        for( int j = 0; j < 3; ++j )
            for( int i = 0; i < 3; ++i )
                t[j * 3 + i] = texelFetch( srcTex, min( base + ivec2( i, j ), last ), 0 ).rg;
        // Rows first: each pixel row of the block filtered in y, then each
        // pixel of it in x.
        for( int py = 0; py < B; ++py )
        {
            vec3 hy = hats( sy[py], float( base.y ) );
            vec2 row[3];
            for( int i = 0; i < 3; ++i )
                row[i] = t[i] * hy.x + t[3 + i] * hy.y + t[6 + i] * hy.z;
            for( int px = 0; px < B; ++px )
            {
                vec3 hx = hats( sx[px], float( base.x ) );
                sum[py * B + px] += ( row[0] * hx.x + row[1] * hx.y + row[2] * hx.z ) * tapWeight[k];
            }
        }
    }
    out0 = vec4( sum[0], sum[1] );
    out1 = vec4( sum[2], sum[3] );
#if B == 4
    out2 = vec4( sum[4], sum[5] );
    out3 = vec4( sum[6], sum[7] );
    out4 = vec4( sum[8], sum[9] );
    out5 = vec4( sum[10], sum[11] );
    out6 = vec4( sum[12], sum[13] );
    out7 = vec4( sum[14], sum[15] );
#endif
}

#endif
