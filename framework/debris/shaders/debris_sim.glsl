#version 410 core
// Debris simulation: one texel per piece (96 x 1). Every pass runs the whole
// step of every piece from the same current state and uniforms (hence the
// same random numbers) and writes the quarter selected by `stage`:
//   0 (position, velocity)  1 (life, gravity, angle, spin)
//   2 (size, phase seed, spawned, life-time factor)  3 (z, vz, tilt, tilt speed)
in vec2 uv;
out vec4 fragColor;
uniform sampler2D fxTex;     // this frame's effect output
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D physTex;   // body velocity in rg
uniform sampler2D fieldTex;  // stabilised mask field: r mask, g small blur, b wide blur
uniform sampler2D motionTex; // motion trail in r
uniform sampler2D s3Tex;
uniform float useMotion;
uniform float dt;
uniform float amount;
uniform float inertia;
uniform float seed;
uniform float stage;
uniform float aspect;
uniform float mFloor;
uniform float mCollide;
uniform float mG;
uniform float mTau;
uniform float mInherit;
uniform float mPop;
uniform float mSpin;
uniform float mLife;
uniform float mSizeMin;
uniform float mSizeMax;
uniform float mSpawn;
uniform float mDrip;
uniform float mTurb;
uniform float mSizeBy;
uniform float mRest;
uniform float mFric;

float h( vec2 p )
{
    p = fract( p * vec2( 123.34, 456.21 ) );
    p += dot( p, p + 45.32 );
    return fract( p.x * p.y );
}

// Gradient of the wide-blur channel, central differences 0.004 either side.
vec2 wideGrad( vec2 p )
{
    const float d = 0.004;
    return vec2( texture( fieldTex, p + vec2( d, 0.0 ) ).b - texture( fieldTex, p - vec2( d, 0.0 ) ).b,
                 texture( fieldTex, p + vec2( 0.0, d ) ).b - texture( fieldTex, p - vec2( 0.0, d ) ).b );
}

void main()
{
    int idx = int( gl_FragCoord.x );
    ivec2 tx = ivec2( idx, 0 );
    float i = float( idx );
    vec4 S0 = texelFetch( s0Tex, tx, 0 );
    vec4 S1 = texelFetch( s1Tex, tx, 0 );
    vec4 S2 = texelFetch( s2Tex, tx, 0 );
    vec4 S3 = texelFetch( s3Tex, tx, 0 );

    vec2 pos = S0.xy;
    vec2 vel = S0.zw;
    float life = S1.x, grav = S1.y, angle = S1.z, spin = S1.w;
    float size = S2.x, phase = S2.y, lifeT = S2.w;
    float z = S3.x, vz = S3.y, tilt = S3.z, tiltV = S3.w;
    float spawned = 0.0;
    float lifeS = S2.w > 0.1 ? S2.w : 1.0;

    if( life > 0.0 )
    {
        // Drag and gravity in closed form: frame-rate independent.
        float sizeMid = ( mSizeMin + mSizeMax ) * 0.5;
        float tau = mTau * clamp( size / max( sizeMid, 0.0001 ), 0.35, 2.8 );
        float k = exp( -dt / tau );
        vec2 gv = vec2( 0.0, -grav * tau );
        vec2 vOld = vel;
        vel = gv + ( vOld - gv ) * k;
        vel += ( vec2( h( vec2( i, seed ) ), h( vec2( seed, i + 5.0 ) ) ) - 0.5 ) * mTurb *
               vec2( 1.0 / aspect, 1.0 ) * sqrt( dt ) * 4.0;
        pos += gv * dt + ( vOld - gv ) * tau * ( 1.0 - k );

        // The body: bounce off with restitution and friction, then push out.
        float age = ( 1.0 - life ) * mLife;
        if( mCollide > 0.0 && age > 0.08 && abs( z ) < 0.28 )
        {
            vec4 F = texture( fieldTex, pos );
            if( F.r > 0.5 )
            {
                vec2 gr = wideGrad( pos );
                vec2 g = vec2( gr.x / aspect, gr.y );
                float gl = length( g );
                if( gl > 0.000001 )
                {
                    vec2 n = -g / gl;
                    vec2 v = vec2( vel.x * aspect, vel.y );
                    vec2 b = texture( physTex, pos ).rg * 1.6;
                    b.x *= aspect;
                    vec2 r = v - b;
                    float vn = dot( r, n );
                    if( vn < 0.0 )
                    {
                        vec2 t = r - vn * n;
                        float e = mRest * mCollide;
                        float f = mFric * mCollide;
                        r = -e * vn * n + t * ( 1.0 - f );
                        spin += ( t.x * n.y - t.y * n.x ) * 40.0 * f;
                        tiltV += abs( vn ) * 6.0 * f;
                        v = b + r;
                        vel = vec2( v.x / aspect, v.y );
                    }
                    float depth = max( ( F.g - 0.5 ) * 0.03, 0.0 ) + 0.004;
                    pos += vec2( n.x / aspect, n.y ) * depth * mCollide;
                }
            }
        }

        // Floor.
        if( mFloor > 0.5 && mCollide > 0.0 && grav > 0.05 )
        {
            float fy = 0.03 + size * 0.5;
            if( pos.y < fy )
            {
                pos.y = fy;
                if( vel.y < 0.0 )
                {
                    vel.y = -vel.y * mRest;
                    if( vel.y < 0.06 ) vel.y = 0.0;
                    vel.x *= 1.0 - mFric * 0.7;
                    spin *= 0.4;
                    tiltV *= 0.3;
                }
                vel.x *= exp( -dt * 6.0 * mFric );
                tilt = mix( tilt, floor( tilt / 3.14159 + 0.5 ) * 3.14159, 0.25 );
            }
        }

        // Side walls.
        if( mCollide > 0.0 )
        {
            if( pos.x < 0.0 && vel.x < 0.0 )
            {
                pos.x = 0.0;
                vel.x = -vel.x * mRest;
            }
            if( pos.x > 1.0 && vel.x > 0.0 )
            {
                pos.x = 1.0;
                vel.x = -vel.x * mRest;
            }
        }

        vz *= k;
        z = clamp( z + vz * dt, -1.1, 3.0 );
        angle += spin * dt;
        spin *= exp( -dt / 1.5 );
        tilt += tiltV * dt;
        tiltV *= exp( -dt / 2.0 );
        life -= dt / ( mLife * lifeS );
        if( pos.x < -0.2 || pos.x > 1.2 || pos.y < -0.2 || pos.y > 1.35 ) life = 0.0;
    }
    else if( h( vec2( i, seed ) ) < min( amount * 0.6 * mSpawn, 0.95 ) )
    {
        for( int kk = 0; kk < 24; ++kk )
        {
            float k = float( kk );
            vec2 c = vec2( h( vec2( i * 1.37 + k, seed * 1.1 ) ),
                           h( vec2( k * 2.11 + i, seed * 1.7 + 3.0 ) ) );
            vec2 bv = texture( physTex, c ).rg * 1.6;
            float speed = length( bv * vec2( aspect, 1.0 ) );
            float edge = 1.0 - abs( texture( fieldTex, c ).b - 0.5 ) * 2.0;
            float motion = useMotion > 0.5 ? texture( motionTex, c ).r : 1.0;
            if( edge < 0.35 || motion < 0.3 || texture( fxTex, c ).a < 0.6 ) continue;
            vec2 gb = wideGrad( c );
            float gbl = length( gb );
            vec2 nout = gbl > 0.00001 ? -gb / gbl : vec2( 0.0 );
            bool drip = mDrip > 0.0 && nout.y < -0.55 && speed < 0.15;
            if( speed < 0.15 && !drip ) continue;
            if( drip && h( vec2( i + 3.0, seed * 2.3 ) ) > 0.25 ) continue;

            vec4 hh = vec4( h( vec2( i, seed + 7.0 ) ), h( vec2( i + 9.0, seed ) ),
                            h( vec2( seed, i * 3.0 ) ), h( vec2( seed * 0.7, i + 11.0 ) ) );
            float strong = smoothstep( 0.15, 1.2, speed );
            pos = c;
            z = 0.0;
            life = 1.0;
            angle = 0.0;
            tilt = 0.0;
            spawned = 1.0;
            vec2 inh = bv * mInherit * inertia;
            if( drip )
            {
                vel = vec2( 0.0, -0.05 );
                vz = 0.0;
            }
            else
            {
                vel = inh + nout * ( mPop * ( 0.6 + 0.8 * hh.z ) * ( 0.5 + strong ) ) *
                                vec2( 1.0 / aspect, 1.0 ) * inertia +
                      ( hh.xy - 0.5 ) * vec2( 0.14 / aspect, 0.14 ) * ( 0.5 + strong );
                vz = ( hh.w - 0.5 ) * 2.0 * ( mPop * 1.8 + 0.15 ) * ( 0.4 + strong ) * inertia;
            }
            grav = ( mG >= 0.0 && mG < 0.5 ) ? 0.02 + 0.12 * hh.x : mG * ( 0.8 + 0.4 * hh.x );
            spin = ( hh.y - 0.5 ) * 2.0 * mSpin * ( 0.5 + strong );
            tiltV = ( hh.z - 0.5 ) * 2.0 * ( mSpin * 1.2 + 0.4 ) * ( 0.4 + strong );
            float sMid = ( mSizeMin + mSizeMax ) * 0.5;
            float goal = mSizeBy >= 0.0 ? mSizeMax : mSizeMin;
            size = mix( sMid, goal, strong * abs( mSizeBy ) ) * ( 0.65 + 0.7 * hh.z );
            size *= exp( ( hh.w - 0.5 ) * 1.9 );
            size = clamp( size, mSizeMin * 0.4, mSizeMax * 2.0 );
            float massK = clamp( size / max( sMid, 0.0001 ), 0.4, 2.5 );
            if( !drip )
                vel = ( vel - inh ) / sqrt( massK ) + inh * ( 0.7 + 0.6 * fract( hh.y * 5.3 ) );
            lifeT = 0.6 + 0.8 * fract( hh.x * 7.31 + hh.w );
            phase = hh.x * 97.0;
            break;
        }
    }

    if( stage < 0.5 ) fragColor = vec4( pos, vel );
    else if( stage < 1.5 ) fragColor = vec4( max( life, 0.0 ), grav, angle, spin );
    else if( stage < 2.5 ) fragColor = vec4( size, phase, spawned, lifeT );
    else fragColor = vec4( z, vz, tilt, tiltV );
}
