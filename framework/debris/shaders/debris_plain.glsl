#version 410 core
// Debris composite of a tile no piece can reach: the effect output alone,
// exactly as the render pass gives it there (nothing in front or behind),
// clamped to valid premultiplied colour. Drawn over the whole viewport first;
// the render pass then draws the tiles with pieces over it.
out vec4 fragColor;
uniform sampler2D fxTex;
uniform vec4 hostVp; // window position and size of the viewport

void main()
{
    vec4 o = texture( fxTex, ( gl_FragCoord.xy - hostVp.xy ) / hostVp.zw );
    o.a = clamp( o.a, 0.0, 1.0 );
    o.rgb = clamp( o.rgb, vec3( 0.0 ), vec3( o.a ) );
    fragColor = o;
}
