#version 410 core
// Body physics on the analysis field: Lucas-Kanade flow of the soft mask,
// a persistent body velocity, and a damped spring displacement driven by the
// body's acceleration. Both stages are one draw into three targets: stage 0
// (velOut) the spring velocity and the signal for the next frame's temporal
// derivative, stage 1 (physOut) body velocity and displacement, and the
// displacement once more on its own (dOut, two channels), which the inertia
// look's passes read at half the cost of the four-channel field.
in vec2 uv;
layout( location = 0 ) out vec4 velOut;
layout( location = 1 ) out vec4 physOut;
layout( location = 2 ) out vec4 dOut;
uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform sampler2D gradTex; // ( d sig / dx, d sig / dy, d sig / dt ) per texel
uniform sampler2D nbrTex;  // ( physTex.rg, fieldTex.g ) per texel
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;

void main()
{
    vec2 e = fieldTexel;
    vec4 F = texture( fieldTex, uv );
    vec4 P = texture( physTex, uv );
    vec4 V = texture( physVTex, uv );

    float sxx = 0.0, sxy = 0.0, syy = 0.0, sxt = 0.0, syt = 0.0;
    for( int j = -2; j <= 2; ++j )
    {
        for( int i = -2; i <= 2; ++i )
        {
            vec3 gt = texture( gradTex, uv + vec2( float( i ), float( j ) ) * e * 1.5 ).xyz;
            vec2 g = gt.xy;
            float t = gt.z;
            float w = exp( -float( i * i + j * j ) * 0.25 );
            sxx += g.x * g.x * w;
            sxy += g.x * g.y * w;
            syy += g.y * g.y * w;
            sxt += g.x * t * w;
            syt += g.y * t * w;
        }
    }
    float tr = sxx + syy;
    float lambda = 0.02 * tr + 0.001;
    float det = ( sxx + lambda ) * ( syy + lambda ) - sxy * sxy;
    vec2 vn = -vec2( ( syy + lambda ) * sxt - sxy * syt, ( sxx + lambda ) * syt - sxy * sxt ) / max( det, 1e-6 );
    vn = clamp( vn, vec2( -4.0 ), vec2( 4.0 ) );
    vn *= smoothstep( 0.03, 0.09, length( vn ) );
    float wc = smoothstep( 20.0, 200.0, tr ) * warm;

    vec2 nbr = vec2( 0.0 );
    float msum = 0.0;
    for( int k = 0; k < 8; ++k )
    {
        float a = 6.2831853 * float( k ) / 8.0;
        vec2 q = uv + vec2( cos( a ), sin( a ) ) * e * 2.5;
        vec4 n = texture( nbrTex, q );
        float m = 0.3 + n.b;
        nbr += n.rg * m;
        msum += m;
    }
    nbr /= msum;

    float inside = smoothstep( 0.3, 0.7, F.g );
    float keep = exp( -dt * mix( 4.0, 1.5, inside ) );
    vec2 vel = mix( mix( nbr, P.rg, 0.35 ) * keep, vn, 0.6 * wc ) * warm;
    vec2 acc = clamp( ( vel - P.rg ) / dt, vec2( -6.0 ), vec2( 6.0 ) );

    const float k = 101.0;
    float c = 2.0 * 0.35 * sqrt( k );
    vec2 sv = V.rg + ( -k * P.ba - c * V.rg - 3.0 * inertia * acc ) * dt;
    vec2 D = clamp( P.ba + sv * dt, vec2( -0.08 ), vec2( 0.08 ) );

    velOut = vec4( sv * warm, F.g, F.a );
    physOut = vec4( vel, D * warm );
    dOut = vec4( D * warm, 0.0, 1.0 );
}
