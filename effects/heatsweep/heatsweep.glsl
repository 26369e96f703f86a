// ---------------------------------------------------------------------------
// ZEPH helpers
// HeatSweep: a heat-camera look. Inside the person mask the picture takes a
// false-colour heat palette, moving parts outside it leave grey ghosts, and a
// heads-up display draws temperature scales, captions and, around every
// tracked person, a frame, a name tag and a body temperature. All drawing is
// in P space (height 1, width ASPECT()).
// ---------------------------------------------------------------------------

// Opens main(): uv (effect coordinate), its P position, one texel, the source
// sample s4 with its alpha a, straight colour s and luma L.
#define SETUP vec2 uv = i_uv / maxUV; vec2 P = toP( uv ); vec2 tx = 1.0 / resolution; vec4 s4 = srcPM( uv ); float a = s4.a; vec3 s = s4.a > 1e-4 ? s4.rgb / s4.a : vec3( 0.0 ); float L = luma( s );

// Final output from the source sample o at uv: the effect colour with the
// Volume_3D look, mixed with the source by Mix.
vec4 finish( vec3 col, float alpha, vec2 uv, vec4 o )
{
    vec3 orig = o.a > 1e-4 ? o.rgb / o.a : vec3( 0.0 );
#if FX_VOLUME_3D
    vec3 v = vol3D( clamp( col, 0.0, 1.0 ), uv, Volume_3D );
#else
    vec3 v = clamp( col, 0.0, 1.0 ); // the lean program: Volume_3D is 0
#endif
    vec3 c = mix( orig, clamp( v, 0.0, 1.0 ), Mix );
    float aa = mix( o.a, clamp( alpha, 0.0, 1.0 ), Mix );
    return safePM( vec4( c * aa, aa ) );
}

vec4 finish( vec3 col, float alpha, vec2 uv ) { return finish( col, alpha, uv, srcPM( uv ) ); }

// Lays an opaque colour at the given coverage onto the (premultiplied) HUD.
void hudMark( inout vec4 hud, vec3 colour, float cov ) { hud = over( vec4( colour * cov, cov ), hud ); }

// --- tracked people (filled by the blob tracker) -----------------------------

#define MAXB 16
uniform vec4 blobBox[16];  // per blob: box ( x0, y0, x1, y1 ) in uv
uniform vec4 blobInfo[16]; // per blob: ( alpha, id, area, age )
uniform int blobCount;     // valid entries

// --- 5 x 7 pixel font ----------------------------------------------------------
// Glyph g is entries 7g .. 7g + 6, top row first; bit 4 is the left column.

const int FONT57[322] = int[322](
    14, 17, 17, 31, 17, 17, 17, //  0 A
    30, 17, 17, 30, 17, 17, 30, //  1 B
    14, 17, 16, 16, 16, 17, 14, //  2 C
    30, 17, 17, 17, 17, 17, 30, //  3 D
    31, 16, 16, 30, 16, 16, 31, //  4 E
    31, 16, 16, 30, 16, 16, 16, //  5 F
    14, 17, 16, 23, 17, 17, 15, //  6 G
    17, 17, 17, 31, 17, 17, 17, //  7 H
    14,  4,  4,  4,  4,  4, 14, //  8 I
     7,  2,  2,  2,  2, 18, 12, //  9 J
    17, 18, 20, 24, 20, 18, 17, // 10 K
    16, 16, 16, 16, 16, 16, 31, // 11 L
    17, 27, 21, 21, 17, 17, 17, // 12 M
    17, 17, 25, 21, 19, 17, 17, // 13 N
    14, 17, 17, 17, 17, 17, 14, // 14 O
    30, 17, 17, 30, 16, 16, 16, // 15 P
    14, 17, 17, 17, 21, 18, 13, // 16 Q
    30, 17, 17, 30, 20, 18, 17, // 17 R
    15, 16, 16, 14,  1,  1, 30, // 18 S
    31,  4,  4,  4,  4,  4,  4, // 19 T
    17, 17, 17, 17, 17, 17, 14, // 20 U
    17, 17, 17, 17, 17, 10,  4, // 21 V
    17, 17, 17, 21, 21, 21, 10, // 22 W
    17, 17, 10,  4, 10, 17, 17, // 23 X
    17, 17, 10,  4,  4,  4,  4, // 24 Y
    31,  1,  2,  4,  8, 16, 31, // 25 Z
    14, 17, 19, 21, 25, 17, 14, // 26 0
     4, 12,  4,  4,  4,  4, 14, // 27 1
    14, 17,  1,  2,  4,  8, 31, // 28 2
    31,  2,  4,  2,  1, 17, 14, // 29 3
     2,  6, 10, 18, 31,  2,  2, // 30 4
    31, 16, 30,  1,  1, 17, 14, // 31 5
     6,  8, 16, 30, 17, 17, 14, // 32 6
    31,  1,  2,  4,  8,  8,  8, // 33 7
    14, 17, 17, 14, 17, 17, 14, // 34 8
    14, 17, 17, 15,  1,  2, 12, // 35 9
     0,  0,  0,  0,  0,  0,  0, // 36 space
     0,  0,  0, 31,  0,  0,  0, // 37 -
     4,  4,  4,  4,  4,  0,  4, // 38 !
     0,  0,  0,  0,  0, 12, 12, // 39 .
    14, 17,  1,  2,  4,  0,  4, // 40 ?
     0, 12, 12,  0, 12, 12,  0, // 41 :
     1,  2,  2,  4,  8,  8, 16, // 42 /
    25, 26,  2,  4,  8, 11, 19, // 43 %
     0,  4,  4, 31,  4,  4,  0, // 44 +
    12, 18, 18, 12,  0,  0,  0  // 45 degree
);

// Glyph in a 6 x 8 pixel cell (one pixel of spacing right and below); lp in
// [0, 1)^2 inside the cell.
float glyph57( vec2 lp, int code )
{
    if( !( lp.x >= 0.0 && lp.x < 1.0 && lp.y >= 0.0 && lp.y < 1.0 ) || code < 0 || code > 45 ) return 0.0;
    ivec2 c = ivec2( floor( lp * vec2( 6.0, 8.0 ) ) );
    if( c.x > 4 || c.y < 1 || c.y > 7 ) return 0.0;
    return float( ( FONT57[7 * code + 7 - c.y] >> ( 4 - c.x ) ) & 1 );
}

// v with one decimal and a degree sign and C, in six cells 0.75 h wide,
// bottom-left corner at org ("37.0" then degree then C; no hundreds digit).
float numC( vec2 P, vec2 org, float h, float v )
{
    vec2 q = ( P - org ) / vec2( 0.75 * h, h );
    float ci = floor( q.x );
    if( !( q.y >= 0.0 && q.y < 1.0 && ci >= 0.0 && ci <= 5.0 ) ) return 0.0;
    int iv = int( abs( floor( v * 10.0 + 0.5 ) ) );
    int cell = int( ci );
    int code = 2;                              // C
    if( cell == 0 ) code = 26 + ( iv / 100 ) % 10; // tens
    else if( cell == 1 ) code = 26 + ( iv / 10 ) % 10; // units
    else if( cell == 2 ) code = 39;                // .
    else if( cell == 3 ) code = 26 + iv % 10;      // tenths
    else if( cell == 4 ) code = 45;                // degree sign
    return glyph57( vec2( fract( q.x ), q.y ), code );
}

// --- heat palette --------------------------------------------------------------

const vec3 THERM[9] = vec3[9]( vec3( 0.391, 0.192, 0.241 ), vec3( 0.461, 0.209, 0.285 ), vec3( 0.656, 0.184, 0.571 ),
                               vec3( 0.796, 0.182, 0.667 ), vec3( 0.854, 0.191, 0.601 ), vec3( 0.885, 0.205, 0.533 ),
                               vec3( 0.893, 0.276, 0.451 ), vec3( 0.905, 0.380, 0.297 ), vec3( 0.918, 0.659, 0.274 ) );

vec3 thermPink( float x )
{
    x = clamp( x, 0.0, 1.0 ) * 8.0;
    int i = clamp( int( x ), 0, 7 );
    // The two stops by selection: an index into the table per pixel costs
    // more on a renderer that runs the program on the CPU.
    vec3 lo = THERM[0], hi = THERM[1];
    for( int k = 1; k < 8; ++k )
    {
        lo = i == k ? THERM[k] : lo;
        hi = i == k ? THERM[k + 1] : hi;
    }
    return mix( lo, hi, x - float( i ) );
}

// --- pre-pass ------------------------------------------------------------------
// The heat noise (x) of the screen position at uv and the motion trail (y)
// there, at the analysis field's size. The noise is smooth over many field
// texels, so the main program's filtered read of it differs from the noise
// at its own pixel by far less than a level of the palette; the trail is
// passed on from the field's own texels, so that read is the field's.

#ifdef FX_PRE
vec4 fxPre( vec2 uv )
{
    return vec4( fbm2( toP( uv ) * 3.0 + time * 0.1 ), motionAt( uv ).r, 0.0, 0.0 );
}
#endif

// --- HUD -------------------------------------------------------------------------

// Share of a pixel px wide covered by a band of half width hw whose centre is
// d away from the pixel's centre, across the band. Marks drawn with it have
// no hard edge: a hard test of d against hw leaves a pixel whose centre lies
// on the edge, as some rows and columns do at some sizes, to the last bit of
// the implementation's interpolation.
float bandCover( float d, float hw, float px )
{
    float a = abs( d ) / px, r = hw / px;
    return clamp( min( 0.5, r - a ) - max( -0.5, -r - a ), 0.0, 1.0 );
}

// Temperature scales down both sides, ticks on their inner side: the left one
// purple at the bottom to yellow at the top, the right one the other way.
void scaleMarks( inout vec4 hud, vec2 Pu, float A, float px )
{
    for( int sd = 0; sd < 2; ++sd )
    {
        vec2 q = Pu - vec2( sd == 0 ? 0.02 : A - 0.034, 0.07 );
        if( q.y < 0.0 || q.y > 0.82 ) return; // the same band on both sides
        if( q.x > 0.0 && q.x < 0.014 && q.y > 0.0 && q.y < 0.82 )
        {
            float tt = q.y / 0.82;
            if( sd == 1 ) tt = 1.0 - tt;
            vec3 c = mix( vec3( 0.42, 0.2, 0.95 ),
                          mix( vec3( 0.95, 0.25, 0.6 ), vec3( 1.0, 0.9, 0.2 ), smoothstep( 0.5, 1.0, tt ) ),
                          smoothstep( 0.0, 0.55, tt ) );
            hudMark( hud, c, min( Bars * 1.43, 1.0 ) );
        }
        float tick = abs( q.y - 0.041 * floor( q.y / 0.041 + 0.5 ) );
        float across = bandCover( q.x - ( sd == 0 ? 0.021 : -0.007 ), 0.005, px );
        if( across > 0.0 ) hudMark( hud, vec3( 0.8 ), 0.7 * Bars * across * bandCover( tick, 0.7 * px, px ) );
    }
}

// Geometry of tracked person i in P space. The C++ side (HudRegions.cpp)
// repeats it to place the regions the marks are drawn in.
struct Person
{
    float al;     // alpha x Labels
    vec2 lo, hi;  // box corners
    vec2 c, hs;   // centre, half size
    float th;     // tag text height
    float id;
    int nk;       // name row: 5 + id mod 8
    float hr;     // head mark half size
    vec2 hc;      // head mark centre
    vec2 to;      // tag origin
    float tagW;   // tag width
    vec2 numOrg;  // temperature read-out origin
};

Person person( int i )
{
    Person p;
    p.al = blobInfo[i].x * Labels;
    p.lo = toP( blobBox[i].xy );
    p.hi = toP( blobBox[i].zw );
    p.c = ( p.lo + p.hi ) * 0.5;
    p.hs = ( p.hi - p.lo ) * 0.5;
    p.th = 0.03 * Text_Size;
    p.id = blobInfo[i].y;
    p.nk = 5 + ( int( floor( p.id + 0.5 ) ) & 7 );
    p.hr = p.hs.x * 0.42;
    p.hc = vec2( p.c.x, p.hi.y - p.hr * 1.1 - p.th * 1.3 );
    p.to = vec2( p.lo.x, p.hi.y + 0.006 );
    p.tagW = max( brandW( p.nk ) * p.th + p.th * 1.2, p.hs.x * 2.0 * 0.85 );
    p.numOrg = vec2( p.to.x + p.tagW - p.th * 4.4, p.to.y - p.th * 0.95 );
    return p;
}

// Frame, centre cross, head corners, name tag, temperature and foot marker of
// a tracked person near Pu. Each mark is exactly nothing outside its own
// area and is skipped there, so that a renderer running the program on the
// CPU skips its arithmetic for whole blocks of pixels; a NaN position counts
// as inside, as the marks without the tests would draw it.
void personMarks( inout vec4 hud, Person p, vec2 Pu, float px )
{
    float al = p.al;
    float lw = 1.2 * px;
    float th = p.th;
    vec2 c = p.c;
    vec2 to = p.to;

    // Frame: the pixels within lw of the box outline.
    vec2 d = abs( Pu - c ) - p.hs;
    float edge = abs( max( d.x, d.y ) );
    if( !( edge >= lw ) ) hudMark( hud, vec3( 0.85 ), ( 1.0 - smoothstep( 0.0, lw, edge ) ) * al * 0.75 );

    // Centre cross.
    vec2 aq = abs( Pu - c );
    if( max( aq.x, aq.y ) <= 0.012 )
        hudMark( hud, vec3( 0.95 ), ( 1.0 - smoothstep( 0.0, px, min( aq.x, aq.y ) ) ) * al );

    // Head corner marks: the two upper corners of a square of half size hr.
    float hr = p.hr;
    vec2 hq = Pu - p.hc;
    vec2 ahq = abs( hq );
    if( abs( max( ahq.x, ahq.y ) - hr ) <= lw && min( ahq.x, ahq.y ) >= hr * 0.6 && hq.y >= 0.0 )
        hudMark( hud, vec3( 0.3, 1.0, 0.4 ), al );

    // Name tag: background, name, red dot; the body temperature under it.
    // All four lie between the tag's (or a wide read-out's) left edge and the
    // tag's right edge, from the read-out's foot to the tag's top (a margin
    // more for rounding).
    float m = th * 0.1 + px;
    float left = min( to.x, p.numOrg.x ) - m;
    if( !( Pu.x < left || Pu.x > to.x + p.tagW + m || Pu.y < p.numOrg.y - m || Pu.y > to.y + th + m ) )
    {
        if( Pu.x > to.x && Pu.x < to.x + p.tagW && Pu.y > to.y && Pu.y < to.y + th * 0.95 )
            hudMark( hud, vec3( 0.92 ), al );
        hudMark( hud, vec3( 0.05 ), brandL( p.nk, Pu, to + vec2( th * 0.2, -th * 0.04 ), th ) * al );
        float r = th * 0.18;
        float dd = length( Pu - ( to + vec2( p.tagW - th * 0.4, th * 0.47 ) ) );
        hudMark( hud, vec3( 0.95, 0.15, 0.2 ), ( 1.0 - smoothstep( r - px, r, dd ) ) * al );

        // Body temperature, stable per id, in [36.1, 37.0).
        float tv = 36.1 + 0.9 * hash11( p.id * 2.1 );
        hudMark( hud, vec3( 1.0, 0.3, 0.35 ), numC( Pu, p.numOrg, th * 0.75, tv ) * al );
    }

    // Foot marker: a small triangle pointing down below the box.
    vec2 tq = Pu - vec2( c.x, p.lo.y - 0.022 );
    if( abs( tq.x ) * 1.7 <= tq.y + 0.008 && tq.y >= -0.008 && tq.y <= 0.0 )
        hudMark( hud, vec3( 0.95 ), al );
}

// Marks of the tracked people whose marks may reach the region being drawn
// (one bit each in fxRegionBits, set on the CPU from their boxes), in track
// order. The marks of a person are exactly nothing away from its own regions,
// so the bits only have to include every person that reaches.
void peopleMarks( inout vec4 hud, vec2 Pu, float px )
{
    uint valid = ( 1u << uint( clamp( blobCount, 0, MAXB ) ) ) - 1u;
    uint hits = fxRegionBits & valid;
    if( hits == 0u ) return;
    do
    {
        int i = findLSB( hits );
        hits &= hits - 1u;
        personMarks( hud, person( i ), Pu, px );
    } while( hits != 0u );
}

// Origin (xy) and height (z) of caption row k: rows 0 to 3 along the top at
// ty, row 4 along the bottom, 0.9 as tall.
vec3 captionPlace( int k, float A, float h, float ty )
{
    if( k == 4 ) return vec3( 0.06, 0.022, h * 0.9 );
    float x = k == 0 ? 0.06 : A * ( k == 1 ? 0.36 : ( k == 2 ? 0.53 : 0.64 ) );
    return vec3( x, ty, h );
}

// One bit per caption row whose box (its text width by its height) may hold Pu.
uint captionsAt( vec2 Pu, float A, float h, float ty )
{
    uint rows = 0u;
    for( int k = 0; k < 5; ++k )
    {
        vec3 at = captionPlace( k, A, h, ty );
        vec2 q = ( Pu - at.xy ) / at.z;
        // A small margin: the text itself decides at its edges.
        if( q.x >= -0.01 && q.x <= brandW( k ) + 0.01 && q.y >= -0.01 && q.y <= 1.01 ) rows |= 1u << uint( k );
    }
    return rows;
}

// Four captions along the top (rows 0 to 3), one along the bottom (row 4),
// the logo after the fourth caption, and a rule under the top row.
void captionMarks( inout vec4 hud, vec2 Pu, float A, float px )
{
    float h = 0.036 * Text_Size;
    float ty = 1.0 - 0.04 - 0.81 * h;
    // Only the captions whose box holds Pu are read from the brand texture.
    float ink = 0.0;
    uint rows = captionsAt( Pu, A, h, ty );
    if( rows != 0u )
    {
        do
        {
            int k = findLSB( rows );
            rows &= rows - 1u;
            vec3 at = captionPlace( k, A, h, ty );
            ink = max( ink, brandL( k, Pu, at.xy, at.z ) );
        } while( rows != 0u );
    }
    hudMark( hud, vec3( 0.94 ), ink * Labels );
    hud = over( brandLogoAfter( Pu, vec2( A * 0.64, ty ), h, brandW( 3 ) * h ) * Labels, hud );
    float rule = bandCover( Pu.y - ( ty - h * 0.35 ), 0.6 * px, px ) * bandCover( Pu.x - A * 0.5, A * 0.5 - 0.05, px );
    if( rule > 0.0 ) hudMark( hud, vec3( 0.8 ), 0.35 * Labels * rule );
}

void main()
{
    SETUP

    // With Mix at 0 the output is the source, whatever the effect computes.
    if( Mix == 0.0 )
    {
        fragColor = safePM( vec4( s * a, a ) );
        return;
    }

    // Mask and ghosts (maskOf is maskAt( uv ) on the sample already read);
    // the heat noise and the motion trail from the pre-pass.
    float m = maskOf( s4 );
    float gw = Ghosts * ( 1.0 - m );
    vec4 pre = preAt( uv );
    float gh = gw != 0.0 ? pre.y * gw : 0.0;

    // Heat palette inside the mask, grey ghosts outside. The noise only
    // matters where the palette shows.
    vec3 col = vec3( 0.35 * gh );
    if( m > 0.0 )
    {
        float n = Heat != 0.0 ? ( pre.x - 0.5 ) * Heat : 0.0;
        float hv = clamp( L * 0.85 + 0.12 + n, 0.0, 1.0 );
        col = mix( col, thermPink( hv ), m );
    }
    float alpha = max( max( m, gh * 0.6 ), Background );

    // The HUD sits at the undisplaced screen position. Only the regions the
    // C++ side names (HudRegions.cpp) are drawn with it; everywhere else it is
    // transparent and the program runs without it.
    vec4 hud = vec4( 0.0 );
#if FX_REGION_MARKS
    vec2 Pu = toP( fxScreenUV );
    float A = ASPECT();
    float px = PX();
    if( Bars > 0.0 ) scaleMarks( hud, Pu, A, px );
    if( Labels > 0.0 )
    {
        peopleMarks( hud, Pu, px );
        captionMarks( hud, Pu, A, px );
    }
#endif
    hudOver( col, alpha, hud );

    fragColor = finish( col, alpha, uv, s4 );
}
