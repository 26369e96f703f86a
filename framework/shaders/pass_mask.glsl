#version 410 core
// Mask field: person mask (r) and luma x alpha (a) of the input, 2 x 2
// supersampled inside each analysis-field texel. With FX_MASK_MOTION 1 the
// same draw also writes the motion field from the same four input taps:
// r decaying, slightly diffused trail; g raw motion of this frame; b luma of
// this frame.
//
// The input is read by texel and filtered here, over the picture's own size:
// the fields feed the flow, which magnifies the smallest difference, so they
// must not depend on how large the host made the texture (its padding).
in vec2 uv;
layout( location = 0 ) out vec4 fragColor;
#if FX_MASK_MOTION
layout( location = 1 ) out vec4 motionOut;
uniform sampler2D prevTex;
uniform float sens;
uniform float decay;
uniform float warm;
#endif
uniform sampler2D inputTexture;
uniform vec2 pictureSize; // the used part of the input, in texels
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;
uniform int taps; // 4: a loop's count, so that its code is generated once, not four times

// Bilinear read at p (0 to 1 over the picture), clamped to its edge texels.
vec4 pictureAt( vec2 p )
{
    vec2 t = clamp( p, 0.0, 1.0 ) * pictureSize - 0.5;
    vec2 i = floor( t );
    vec2 f = t - i;
    ivec2 hi = ivec2( pictureSize ) - 1;
    ivec2 a = clamp( ivec2( i ), ivec2( 0 ), hi );
    ivec2 b = clamp( ivec2( i ) + 1, ivec2( 0 ), hi );
    vec4 lo = mix( texelFetch( inputTexture, a, 0 ), texelFetch( inputTexture, ivec2( b.x, a.y ), 0 ), f.x );
    vec4 up = mix( texelFetch( inputTexture, ivec2( a.x, b.y ), 0 ), texelFetch( inputTexture, b, 0 ), f.x );
    return mix( lo, up, f.y );
}

void main()
{
    vec2 o = fieldTexel * 0.25;
    int mode = int( maskMode + 0.5 );
    float m = 0.0;
    float l = 0.0;
    float lc = 0.0;
    for( int k = 0; k < taps; ++k )
    {
        vec2 p = uv + vec2( ( k & 1 ) == 0 ? -o.x : o.x, k < 2 ? -o.y : o.y );
        vec4 c = pictureAt( p );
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
        // Motion compares the colour as sampled (premultiplied).
        lc += dot( c.rgb, vec3( 0.299, 0.587, 0.114 ) );
    }
    fragColor = vec4( m / 4.0, 0.0, 0.0, l / 4.0 );

#if FX_MASK_MOTION
    lc *= 0.25;
    vec4 p = texture( prevTex, uv );
    float thr = mix( 0.14, 0.012, sens );
    float raw = smoothstep( thr, 2.5 * thr + 0.02, abs( lc - p.b ) ) * warm;
    float nb = 0.25 * ( texture( prevTex, uv + vec2( fieldTexel.x, 0.0 ) ).r +
                        texture( prevTex, uv - vec2( fieldTexel.x, 0.0 ) ).r +
                        texture( prevTex, uv + vec2( 0.0, fieldTexel.y ) ).r +
                        texture( prevTex, uv - vec2( 0.0, fieldTexel.y ) ).r );
    float hist = max( raw, mix( p.r, nb, 0.5 ) * decay );
    motionOut = vec4( hist, raw, lc, 1.0 );
#endif
}
