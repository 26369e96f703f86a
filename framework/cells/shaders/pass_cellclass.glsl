#version 410 core
// Writes, per pixel of the main target, which main program draws it: depth
// 0.75 where its block needs the inertia taps, 0.25 where it does not. The
// main programs' quad lies at depth 0.5, so a depth test of LESS draws the
// first kind and GREATER the second, and a software rasteriser skips the
// shading of every block the test rejects.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D cellTex; // the reach, stage 1

void main()
{
    ivec2 n = textureSize( cellTex, 0 );
    ivec2 c = clamp( ivec2( floor( uv * vec2( n ) ) ), ivec2( 0 ), n - 1 );
    gl_FragDepth = texelFetch( cellTex, c, 0 ).r > 0.5 ? 0.75 : 0.25;
    fragColor = vec4( 0.0 );
}
