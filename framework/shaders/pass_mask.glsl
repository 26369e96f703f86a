#version 410 core
// Mask field: person mask (r) and luma x alpha (a) of the input, 2 x 2
// supersampled inside each analysis-field texel.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;

void main()
{
    vec2 o = fieldTexel * 0.25;
    int mode = int( maskMode + 0.5 );
    float m = 0.0;
    float l = 0.0;
    for( int k = 0; k < 4; ++k )
    {
        vec2 p = uv + vec2( ( k & 1 ) == 0 ? -o.x : o.x, k < 2 ? -o.y : o.y );
        vec4 c = texture( inputTexture, clamp( p, 0.0, 1.0 ) * maxUV );
        vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3( 0.0 );
        float y = dot( s, vec3( 0.299, 0.587, 0.114 ) );
        float mm;
        if( mode == 1 )
            mm = smoothstep( lumaKey - 0.04, lumaKey + 0.04, y ) * step( 1e-4, c.a );
        else if( mode == 2 )
            mm = 1.0;
        else
            mm = c.a;
        m += mm;
        l += y * c.a;
    }
    fragColor = vec4( m / 4.0, 0.0, 0.0, l / 4.0 );
}
