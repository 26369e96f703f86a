#version 410 core
// Change flag of every texel between this frame's stabilised input and the
// previous frame's: 1 where the luma or the matte moved by the threshold or
// more. Computed once here so that the reveal pass counts a 3 x 3 block of
// single flags. Both inputs have the target's size: texels are fetched as
// they are, without filtering.
out vec4 fragColor;
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float thr;

float revealLuma( vec3 c ) { return dot( c, vec3( 0.299, 0.587, 0.114 ) ); }

void main()
{
    ivec2 p = ivec2( gl_FragCoord.xy );
    vec4 c = texelFetch( curTex, p, 0 );
    vec4 q = texelFetch( prevTex, p, 0 );
    float d = max( abs( revealLuma( c.rgb ) - revealLuma( q.rgb ) ), 0.8 * abs( c.a - q.a ) );
    fragColor = vec4( d >= thr ? 1.0 : 0.0 );
}
