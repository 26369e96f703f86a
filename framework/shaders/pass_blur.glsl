#version 410 core
// Separable blur of the mask: a small kernel (sigma 2 texels) into g and a
// large one (15 taps, 3-texel stride, about 12 texels) into b. The same
// program runs horizontally (reading r) and then vertically (reading g and b).
// Every tap lies on a texel centre, so the taps are fetched, not filtered: a
// filtered read there leaves the pair of texels and the weight between them
// to the implementation's coordinate precision, and the flow built on this
// field turns such differences into visible displacement.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;
uniform vec2 dir; // one texel along the blur: ( 1 / width, 0 ) or ( 0, 1 / height )
uniform float passIndex;

vec4 tap( ivec2 t )
{
    return texelFetch( src, clamp( t, ivec2( 0 ), textureSize( src, 0 ) - 1 ), 0 );
}

void main()
{
    ivec2 at = ivec2( gl_FragCoord.xy );
    ivec2 step1 = ivec2( greaterThan( dir, vec2( 0.0 ) ) );
    vec4 c = tap( at );
    bool horizontal = passIndex < 0.5;
    float small = 0.0, smallW = 0.0;
    for( int i = -4; i <= 4; ++i )
    {
        float w = exp( -float( i * i ) / 8.0 );
        vec4 t = tap( at + step1 * i );
        small += ( horizontal ? t.r : t.g ) * w;
        smallW += w;
    }
    float large = 0.0, largeW = 0.0;
    for( int i = -7; i <= 7; ++i )
    {
        float w = exp( -float( i * i ) / 32.0 );
        vec4 t = tap( at + step1 * ( 3 * i ) );
        large += ( horizontal ? t.r : t.b ) * w;
        largeW += w;
    }
    fragColor = vec4( c.r, small / smallW, large / largeW, c.a );
}
