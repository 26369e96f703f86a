// Debris composite, at the host viewport: every piece as a lit, tumbling,
// perspective-scaled flake, drop, puff, spark or block of its atlas tile;
// pieces flying at the camera in front of the effect output, the others
// behind it, glow summed per layer, a soft contact shadow on the floor.
// The output is valid premultiplied colour. SHAPE (0-8, put before this
// text) is the material's shape: one program per shape, so that a pixel runs
// the code of its own shape only. Drawn on the 16 x 16 tiles whose bins list a
// piece (debris_tiles.glsl); the other tiles get the picture alone
// (debris_plain.glsl), which is what this program gives for them.
out vec4 fragColor;
uniform sampler2D fxTex;
uniform sampler2D atlasTex;
uniform sampler2D binTex;  // pieces per 16 x 16 tile (see the bin pass)
uniform vec4 hostVp;       // window position and size of the viewport
uniform float ptime;
uniform float mLife;
uniform float mTwinkle;
uniform float mAdditive;
uniform float mQuant;
uniform float mFlutW;

const int shape = SHAPE;
vec2 uv; // 0 to 1 over the viewport, from the window position (as the plain pass)

const vec3 Lk = vec3( -0.4472, 0.6202, 0.6202 );

vec3 unpm( vec4 c, vec3 d )
{
    return c.a > 0.001 ? c.rgb / c.a : d;
}

float sang( float y, float x )
{
    return abs( x ) + abs( y ) < 1e-20 ? 0.0 : atan( y, x );
}

vec4 tileSample( vec2 tile, vec2 q )
{
    return texture( atlasTex, ( tile + q ) / vec2( 12.0, 8.0 ) );
}

vec4 front = vec4( 0.0 ), back = vec4( 0.0 );
vec3 glowF = vec3( 0.0 ), glowB = vec3( 0.0 );
float floorShadow = 0.0;
vec3 env = vec3( 0.0 );    // light bounced from the effect around the pixel
vec3 fbBase = vec3( 0.0 ); // the effect at the floor below the pixel

void drawPiece( int i, vec2 P )
{
    Piece p = piece( i );
    float life = p.S1.x;
    float z = p.S3.x;
    vec2 dp0 = P - p.cp;

    float hgt = p.S0.y - 0.03;
    if( hgt < 0.2 && uv.y < 0.08 )
    {
        vec2 sp = vec2( P.x - p.cp.x, ( P.y - 0.03 ) * 5.0 );
        floorShadow = max( floorShadow, exp( -dot( sp, sp ) / max( 2.0 * p.sz0 * p.sz0, 1e-6 ) ) *
                                            exp( -max( hgt, 0.0 ) * 12.0 ) *
                                            ( life >= 0.001 ? 1.0 : 0.0 ) * 0.5 );
    }
    if( dot( dp0, dp0 ) > p.ext * p.ext || life <= 0.0 ) return;

    float age = ( 1.0 - life ) * mLife;
    float ph = p.S2.y;
    float endB = 1.0 - smoothstep( 0.0, 0.5, life );
    float sz = p.sz0 * ( 1.0 + mExpand * ( 1.0 - life ) ) * ( 1.0 + 0.35 * endB );
    vec2 fl = vec2( mFlutA / max( mFlutW, 0.001 ) * sin( mFlutW * age + ph ), 0.0 ) * p.persp;
    vec2 dp = dp0 - fl;
    float spd = p.spd;
    float blurLen = spd * lastDt * 0.5 / max( sz, 0.0001 );
    if( spd > 0.0001 && shape != 3 && shape != 6 )
    {
        vec2 e = p.vP / spd;
        dp -= e * dot( dp, e ) * ( 1.0 - 1.0 / ( 1.0 + blurLen ) );
    }
    if( mQuant > 0.5 )
    {
        float q = max( sz, 0.004 );
        dp = P - ( floor( p.cp / q ) + 0.5 ) * q;
    }
    float ang = p.S1.z + ( mFlutW > 0.0 ? 0.7 * sin( mFlutW * age + ph * 1.3 ) : 0.0 );
    float tilt = p.S3.z + ( mFlutW > 0.0 ? 0.9 * sin( mFlutW * 0.7 * age + ph ) : 0.0 );
    float ct = cos( tilt );
    float fore = max( abs( ct ), shape == 2 ? 0.38 : 0.2 );
    float ca = cos( ang ), sa = sin( ang );
    vec2 l = vec2( ca * dp.x + sa * dp.y, -sa * dp.x + ca * dp.y ) / sz;
    vec2 lf = vec2( l.x / fore, l.y );
    vec3 n = normalize( vec3( ca * sin( tilt ), sa * sin( tilt ), ct ) );
    float dif = abs( dot( n, Lk ) );
    float backside = ct < 0.0 ? 0.62 : 1.0;

    vec2 tile = vec2( float( i % 12 ), float( i / 12 ) );
    vec2 tuv = clamp( lf * 0.5 + 0.5, 0.02, 0.98 );
    vec4 c = vec4( 0.0 );
    float m = 0.0, emissive = 0.0, thick = 0.0;
    if( shape == 0 )
    {
        float th = sang( lf.y, lf.x );
        float rr = 0.72 + 0.14 * sin( 3.0 * th + ph ) + 0.08 * sin( 5.0 * th + 1.7 * ph );
        float r = length( lf );
        m = 1.0 - smoothstep( rr - 0.06, rr, r );
        thick = smoothstep( rr - 0.12 - ( 1.0 - fore ) * 0.25, rr - 0.04, r ) * 0.35;
        c = tileSample( tile, tuv );
    }
    else if( shape == 1 )
    {
        float nn = 3.0 + floor( fract( ph * 0.37 ) * 3.0 );
        float th = sang( lf.y, lf.x ) + ph;
        float rp = cos( 3.14159 / nn ) / cos( mod( th, 6.28318 / nn ) - 3.14159 / nn );
        float r = length( lf );
        m = 1.0 - smoothstep( 0.82 * rp - 0.03, 0.82 * rp, r );
        thick = smoothstep( 0.82 * rp - 0.1 - ( 1.0 - fore ) * 0.35, 0.82 * rp - 0.02, r );
        c = tileSample( tile, tuv );
        c.rgb += 0.3 * thick * c.a;
    }
    else if( shape == 2 )
    {
        float w = 0.42 * pow( max( 1.0 - lf.y * lf.y, 0.0 ), 0.7 );
        m = ( 1.0 - smoothstep( w - 0.05, w, abs( lf.x ) ) ) * ( abs( lf.y ) <= 1.0 ? 1.0 : 0.0 );
        thick = smoothstep( w - 0.1, w - 0.02, abs( lf.x ) ) * 0.25;
        c = tileSample( tile, tuv );
        c.rgb *= 0.85 + 0.3 * smoothstep( -0.4, 0.4, lf.x );
        c.rgb += vec3( 0.12, 0.14, 0.05 ) * exp( -90.0 * lf.x * lf.x ) * c.a;
    }
    else if( shape == 3 )
    {
        vec2 e = spd > 0.0001 ? p.vP / spd : vec2( 0.0, -1.0 );
        vec2 q = vec2( dot( dp, e ), e.x * dp.y - e.y * dp.x ) / sz;
        q.x /= 1.0 + mStretch * spd * 8.0 + blurLen;
        m = 1.0 - smoothstep( 0.85, 1.0, length( q ) );
        vec3 body = unpm( tileSample( tile, vec2( 0.5 ) ), vec3( 0.6 ) );
        vec3 nd = vec3( 0.9 * q, sqrt( max( 1.0 - 0.81 * dot( q, q ), 0.0 ) ) );
        float fr = pow( 1.0 - nd.z, 3.0 );
        vec3 col = mix( body * 1.05 + 0.08, env + body * 0.6 + 0.25, fr ) +
                   vec3( 1.0 ) * pow( max( reflect( -Lk, nd ).z, 0.0 ), 50.0 ) * 1.6;
        c = vec4( col, 0.85 + 0.15 * fr );
        n = nd;
        dif = 1.0;
        backside = 1.0;
    }
    else if( shape == 4 )
    {
        float rot = age * ( 0.6 + 0.4 * fract( ph ) );
        vec2 o1 = vec2( cos( ph + rot ), sin( ph + rot ) ) * 0.45;
        vec2 o2 = vec2( cos( 1.7 * ph - rot ), sin( 1.7 * ph - rot ) ) * 0.4;
        m = ( exp( -2.2 * dot( l, l ) ) + 0.7 * exp( -3.0 * dot( l - o1, l - o1 ) ) +
              0.6 * exp( -3.5 * dot( l - o2, l - o2 ) ) ) *
            0.32;
        c = vec4( unpm( tileSample( tile, clamp( l * 0.15 + 0.5, 0.02, 0.98 ) ), vec3( 0.5 ) ), 1.0 );
        emissive = mAdditive;
    }
    else if( shape == 5 )
    {
        float r = length( l );
        float tw = 0.55 + 0.45 * sin( ptime * ( 14.0 + 10.0 * fract( ph ) ) + 5.0 * ph );
        m = ( exp( -14.0 * r * r ) + ( exp( -22.0 * abs( l.x ) ) * exp( -1.5 * l.y * l.y ) +
                                      exp( -22.0 * abs( l.y ) ) * exp( -1.5 * l.x * l.x ) ) *
                                         0.5 ) *
            mix( 1.0, tw, mTwinkle );
        c = vec4( mix( unpm( tileSample( tile, vec2( 0.5 ) ), vec3( 1.0 ) ), vec3( 1.0 ), 0.35 ) * 1.6,
                  1.0 );
        emissive = 1.0;
    }
    else if( shape == 6 )
    {
        vec2 e = spd > 0.0001 ? p.vP / spd : vec2( 0.0, 1.0 );
        vec2 q = vec2( dot( dp, e ), e.x * dp.y - e.y * dp.x ) / sz;
        float len = 1.0 + mStretch * spd * 14.0 + blurLen;
        float along = clamp( q.x / len, -1.0, 0.3 );
        m = exp( -6.0 * q.y * q.y ) * smoothstep( -1.0, -0.2, along ) *
            ( 1.0 - smoothstep( 0.0, 0.3, q.x / len ) ) *
            mix( 1.0, 0.7 + 0.3 * sin( 30.0 * ptime + 7.0 * ph ), mTwinkle );
        float cool = smoothstep( 0.0, 1.0, age / max( mLife, 0.001 ) );
        vec3 hot = mix( unpm( tileSample( tile, vec2( 0.5 ) ), vec3( 1.0, 0.7, 0.3 ) ),
                        vec3( 1.0, 0.95, 0.8 ), 0.4 ) *
                   1.8;
        c = vec4( mix( hot, vec3( 1.0, 0.35, 0.08 ), cool * 0.6 ), 1.0 );
        emissive = 1.0;
    }
    else if( shape == 7 )
    {
        m = 1.0 - smoothstep( 0.7, 1.0, length( l ) );
        c = vec4( unpm( tileSample( tile, vec2( 0.5 ) ), vec3( 0.7 ) ) *
                      ( 0.8 + 0.4 * h( vec2( float( i ), 3.0 ) ) ),
                  1.0 );
    }
    else
    {
        // Blinks off in about 18 % of the 1/15-second slots.
        if( h( vec2( float( i ), floor( ptime * 15.0 ) ) ) < 0.18 ) return;
        vec2 lq = dp / sz;
        float mx = max( abs( lq.x ), abs( lq.y ) );
        m = mx <= 0.7 ? 1.0 : 0.0;
        thick = mx >= 0.55 ? 0.4 : 0.0;
        c = tileSample( tile, clamp( lq * 0.5 + 0.5, 0.02, 0.98 ) );
    }

    if( emissive < 0.5 && shape != 3 )
    {
        vec3 alb = unpm( c, vec3( 0.5 ) );
        float nearFloor = exp( -max( p.S0.y - 0.03, 0.0 ) * 10.0 );
        vec3 fb = fbBase * 0.25 * nearFloor;
        vec3 col = alb * ( 0.34 + 0.8 * dif ) * backside + env * alb * 0.45 + fb * alb;
        col = mix( col, col * 0.55, thick );
        if( shape == 1 || shape == 8 )
            col += vec3( 1.0 ) * pow( max( reflect( -Lk, n ).z, 0.0 ), 40.0 ) * 0.8;
        c = vec4( min( col, vec3( 1.0 ) ) * c.a, c.a );
    }
    c.rgb *= 0.72 + 0.56 * fract( ph * 3.17 );
    if( shape == 4 )
    {
        float g = 1.0 + mExpand * ( 1.0 - life );
        m /= g * g;
    }
    if( shape == 5 ) m += 0.18 / ( 1.0 + 10.0 * dot( l, l ) );
    float rb = length( lf );
    float blob = exp( -1.6 * rb * rb ) * 0.85;
    m = mix( m, min( m, blob ) + 0.35 * blob, endB ) * ( 1.0 - 0.85 * endB );
    float dof = clamp( abs( z ) * 0.35, 0.0, 0.6 );
    m *= 1.0 - 0.35 * dof;
    if( z > 0.0 ) c.rgb *= 1.0 - clamp( 0.18 * z, 0.0, 0.45 );
    m *= smoothstep( 0.0, 0.3, life ) / ( 1.0 + 0.3 * blurLen );
    if( m <= 0.001 ) return;

    bool isFront = z < -0.05;
    if( emissive > 0.0 )
    {
        vec3 g = c.rgb * m * emissive;
        if( isFront ) glowF += g;
        else glowB += g;
        c *= 1.0 - emissive;
    }
    c *= m;
    if( isFront ) front = c + front * ( 1.0 - c.a );
    else back = c + back * ( 1.0 - c.a );
}

void main()
{
    uv = ( gl_FragCoord.xy - hostVp.xy ) / hostVp.zw;
    vec4 f = texture( fxTex, uv );
    vec2 P = vec2( uv.x * aspect, uv.y );
    // The same for every piece of the pixel: fetched once.
    vec4 envS = texture( fxTex, uv + vec2( 0.05 / aspect, 0.0 ) ) +
                texture( fxTex, uv - vec2( 0.05 / aspect, 0.0 ) ) +
                texture( fxTex, uv + vec2( 0.0, 0.05 ) ) + texture( fxTex, uv - vec2( 0.0, 0.05 ) );
    env = unpm( envS / 4.0, vec3( 0.0 ) ) * min( envS.a / 4.0 + 0.15, 1.0 );
    fbBase = unpm( texture( fxTex, vec2( uv.x, 0.04 ) ), env );

    // The listed pieces in index order, in one loop (a software renderer runs
    // a loop body at least once, and both sides of every branch).
    uvec4 bits = uvec4( texelFetch( binTex, ivec2( ( gl_FragCoord.xy - hostVp.xy ) / 16.0 ), 0 ) );
    int w = 0;
    uint b = bits.x;
    for( ;; )
    {
        while( b == 0u && w < 3 )
        {
            ++w;
            b = bits[w];
        }
        if( b == 0u ) break;
        int k = findLSB( b );
        b &= b - 1u;
        drawPiece( w * 24 + k, P );
    }

    vec4 gB = vec4( glowB, clamp( max( glowB.r, max( glowB.g, glowB.b ) ), 0.0, 1.0 ) );
    vec4 gF = vec4( glowF, clamp( max( glowF.r, max( glowF.g, glowF.b ) ), 0.0, 1.0 ) );
    vec4 behind = back + gB * ( 1.0 - back.a );
    behind += vec4( 0.0, 0.0, 0.0, floorShadow ) * ( 1.0 - behind.a );
    vec4 res = f + behind * ( 1.0 - f.a );
    vec4 infront = front + gF * ( 1.0 - front.a );
    vec4 o = infront + res * ( 1.0 - infront.a );
    o.a = clamp( o.a, 0.0, 1.0 );
    o.rgb = clamp( o.rgb, vec3( 0.0 ), vec3( o.a ) );
    fragColor = o;
}
