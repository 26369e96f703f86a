#version 410 core
// Input stabiliser: eases small changes of the input's matte in at rate amin
// per frame and lets changes of 0.45 or more through at once. Only the matte
// is smoothed: colour follows the current frame wherever it has coverage, and
// a fading edge keeps the last colour it had. prevTex has the target's size:
// its texel is fetched as it is, without filtering; so is the input's when
// the input texture has the target's size too.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;

void main()
{
    ivec2 t = ivec2( gl_FragCoord.xy );
    vec4 c;
    if( textureSize( inputTexture, 0 ) == textureSize( prevTex, 0 ) )
        c = texelFetch( inputTexture, t, 0 );
    else
        c = texture( inputTexture, uv );
    vec4 p = texelFetch( prevTex, t, 0 );
    float k = clamp( amin + smoothstep( 0.1, 0.45, abs( c.a - p.a ) ), 0.0, 1.0 );
    float a = warm > 0.5 ? mix( p.a, c.a, k ) : c.a;
    vec3 col = vec3( 0.0 );
    if( c.a > 0.02 )
        col = c.rgb / c.a;
    else if( p.a > 0.001 )
        col = p.rgb / p.a;
    fragColor = vec4( col * a, a );
}
