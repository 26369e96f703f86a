// VeyraFX safe maths: total versions of the built-ins that produce NaN or
// infinity at the edges of their domain. Effect code, the common library and
// the generated main() call these through the math sanitiser; this block is
// placed in front of them untouched, so it calls the real built-ins.

float fxPow( float x, float y ) { return pow( max( x, 1e-30 ), y ); }
vec2 fxPow( vec2 x, vec2 y ) { return pow( max( x, vec2( 1e-30 ) ), y ); }
vec3 fxPow( vec3 x, vec3 y ) { return pow( max( x, vec3( 1e-30 ) ), y ); }
vec4 fxPow( vec4 x, vec4 y ) { return pow( max( x, vec4( 1e-30 ) ), y ); }

float fxSqrt( float x ) { return sqrt( max( x, 0.0 ) ); }
vec2 fxSqrt( vec2 x ) { return sqrt( max( x, vec2( 0.0 ) ) ); }
vec3 fxSqrt( vec3 x ) { return sqrt( max( x, vec3( 0.0 ) ) ); }
vec4 fxSqrt( vec4 x ) { return sqrt( max( x, vec4( 0.0 ) ) ); }

float fxLog( float x ) { return log( max( x, 1e-30 ) ); }
vec3 fxLog( vec3 x ) { return log( max( x, vec3( 1e-30 ) ) ); }

float fxLog2( float x ) { return log2( max( x, 1e-30 ) ); }
vec3 fxLog2( vec3 x ) { return log2( max( x, vec3( 1e-30 ) ) ); }

// atan( 0, 0 ) is undefined; it is 0 here.
float fxAtan( float y, float x )
{
    return ( abs( x ) < 1e-20 && abs( y ) < 1e-20 ) ? 0.0 : atan( y, x );
}
float fxAtan( float yOverX ) { return atan( yOverX ); }

// A zero-length vector normalises to zero, or to the viewer axis for vec3
// (the usual use is a surface normal).
vec2 fxNormalize( vec2 v )
{
    float l = length( v );
    return l > 1e-20 ? v / l : vec2( 0.0 );
}
vec3 fxNormalize( vec3 v )
{
    float l = length( v );
    return l > 1e-20 ? v / l : vec3( 0.0, 0.0, 1.0 );
}
vec4 fxNormalize( vec4 v )
{
    float l = length( v );
    return l > 1e-20 ? v / l : vec4( 0.0 );
}

// Equal edges give a hard step at the edge instead of a division by zero.
float fxSmoothstep( float a, float b, float x )
{
    float d = b - a;
    float t = abs( d ) < 1e-20 ? step( a, x ) : clamp( ( x - a ) / d, 0.0, 1.0 );
    return t * t * ( 3.0 - 2.0 * t );
}
vec2 fxSmoothstep( vec2 a, vec2 b, vec2 x )
{
    vec2 d = b - a;
    vec2 t = mix( clamp( ( x - a ) / d, 0.0, 1.0 ), step( a, x ), lessThan( abs( d ), vec2( 1e-20 ) ) );
    return t * t * ( 3.0 - 2.0 * t );
}
vec3 fxSmoothstep( vec3 a, vec3 b, vec3 x )
{
    vec3 d = b - a;
    vec3 t = mix( clamp( ( x - a ) / d, 0.0, 1.0 ), step( a, x ), lessThan( abs( d ), vec3( 1e-20 ) ) );
    return t * t * ( 3.0 - 2.0 * t );
}
vec4 fxSmoothstep( vec4 a, vec4 b, vec4 x )
{
    vec4 d = b - a;
    vec4 t = mix( clamp( ( x - a ) / d, 0.0, 1.0 ), step( a, x ), lessThan( abs( d ), vec4( 1e-20 ) ) );
    return t * t * ( 3.0 - 2.0 * t );
}
vec2 fxSmoothstep( float a, float b, vec2 x ) { return fxSmoothstep( vec2( a ), vec2( b ), x ); }
vec3 fxSmoothstep( float a, float b, vec3 x ) { return fxSmoothstep( vec3( a ), vec3( b ), x ); }
vec4 fxSmoothstep( float a, float b, vec4 x ) { return fxSmoothstep( vec4( a ), vec4( b ), x ); }
