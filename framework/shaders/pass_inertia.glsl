#version 410 core
// Inertia low-pass: the nine golden-angle taps of the spring displacement,
// made once per frame at field size for large outputs.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D physTex;
uniform float aspYX;

void main()
{
    vec2 sum = vec2( 0.0 );
    for( int k = 0; k < 9; ++k )
    {
        float a = 2.39996 * float( k );
        float r = k == 0 ? 0.0 : 0.04 * sqrt( float( k ) / 8.0 );
        vec2 o = vec2( cos( a ) * r * aspYX, sin( a ) * r );
        sum += texture( physTex, clamp( uv + o, 0.0, 1.0 ) ).ba * ( k == 0 ? 2.0 : 1.0 );
    }
    sum /= 10.0;
    fragColor = vec4( sum, 0.0, 1.0 );
}
