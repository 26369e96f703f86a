// ---------------------------------------------------------------------------
// VeyraFX common
// The library every effect program sees in front of its own code: the
// framework's textures and values, access to the input and the analysis
// fields, hashing and noise, compositing, the 3D look and the brand overlay.
//
// Conventions
//   Colours passed between functions are premultiplied; names ending in PM
//   return premultiplied colour. A straight colour is rgb / a when a > 1e-4,
//   else black.
//   uv space: 0..1 over the visible picture, origin bottom-left. The input is
//   read at clamp( uv, 0, 1 ) * maxUV.
//   P space: height 1, width ASPECT(); P = ( uv.x * ASPECT(), uv.y ). One
//   output pixel is PX() P units.
//
// Besides its own uniforms the library reads resolution, time and
// inputTexture and the parameters Scope, Mask_Source, Luma_Key and Inertia,
// which every program of the framework declares in its header. Its calls of
// smoothstep, normalize, sqrt, pow, atan, log2 and log run as the fx versions.
// ---------------------------------------------------------------------------

#define PI 3.14159265359
#define TAU 6.28318530718

uniform vec2 maxUV;          // used part of the input texture
uniform sampler2D maskField; // FX_UNIT_MASK_FIELD: r mask, g small blur, b large blur, a luma
uniform vec2 fieldTexel;     // one analysis-field texel in uv
uniform float beatClock;     // host bars elapsed, fractional
uniform sampler2D motionField; // FX_UNIT_MOTION_FIELD: r motion history, g raw motion, b luma
uniform sampler2D physField;   // FX_UNIT_PHYS_FIELD: rg body velocity (uv/s), ba spring displacement (uv)
uniform sampler2D stateTex;    // FX_UNIT_STATE: previous state result
uniform vec2 stateTexel;
uniform float stateDt; // seconds since the previous frame
uniform int stateIter; // number of the state pass within the frame
uniform sampler2D echoTex0; // FX_UNIT_ECHO0 + 0..3: past frames, newest first
uniform sampler2D echoTex1;
uniform sampler2D echoTex2;
uniform sampler2D echoTex3;
uniform vec4 echoAge; // age of each past frame in seconds
uniform int echoCount;
uniform sampler2D preTex; // FX_UNIT_PRE: pre-pass result
uniform vec2 preTexel;
uniform sampler2D brandTex;  // FX_UNIT_BRAND_TEX: text lines, one per row, coverage in red
uniform vec4 brandRow[16];   // per line: used u width, v top, v bottom, width in line heights
uniform int brandLines;      // number of text lines
uniform sampler2D brandLogo; // FX_UNIT_BRAND_LOGO: logo, premultiplied, mipmapped
uniform vec4 brandLogoInfo;  // loaded, width / height, placement, opacity
uniform vec4 brandLogoPos;   // x, y offset (screen fractions), size, logo height in texels
uniform sampler2DArray fxDisplace; // FX_UNIT_DISPLACE: the inertia look's displacement per pixel
uniform ivec3 fxDisplaceAt;  // the target's origin in window pixels; log2 of the block side

// --- coordinates and small maths -------------------------------------------

float ASPECT() { return resolution.x / max( resolution.y, 1.0 ); }
float PX() { return 1.0 / max( resolution.y, 1.0 ); }
vec2 toP( vec2 uv ) { return vec2( uv.x * ASPECT(), uv.y ); }
vec2 toUV( vec2 P ) { return vec2( P.x / ASPECT(), P.y ); }

mat2 rot2( float a )
{
    float c = cos( a ), s = sin( a );
    return mat2( c, s, -s, c );
}

float luma( vec3 c ) { return dot( c, vec3( 0.299, 0.587, 0.114 ) ); }

// Four-stop ramp over t in 0..1.
vec3 grad4( float t, vec3 a, vec3 b, vec3 c, vec3 d )
{
    t = clamp( t, 0.0, 1.0 ) * 3.0;
    if( t < 1.0 ) return mix( a, b, t );
    if( t < 2.0 ) return mix( b, c, t - 1.0 );
    return mix( c, d, t - 2.0 );
}

// 0xRRGGBB to a colour.
vec3 hex( int h ) { return vec3( ( h >> 16 ) & 255, ( h >> 8 ) & 255, h & 255 ) / 255.0; }

vec3 straightOf( vec4 c ) { return c.a > 1e-4 ? c.rgb / c.a : vec3( 0.0 ); }

// --- access ------------------------------------------------------------------

// The input at p, filtered bilinearly here in float. The input is 8-bit, and a
// filtered read of it keeps as many bits of the weights as the implementation
// likes (llvmpipe keeps 8): between texel centres, as a displaced look reads,
// that moves a colour by up to 1/512 of its step to the next texel, which a
// steep key such as the luma key makes a visible difference. Texels past the
// visible part (the host's padding, whose content is not ours) are never read.
vec4 srcPM( vec2 p )
{
    vec2 size = vec2( textureSize( inputTexture, 0 ) );
    ivec2 hi = max( ivec2( floor( maxUV * size + 0.5 ) ) - 1, ivec2( 0 ) );
    vec2 f = clamp( p, 0.0, 1.0 ) * maxUV * size - 0.5;
    vec2 i = floor( f );
    vec2 w = f - i;
    ivec2 p0 = clamp( ivec2( i ), ivec2( 0 ), hi );
    ivec2 p1 = clamp( ivec2( i ) + 1, ivec2( 0 ), hi );
    vec4 bottom = mix( texelFetch( inputTexture, p0, 0 ), texelFetch( inputTexture, ivec2( p1.x, p0.y ), 0 ), w.x );
    vec4 top = mix( texelFetch( inputTexture, ivec2( p0.x, p1.y ), 0 ), texelFetch( inputTexture, p1, 0 ), w.x );
    return mix( bottom, top, w.y );
}
vec3 srcRGB( vec2 p ) { return straightOf( srcPM( p ) ); }
vec4 field( vec2 p ) { return texture( maskField, clamp( p, 0.0, 1.0 ) ); }
vec4 motionAt( vec2 p ) { return texture( motionField, clamp( p, 0.0, 1.0 ) ); }
vec2 bodyVel( vec2 p ) { return texture( physField, clamp( p, 0.0, 1.0 ) ).rg; }
vec2 inertiaD( vec2 p ) { return texture( physField, clamp( p, 0.0, 1.0 ) ).ba; }

// The inertia look's displacement of this pixel (in uv), made per frame by
// the framework: pixel phase p = ( y mod B ) * B + x mod B of a block of
// B x B pixels is in layer p / 2, in xy for even p and zw for odd p.
vec2 fxDisplacement()
{
    ivec2 p = ivec2( gl_FragCoord.xy ) - fxDisplaceAt.xy;
    int s = fxDisplaceAt.z;
    ivec2 at = p & ( ( 1 << s ) - 1 );
    int phase = ( at.y << s ) | at.x;
    vec4 q = texelFetch( fxDisplace, ivec3( p >> s, phase >> 1 ), 0 );
    return ( phase & 1 ) == 0 ? q.xy : q.zw;
}

// Body velocity in P units per second.
vec2 bodyVelP( vec2 p )
{
    vec2 v = bodyVel( p ) * 1.6;
    return vec2( v.x * ASPECT(), v.y );
}

// Spring displacement in P units, scaled by the Inertia parameter.
vec2 inertiaP( vec2 p )
{
    vec2 d = inertiaD( p );
    return vec2( d.x * ASPECT(), d.y ) * Inertia;
}

// Past frame i (0 newest); any index above 2 reads the oldest unit.
vec4 echoAt( int i, vec2 p )
{
    p = clamp( p, 0.0, 1.0 );
    if( i == 0 ) return texture( echoTex0, p );
    if( i == 1 ) return texture( echoTex1, p );
    if( i == 2 ) return texture( echoTex2, p );
    return texture( echoTex3, p );
}

vec4 stateAt( vec2 p ) { return texture( stateTex, clamp( p, 0.0, 1.0 ) ); }
vec4 preAt( vec2 p ) { return texture( preTex, clamp( p, 0.0, 1.0 ) ); }

// Unfiltered texel under p, for per-cell data.
vec4 stateCell( vec2 p )
{
    ivec2 s = textureSize( stateTex, 0 );
    return texelFetch( stateTex, clamp( ivec2( p * vec2( s ) ), ivec2( 0 ), max( s - 1, ivec2( 0 ) ) ), 0 );
}
vec4 preCell( vec2 p )
{
    ivec2 s = textureSize( preTex, 0 );
    return texelFetch( preTex, clamp( ivec2( p * vec2( s ) ), ivec2( 0 ), max( s - 1, ivec2( 0 ) ) ), 0 );
}

// Person mask of an input sample already read at the pixel (see maskAt).
float maskOf( vec4 c )
{
    if( Scope < 0.5 ) return 1.0;
    int m = int( Mask_Source + 0.5 );
    if( m == 1 ) return smoothstep( Luma_Key - 0.04, Luma_Key + 0.04, luma( straightOf( c ) ) ) * step( 1e-4, c.a );
    if( m == 2 ) return 1.0;
    return c.a;
}

// Person mask: 1 everywhere under "Full Frame", else the input's alpha, or a
// soft luma key when Mask_Source is "Luma Key".
float maskAt( vec2 p )
{
    if( Scope < 0.5 ) return 1.0;
    return maskOf( srcPM( p ) );
}

// Gradient of field channel ch (0..3); points into the person.
vec2 fieldGrad( vec2 p, int ch )
{
    vec2 e = fieldTexel * 1.5;
    int k = clamp( ch, 0, 3 );
    float gx = field( p + vec2( e.x, 0.0 ) )[k] - field( p - vec2( e.x, 0.0 ) )[k];
    float gy = field( p + vec2( 0.0, e.y ) )[k] - field( p - vec2( 0.0, e.y ) )[k];
    return vec2( gx, gy ) / ( 2.0 * e );
}

// --- hashing and noise -------------------------------------------------------
// The hashes take the fraction of products in the thousands, so one rounding
// more or less moves a hash whose product lies near a whole number from about
// 1 to about 0. An implementation may fuse a multiply and an add into one
// rounding, and may sum a dot product in any order; here every step is
// precise and every sum written out, so that each operation rounds once, in
// the order written, on every implementation.

float hashDot( vec3 a, vec3 b )
{
    precise float d = a.x * b.x + a.y * b.y + a.z * b.z;
    return d;
}

float hash11( float p )
{
    precise float q = fract( p * 0.1031 );
    q *= q + 33.33;
    q *= q + q;
    return fract( q );
}

float hash21( vec2 p )
{
    precise vec3 p3 = fract( p.xyx * 0.1031 );
    p3 += hashDot( p3, p3.yzx + 33.33 );
    precise float h = ( p3.x + p3.y ) * p3.z;
    return fract( h );
}

vec2 hash22( vec2 p )
{
    precise vec3 p3 = fract( p.xyx * vec3( 0.1031, 0.1030, 0.0973 ) );
    p3 += hashDot( p3, p3.yzx + 33.33 );
    precise vec2 h = ( p3.xx + p3.yz ) * p3.zy;
    return fract( h );
}

vec3 hash32( vec2 p )
{
    precise vec3 p3 = fract( p.xyx * vec3( 0.1031, 0.1030, 0.0973 ) );
    p3 += hashDot( p3, p3.yxz + 33.33 );
    precise vec3 h = ( p3.xxy + p3.yzz ) * p3.zyx;
    return fract( h );
}

// Value noise, 0..1.
float vnoise( vec2 p )
{
    vec2 i = floor( p );
    vec2 f = fract( p );
    vec2 u = f * f * ( 3.0 - 2.0 * f );
    float a = hash21( i );
    float b = hash21( i + vec2( 1.0, 0.0 ) );
    float c = hash21( i + vec2( 0.0, 1.0 ) );
    float d = hash21( i + vec2( 1.0, 1.0 ) );
    return mix( mix( a, b, u.x ), mix( c, d, u.x ), u.y );
}

// 3D simplex noise (the common GLSL formulation with a permutation
// polynomial and gradients from a 7 x 7 grid), about -1..1.
vec3 _m289( vec3 x ) { return x - floor( x * ( 1.0 / 289.0 ) ) * 289.0; }
vec4 _m289( vec4 x ) { return x - floor( x * ( 1.0 / 289.0 ) ) * 289.0; }
vec4 _perm( vec4 x ) { return _m289( ( ( x * 34.0 ) + 1.0 ) * x ); }
vec4 _tis( vec4 r ) { return 1.79284291400159 - 0.85373472095314 * r; }

float snoise( vec3 v )
{
    const vec2 C = vec2( 1.0 / 6.0, 1.0 / 3.0 );
    const vec4 D = vec4( 0.0, 0.5, 1.0, 2.0 );

    // First corner of the simplex and the offsets to the other three.
    vec3 i = floor( v + dot( v, C.yyy ) );
    vec3 x0 = v - i + dot( i, C.xxx );
    vec3 g = step( x0.yzx, x0.xyz );
    vec3 l = 1.0 - g;
    vec3 i1 = min( g.xyz, l.zxy );
    vec3 i2 = max( g.xyz, l.zxy );
    vec3 x1 = x0 - i1 + C.xxx;
    vec3 x2 = x0 - i2 + C.yyy;
    vec3 x3 = x0 - D.yyy;

    // Hash of the four corners.
    i = _m289( i );
    vec4 p = _perm( _perm( _perm( i.z + vec4( 0.0, i1.z, i2.z, 1.0 ) ) + i.y + vec4( 0.0, i1.y, i2.y, 1.0 ) ) +
                    i.x + vec4( 0.0, i1.x, i2.x, 1.0 ) );

    // Gradients: 7 x 7 points over a square, mapped onto an octahedron.
    float n_ = 0.142857142857;
    vec3 ns = n_ * D.wyz - D.xzx;
    vec4 j = p - 49.0 * floor( p * ns.z * ns.z );
    vec4 x_ = floor( j * ns.z );
    vec4 y_ = floor( j - 7.0 * x_ );
    vec4 x = x_ * ns.x + ns.yyyy;
    vec4 y = y_ * ns.x + ns.yyyy;
    vec4 h = 1.0 - abs( x ) - abs( y );
    vec4 b0 = vec4( x.xy, y.xy );
    vec4 b1 = vec4( x.zw, y.zw );
    vec4 s0 = floor( b0 ) * 2.0 + 1.0;
    vec4 s1 = floor( b1 ) * 2.0 + 1.0;
    vec4 sh = -step( h, vec4( 0.0 ) );
    vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy;
    vec4 a1 = b1.xzyw + s1.xzyw * sh.zzww;
    vec3 p0 = vec3( a0.xy, h.x );
    vec3 p1 = vec3( a0.zw, h.y );
    vec3 p2 = vec3( a1.xy, h.z );
    vec3 p3 = vec3( a1.zw, h.w );

    vec4 norm = _tis( vec4( dot( p0, p0 ), dot( p1, p1 ), dot( p2, p2 ), dot( p3, p3 ) ) );
    p0 *= norm.x;
    p1 *= norm.y;
    p2 *= norm.z;
    p3 *= norm.w;

    // Falloff max( 0.6 - d^2, 0 )^4 around each corner.
    vec4 m = max( 0.6 - vec4( dot( x0, x0 ), dot( x1, x1 ), dot( x2, x2 ), dot( x3, x3 ) ), 0.0 );
    m = m * m;
    return 42.0 * dot( m * m, vec4( dot( p0, x0 ), dot( p1, x1 ), dot( p2, x2 ), dot( p3, x3 ) ) );
}

// Five octaves of value noise, 0..1.
float fbm2( vec2 p )
{
    mat2 r = rot2( 0.5 );
    float s = 0.0, a = 0.5;
    for( int k = 0; k < 5; ++k )
    {
        s += a * vnoise( p );
        p = r * p * 2.03 + 11.7;
        a *= 0.5;
    }
    return s / 0.96875;
}

// Four octaves of simplex noise, about 0..1.
float fbm3( vec3 p )
{
    float s = 0.0, a = 0.5;
    for( int k = 0; k < 4; ++k )
    {
        s += a * snoise( p );
        p = p * 2.02 + vec3( 5.1, 1.7, 9.3 );
        a *= 0.5;
    }
    return 0.5 + 0.5 * s / 0.9375;
}

// --- compositing -------------------------------------------------------------

vec4 outPM( vec3 c, float a )
{
    a = clamp( a, 0.0, 1.0 );
    return vec4( clamp( c, 0.0, 1.0 ) * a, a );
}

// The final guard: a valid premultiplied colour, transparent black for any
// NaN or infinity (hosts show bright fringes for rgb above alpha).
vec4 safePM( vec4 c )
{
    if( any( isnan( c ) ) || any( isinf( c ) ) ) return vec4( 0.0 );
    c = clamp( c, 0.0, 1.0 );
    return vec4( min( c.rgb, vec3( c.a ) ), c.a );
}

vec4 over( vec4 top, vec4 under ) { return top + under * ( 1.0 - top.a ); }

// Premultiplied hud over a straight colour with its alpha.
void hudOver( inout vec3 col, inout float alpha, vec4 hud )
{
    float na = hud.a + alpha * ( 1.0 - hud.a );
    if( na > 1e-4 ) col = ( hud.rgb + col * alpha * ( 1.0 - hud.a ) ) / na;
    alpha = na;
}

// --- 3D look -----------------------------------------------------------------

// Mask field at uv and its four neighbours e away.
struct FieldCross
{
    vec4 c, x1, x0, y1, y0;
};

FieldCross fieldCross( vec2 uv, vec2 e )
{
    FieldCross f;
    f.c = field( uv );
    f.x1 = field( uv + vec2( e.x, 0.0 ) );
    f.x0 = field( uv - vec2( e.x, 0.0 ) );
    f.y1 = field( uv + vec2( 0.0, e.y ) );
    f.y0 = field( uv - vec2( 0.0, e.y ) );
    return f;
}

// Slope of the blurred body (mostly large blur, some small blur).
vec2 bodySlope( FieldCross f )
{
    const vec4 w = vec4( 0.0, 0.35, 0.65, 0.0 );
    return vec2( dot( f.x1 - f.x0, w ), dot( f.y1 - f.y0, w ) );
}

// Slope of the luma inside the mask.
vec2 lumaSlope( FieldCross f )
{
    return vec2( f.x1.a - f.x0.a, f.y1.a - f.y0.a ) * step( 0.2, f.c.r );
}

// Volume look of a keyed silhouette; a flat, unkeyed input keeps its look.
vec3 vol3D( vec3 col, vec2 uv, float amt )
{
    if( amt <= 0.001 ) return col;
    FieldCross f = fieldCross( uv, fieldTexel * 2.0 );
    vec2 gB = bodySlope( f );
    vec2 gL = lumaSlope( f );
    vec2 gM = vec2( f.x1.r - f.x0.r, f.y1.r - f.y0.r );

    vec3 N = normalize( vec3( -( gB * 7.0 + gM * 1.2 + gL * 1.8 ), 1.0 ) );
    vec3 Ld = normalize( vec3( -0.45, 0.55, 0.7 ) );
    vec3 H = normalize( Ld + vec3( 0.0, 0.0, 1.0 ) );

    // Lighting of a flat surface, so that flat stays unchanged.
    float flatD = 0.3 + Ld.z;
    float flatS = pow( H.z, 40.0 );
    float dif = ( 0.3 + clamp( dot( N, Ld ), 0.0, 1.0 ) ) / flatD;
    float rim = pow( 1.0 - clamp( N.z, 0.0, 1.0 ), 1.6 );
    float spc = max( pow( clamp( dot( N, H ), 0.0, 1.0 ), 40.0 ) - flatS, 0.0 );
    float ao = mix( 1.0, smoothstep( 0.0, 0.6, f.c.b ) * 0.45 + 0.55, step( 0.02, 1.0 - f.c.b ) );

    vec3 lit = col * dif * ao + ( col * 0.6 + 0.4 ) * rim * 0.7 + spc * 0.55;
    return mix( col, lit, amt * smoothstep( 0.02, 0.25, f.c.r + f.c.g * 0.5 ) );
}

vec4 vol3DPM( vec4 pm, vec2 uv, float amt )
{
    return vec4( vol3D( straightOf( pm ), uv, amt ) * pm.a, pm.a );
}

// A glossy tube of the given colours along the silhouette; g is the mask
// field's cross 1.5 texels out at uv (fieldCross).
vec4 rimTube3( vec2 uv, FieldCross g, float width, vec3 c0, vec3 c1, vec3 hi, float gloss,
               float inset, float lumpy )
{
    if( width <= 0.001 ) return vec4( 0.0 );
    float hw = 0.05 + 0.14 * width;
    float cb = 0.5 + inset * 0.2;
    vec2 pp = uv * vec2( ASPECT(), 1.0 );
    float nz = ( fbm2( pp * 7.0 + vec2( 0.0, time * 0.1 ) ) - 0.5 ) * lumpy * 1.2;

    float b = g.c.b;
    float w = 1.0 - abs( b - cb ) / hw + nz;
    if( w <= 0.0 ) return vec4( 0.0 );

    float wx = abs( g.x1.b - cb ) - abs( g.x0.b - cb );
    float wy = abs( g.y1.b - cb ) - abs( g.y0.b - cb );
    float prof = sqrt( clamp( w, 0.0, 1.0 ) );
    vec3 N = normalize( vec3( vec2( wx, wy ) / hw * 5.0 / max( prof, 0.2 ) + nz * 0.6, 1.0 ) );
    vec3 Ld = normalize( vec3( -0.4, 0.6, 0.7 ) );

    float df = max( dot( N, Ld ), 0.0 );
    float sp = pow( max( dot( reflect( -Ld, N ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 ), 20.0 + 60.0 * gloss );
    float fr = pow( 1.0 - N.z, 2.0 );

    vec3 col = mix( c0, c1, df ) * ( 0.45 + 0.7 * df ) + hi * sp * ( 0.4 + gloss ) + c1 * fr * 0.35;
    float al = smoothstep( 0.0, 0.15, w );
    return vec4( col * al, al );
}

// The same, reading the cross itself.
vec4 rimTube3( vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset, float lumpy )
{
    return rimTube3( uv, fieldCross( uv, fieldTexel * 1.5 ), width, c0, c1, hi, gloss, inset, lumpy );
}

// The framework's 3D studio look over a finished effect colour: relief
// lighting with a key light that swings with the body's motion, a glossy rim
// tube and a soft drop shadow.
vec4 make3DPM( vec4 fx, vec2 uv, float relief, float edge, float shadow )
{
    FieldCross f = fieldCross( uv, fieldTexel * 2.0 );
    // The cross 1.5 texels out, read once for the rim's tint and its tube
    // (a renderer that reads textures in branches not taken reads it once).
    vec2 e15 = fieldTexel * 1.5;
    FieldCross f15 = fieldCross( uv, e15 );
    vec3 N = normalize( vec3( -( bodySlope( f ) * 7.5 + lumaSlope( f ) * 2.2 ) * relief, 1.0 ) );

    vec3 c = straightOf( fx );
    float cm = max( c.r, max( c.g, c.b ) );
    vec3 hueC = cm > 1e-3 ? c / cm : vec3( 1.0 );

    vec2 bv = bodyVel( uv ) * 1.6;
    vec3 Lk = normalize( vec3( -0.45 - bv.x * 0.5, 0.62 - bv.y * 0.5, 0.62 ) );
    vec3 Lr = normalize( vec3( 0.75, 0.25, -0.35 ) );
    vec3 Lf = normalize( vec3( 0.5, -0.3, 0.8 ) );
    vec3 V = vec3( 0.0, 0.0, 1.0 );

    float dk = max( dot( N, Lk ), 0.0 );
    float df = max( dot( N, Lf ), 0.0 );
    float wrapR = clamp( ( dot( N, Lr ) + 0.55 ) / 1.55, 0.0, 1.0 );
    float fres = pow( 1.0 - max( N.z, 0.0 ), 2.5 );
    float nh = max( dot( N, normalize( Lk + V ) ), 0.0 );
    float coat = pow( nh, 110.0 );
    float broad = pow( nh, 14.0 );
    float ao = mix( 0.55, 1.0, smoothstep( 0.45, 0.92, f.c.b ) );

    vec3 lit = c * ( vec3( 1.0, 0.96, 0.9 ) * dk + vec3( 0.75, 0.85, 1.0 ) * df * 0.28 + 0.4 ) * ao +
               vec3( 1.0, 0.97, 0.92 ) * ( coat * 0.95 + broad * 0.18 ) +
               mix( vec3( 0.65, 0.8, 1.0 ), hueC, 0.65 ) * fres * wrapR * 0.9;
    lit = 1.0 - exp( -lit * 1.7 );
    lit = mix( vec3( luma( lit ) ), lit, 1.18 );
    vec4 r = vec4( mix( c, lit, clamp( relief * 1.1, 0.0, 1.0 ) ) * fx.a, fx.a );

    // Rim tube tinted by the effect, or by the input just inside the edge.
    vec3 tint = c;
    if( fx.a <= 0.25 )
    {
        vec2 g = vec2( f15.x1.b - f15.x0.b, f15.y1.b - f15.y0.b ) / ( 2.0 * e15 ); // fieldGrad( uv, 2 )
        vec2 inw = length( g ) > 1e-3 ? normalize( g ) * 0.015 : vec2( 0.0 );
        vec4 s4 = srcPM( uv + inw );
        tint = s4.a > 1e-3 ? s4.rgb / s4.a : vec3( 0.6 );
    }
    vec4 rim = rimTube3( uv, f15, edge, tint * 0.3, tint * 1.15 + 0.05, vec3( 1.0 ), 0.9, 0.35, 0.55 );
    vec4 res = over( rim, r );

    float sh = smoothstep( 0.05, 0.55, field( uv - vec2( 0.02, -0.032 ) ).b ) * 0.55 +
               smoothstep( 0.3, 0.6, field( uv - vec2( 0.004, -0.006 ) ).b ) * 0.35;
    return over( res, vec4( 0.0, 0.0, 0.0, clamp( sh * shadow, 0.0, 0.9 ) * ( 1.0 - res.a ) ) );
}

// --- brand text ----------------------------------------------------------------
// Line k of the brand texture, drawn in P space. q is in line heights: x from 0
// to the line width, y from 0 at the bottom to 1 at the top.

bool brandLineOk( int k ) { return k >= 0 && k < min( brandLines, 16 ); }

float brandW( int k ) { return brandLineOk( k ) ? brandRow[k].w : 0.0; }

float brandInk( int k, vec2 q )
{
    if( !brandLineOk( k ) ) return 0.0;
    vec4 row = brandRow[k];
    // Written so that a NaN coordinate counts as outside.
    if( !( q.x >= 0.0 && q.x <= row.w && q.y >= 0.0 && q.y <= 1.0 ) ) return 0.0;
    // The texture has no mipmaps; an explicit level keeps this legal in branches.
    return textureLod( brandTex, vec2( q.x / max( row.w, 1e-4 ) * row.x, mix( row.z, row.y, q.y ) ), 0.0 ).r;
}

// Line k with its bottom-left corner at org and height h.
float brandText( int k, vec2 P, vec2 org, float h ) { return brandInk( k, ( P - org ) / h ); }

float brandL( int k, vec2 P, vec2 org, float h ) { return brandText( k, P, org, h ); }
float brandR( int k, vec2 P, vec2 org, float h ) { return brandText( k, P, org - vec2( brandW( k ) * h, 0.0 ), h ); }
float brandC( int k, vec2 P, vec2 org, float h )
{
    return brandText( k, P, org - vec2( brandW( k ) * h * 0.5, 0.0 ), h );
}

// Bold b: the line and a copy moved away from its anchored edge by b * 0.075 h.
float brandLB( int k, vec2 P, vec2 org, float h, float b )
{
    float t = brandL( k, P, org, h );
    if( b <= 0.0 ) return t;
    return max( t, brandL( k, P, org + vec2( b * 0.075 * h, 0.0 ), h ) );
}
float brandRB( int k, vec2 P, vec2 org, float h, float b )
{
    float t = brandR( k, P, org, h );
    if( b <= 0.0 ) return t;
    return max( t, brandR( k, P, org - vec2( b * 0.075 * h, 0.0 ), h ) );
}

// --- brand logo ----------------------------------------------------------------

bool brandHasLogo() { return brandLogoInfo.x > 0.5; }
bool brandWithText() { return brandHasLogo() && int( brandLogoInfo.z + 0.5 ) == 1; }
float brandLogoAsp() { return max( brandLogoInfo.y, 0.05 ); }

// Logo at q in 0..1 (origin bottom-left) at an explicit mip level: the logo is
// drawn inside per-pixel branches, where implicit derivatives are undefined.
vec4 brandLogoPML( vec2 q, float lod )
{
    if( !brandHasLogo() ) return vec4( 0.0 );
    if( !( all( greaterThanEqual( q, vec2( 0.0 ) ) ) && all( lessThanEqual( q, vec2( 1.0 ) ) ) ) ) return vec4( 0.0 );
    return textureLod( brandLogo, vec2( q.x, 1.0 - q.y ), lod ) * brandLogoInfo.w;
}

// Mip level for a logo drawn h P units (h * resolution.y pixels) tall.
float brandLogoLod( float h ) { return max( 0.0, log2( max( brandLogoPos.w, 1.0 ) / max( h * resolution.y, 1.0 ) ) ); }

vec4 brandLogoPM( vec2 q ) { return brandLogoPML( q, 0.0 ); }

// Logo box with its bottom-left corner at org and height h.
vec4 brandLogoAt( vec2 P, vec2 org, float h )
{
    return brandLogoPML( ( P - org ) / vec2( h * brandLogoAsp(), h ), brandLogoLod( h ) );
}

// Width a "With Text" logo takes in front of a text line of height h.
float brandLogoGap( float h )
{
    return brandWithText() ? h * 1.25 * brandLogoPos.z * brandLogoAsp() + h * 0.35 : 0.0;
}

// "With Text" logo in front of a text line starting at textOrg.
vec4 brandLogoBeside( vec2 P, vec2 textOrg, float h )
{
    if( !brandWithText() ) return vec4( 0.0 );
    float lh = h * 1.25 * brandLogoPos.z;
    vec2 org = vec2( textOrg.x - brandLogoGap( h ), textOrg.y + ( h - lh ) * 0.5 ) + brandLogoPos.xy * h * 3.0;
    return brandLogoAt( P, org, lh );
}

// "With Text" logo after a text line of width textW starting at textOrg.
vec4 brandLogoAfter( vec2 P, vec2 textOrg, float h, float textW )
{
    if( !brandWithText() ) return vec4( 0.0 );
    float lh = h * 1.25 * brandLogoPos.z;
    vec2 org = vec2( textOrg.x + textW + h * 0.35, textOrg.y + ( h - lh ) * 0.5 ) + brandLogoPos.xy * h * 3.0;
    return brandLogoAt( P, org, lh );
}

// Screen-anchored logo (placements 2 to 6) over the finished colour c.
vec4 brandScreen( vec4 c, vec2 uv )
{
    int pl = int( brandLogoInfo.z + 0.5 );
    if( !brandHasLogo() || pl < 2 ) return c;
    float A = ASPECT();
    float h = 0.16 * brandLogoPos.z;
    float w = h * brandLogoAsp();
    if( w > A * 0.92 )
    {
        h *= A * 0.92 / w;
        w = A * 0.92;
    }
    const float m = 0.045;
    vec2 org;
    if( pl == 2 ) org = vec2( m, 1.0 - m - h );
    else if( pl == 3 ) org = vec2( A - m - w, 1.0 - m - h );
    else if( pl == 4 ) org = vec2( m, m );
    else if( pl == 5 ) org = vec2( A - m - w, m );
    else org = vec2( ( A - w ) * 0.5, ( 1.0 - h ) * 0.5 );
    org += brandLogoPos.xy * vec2( A, 1.0 );
    vec4 l = brandLogoAt( toP( uv ), org, h );
    return l + c * ( 1.0 - l.a );
}
