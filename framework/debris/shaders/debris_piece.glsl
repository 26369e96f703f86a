// Shared by the debris bin and render passes (put after the version line):
// the hash, and where a piece lands on screen and how far it can reach.
const float DCAM = 2.0; // camera distance, about two frame heights
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float aspect;
uniform float lastDt;
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;

float h( vec2 p )
{
    p = fract( p * vec2( 123.34, 456.21 ) );
    p += dot( p, p + 45.32 );
    return fract( p.x * p.y );
}

struct Piece
{
    vec4 S0, S1, S2, S3;
    float persp; // perspective scale
    vec2 cp;     // centre, aspect space
    vec2 vP;     // velocity, aspect space
    float spd;
    float sz0;
    float ext;   // reach: no pixel farther than this from cp is touched
};

Piece piece( int i )
{
    Piece p;
    ivec2 t = ivec2( i, 0 );
    p.S0 = texelFetch( s0Tex, t, 0 );
    p.S1 = texelFetch( s1Tex, t, 0 );
    p.S2 = texelFetch( s2Tex, t, 0 );
    p.S3 = texelFetch( s3Tex, t, 0 );
    vec2 Q = vec2( aspect * 0.5, 0.5 );
    p.persp = DCAM / max( DCAM + p.S3.x, 0.35 );
    p.cp = Q + ( vec2( p.S0.x * aspect, p.S0.y ) - Q ) * p.persp;
    p.vP = vec2( p.S0.z * aspect, p.S0.w ) * p.persp;
    p.spd = length( p.vP );
    p.sz0 = p.S2.x * p.persp;
    p.ext = p.sz0 * ( 1.0 + mStretch * p.spd * 8.0 ) * ( 1.0 + mExpand ) * 1.7 + mFlutA * 0.2 +
            p.spd * lastDt * 1.5;
    return p;
}

// Does the floor-shadow term of this piece count at all (below the 8 % line)?
bool castsShadow( Piece p )
{
    return p.S0.y - 0.03 < 0.2 && p.S1.x >= 0.001;
}
