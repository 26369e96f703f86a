#version 410 core
// Separable blur of the mask: a small kernel (sigma 2 texels) into g and a
// large one (15 taps, 3-texel stride, about 12 texels) into b. The same
// program runs horizontally (reading r) and then vertically (reading g and b).
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;
uniform vec2 dir;
uniform float passIndex;

void main()
{
    vec4 c = texture( src, uv );
    bool horizontal = passIndex < 0.5;
    float small = 0.0, smallW = 0.0;
    for( int i = -4; i <= 4; ++i )
    {
        float w = exp( -float( i * i ) / 8.0 );
        vec4 t = texture( src, uv + dir * float( i ) );
        small += ( horizontal ? t.r : t.g ) * w;
        smallW += w;
    }
    float large = 0.0, largeW = 0.0;
    for( int i = -7; i <= 7; ++i )
    {
        float w = exp( -float( i * i ) / 32.0 );
        vec4 t = texture( src, uv + dir * float( 3 * i ) );
        large += ( horizontal ? t.r : t.b ) * w;
        largeW += w;
    }
    fragColor = vec4( c.r, small / smallW, large / largeW, c.a );
}
