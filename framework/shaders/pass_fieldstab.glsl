#version 410 core
// Field stabiliser: eases small changes of the mask field in at rate amin per
// frame and lets changes of 0.35 or more through at once.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;

void main()
{
    vec4 cur = texture( curTex, uv );
    vec4 prev = texture( prevTex, uv );
    vec4 a = clamp( amin + smoothstep( 0.06, 0.35, abs( cur - prev ) ), 0.0, 1.0 );
    fragColor = warm > 0.5 ? mix( prev, cur, a ) : cur;
}
