// A test module whose effect evaluates the common shader library: the Case
// parameter picks one group of functions, every output pixel is one evaluation
// with inputs derived from its position, and results are mapped into 0..1 so
// that they survive the 8-bit host framebuffer (tests/gpu/library_test.cpp
// holds the CPU references and the same case numbers).
//
// The brand uniforms, the logo and brand textures and the four history frames
// are not set for a plain effect, so this module sets them itself from its
// Lib_* parameters and binds small textures of known content: a 4 x 4 brand
// texture whose red is affine in the texel index, a 4 x 4 logo of the same kind
// and four solid colours on the history units. The brand overlay is on, so the
// generated main() puts the screen-anchored logo over every case.
#include "ffgl/FFGLPluginInfo.h"
#include "framework/FXBase.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// Case numbers; the test uses the same values.
// 0 hashes A, 1 hashes B, 2 noise, 3 safePM, 4 safe maths, 5 colour and
// coordinates, 6 compositing, 7 maskAt, 8 brand lines, 9 brand drawing,
// 10 brand bold, 11 screen logo (drawn by main()), 12 logo beside text,
// 13 echoAt, anything else calls every library function once.
const char* const kSource = R"GLSL(
// Runs with the generic displacement off (this text names inertiaD), so i_uv
// reaches the cases unmoved.
uniform vec4 libSpecial; // NaN, +infinity, -infinity, 0, set at run time

// Exactly representable hash inputs from the pixel.
vec2 hashIn( ivec2 px ) { return vec2( float( px.x - 40 ) * 1.375, float( px.y - 30 ) * 2.625 ); }

// A valid premultiplied colour from an integer.
vec4 genPM( int k )
{
    float a = float( k & 7 ) / 7.0;
    return vec4( vec3( ( k >> 3 ) & 3, ( k >> 5 ) & 3, ( k >> 7 ) & 3 ) / 3.0 * a, a );
}

vec4 safeIn( int k )
{
    float nan = libSpecial.x, inf = libSpecial.y, ninf = libSpecial.z;
    if( k == 0 ) return vec4( nan, 0.5, 0.5, 1.0 );
    if( k == 1 ) return vec4( 0.5, nan, 0.5, 1.0 );
    if( k == 2 ) return vec4( 0.5, 0.5, nan, 1.0 );
    if( k == 3 ) return vec4( 0.5, 0.5, 0.5, nan );
    if( k == 4 ) return vec4( inf, 0.2, 0.2, 0.5 );
    if( k == 5 ) return vec4( 0.2, ninf, 0.2, 0.5 );
    if( k == 6 ) return vec4( 0.9, 0.2, 1.5, 0.4 );
    if( k == 7 ) return vec4( -0.5, 0.3, 2.0, 1.5 );
    if( k == 8 ) return vec4( 0.3, 0.6, 0.9, 0.6 );
    if( k == 9 ) return vec4( 0.1, 0.2, 0.3, 0.8 );
    return vec4( 0.5, 0.5, 0.5, -0.2 );
}

// Safe maths at the edges of the built-ins' domains; z is a zero the
// compiler cannot see. Output is v * s + 0.5.
vec4 safeMath( int k, out float s )
{
    float z = libSpecial.w;
    s = 0.125;
    if( k == 0 ) return vec4( atan( z, z ) );
    if( k == 1 ) return vec4( atan( z, -1.0 ) );
    if( k == 2 ) return vec4( atan( 1.0, z ), atan( z + 1.0 ), 0.0, 0.0 );
    if( k == 3 ) return vec4( normalize( vec3( z ) ), 0.0 );
    if( k == 4 ) return vec4( normalize( vec2( z ) ), normalize( vec2( z, z - 2.0 ) ) );
    if( k == 5 ) return normalize( vec4( z ) );
    if( k == 6 ) return vec4( normalize( vec3( 3.0, z, 4.0 ) ), sqrt( z - 4.0 ) );
    if( k == 7 ) return vec4( pow( vec3( z + 4.0, z - 1.0, z + 0.25 ), vec3( 0.5 ) ), pow( z, 0.0 ) );
    s = 1.0 / 256.0;
    if( k == 8 ) return vec4( log( z ), log2( z ), log( vec3( z + 1.0 ) ).x, log2( vec3( z + 8.0 ) ).x );
    s = 0.5;
    if( k == 9 ) return smoothstep( 0.5, 0.5, vec4( z + 0.25, z + 0.5, z + 0.75, z ) );
    return vec4( smoothstep( vec2( 0.2, 0.6 ), vec2( 0.2, 0.8 ), vec2( z + 0.3, z + 0.7 ) ),
                 smoothstep( 0.3, 0.3, z + 0.3 ), smoothstep( 0.3, 0.3, z + 0.2 ) );
}

vec4 colourCase( ivec2 px, vec2 uv )
{
    if( px.y < 16 )
    {
        float t = float( px.x - 8 ) / 64.0;
        vec3 c = grad4( t, vec3( 0.2, 0.0, 0.6 ), vec3( 1.0 ), vec3( 0.0, 1.0, 0.0 ), vec3( 0.0, 0.0, 1.0 ) );
        return vec4( c, luma( c ) );
    }
    if( px.y < 32 ) return vec4( hex( ( px.x * 0x2B3C5 + px.y * 0x10F1 + 0x336699 ) & 0xFFFFFF ), 1.0 );
    if( px.y < 48 )
    {
        float a = float( px.x ) * 0.0625;
        vec3 c = vec3( float( px.x ) / 128.0, float( px.y - 32 ) / 16.0, 0.25 );
        return vec4( luma( c ), rot2( a ) * vec2( 1.0, 0.0 ) * 0.5 + 0.5, ( rot2( a ) * vec2( 0.0, 1.0 ) ).x * 0.5 + 0.5 );
    }
    return vec4( ASPECT() * 0.5, PX() * 32.0, toP( uv ).x * 0.5, toUV( vec2( 0.75, 0.25 ) ).x );
}

vec4 compositeCase( ivec2 px )
{
    int i = px.x + 96 * px.y;
    if( px.y < 21 ) return over( genPM( i ), genPM( i / 5 + 77 ) );
    if( px.y < 42 )
    {
        vec3 col = genPM( i * 3 + 7 ).rgb;
        float alpha = float( i % 9 ) / 8.0;
        hudOver( col, alpha, genPM( i / 3 + 11 ) );
        return vec4( col, alpha );
    }
    vec3 c = vec3( float( px.x % 8 ) - 2.0, float( px.x / 8 % 8 ) - 2.0, float( px.y % 8 ) - 2.0 ) / 4.0;
    return outPM( c, float( px.y / 2 % 8 ) / 4.0 - 0.5 );
}

vec4 brandLinesCase( ivec2 px )
{
    int k = px.x / 4 - 2;
    float qy = float( px.y ) * 0.01953125 - 0.1;
    return vec4( brandW( k ) / 16.0, brandInk( k, vec2( 0.5, qy ) ),
                 brandInk( k, vec2( brandW( k ) + 0.05, qy ) ), brandInk( k, vec2( brandW( k ) * 0.9, qy ) ) );
}

vec4 logoTextCase( ivec2 px, vec2 P )
{
    if( px.y == 63 )
        return vec4( brandLogoGap( 0.2 ) * 0.5, brandLogoLod( 0.1 ) / 8.0, brandLogoAsp() / 32.0, brandWithText() ? 1.0 : 0.0 );
    if( px.y < 32 ) return brandLogoBeside( P, vec2( 0.9, 0.15 ), 0.15 );
    return brandLogoAfter( P, vec2( 0.2, 0.55 ), 0.2, 0.5 );
}

// Calls every function of the library once with result types spelled out, so
// that a missing function or a changed signature fails the compile. Never
// called: the compiler checks it all the same, and a software rasteriser runs
// both sides of a per-pixel branch, so calling it would cost every frame.
vec4 everyFunction( vec2 uv )
{
    vec2 P = toP( uv );
    vec4 s = srcPM( uv ) + field( uv ) + motionAt( uv ) + echoAt( 3, uv ) + stateAt( uv ) + preAt( uv ) +
             stateCell( uv ) + preCell( uv );
    vec3 rgb = srcRGB( uv ) + grad4( uv.x, s.rgb, s.gbr, s.brg, s.rrr ) + hex( 0x102030 ) + hash32( P );
    vec2 v = bodyVel( uv ) + inertiaD( uv ) + bodyVelP( uv ) + inertiaP( uv ) + toUV( P ) + fieldGrad( uv, 2 ) +
             hash22( P );
    mat2 r = rot2( PI );
    v = r * v + TAU;
    float f = maskAt( uv ) + ASPECT() + PX() + luma( rgb ) + hash11( P.x ) + hash21( P ) + vnoise( P ) +
              snoise( vec3( P, 1.0 ) ) + fbm2( P ) + fbm3( vec3( P, 2.0 ) );
    s += outPM( rgb, f ) + safePM( s ) + over( s, s );
    vec3 col = s.rgb;
    float al = s.a;
    hudOver( col, al, s );
    col = vol3D( col, uv, 0.5 );
    s += vol3DPM( s, uv, 0.5 ) + rimTube3( uv, 0.5, col, rgb, col, 0.5, 0.5, 0.5 ) + make3DPM( s, uv, 0.5, 0.5, 0.5 );
    f += brandW( 0 ) + brandInk( 0, P ) + brandText( 0, P, v, 0.1 ) + brandL( 0, P, v, 0.1 ) + brandR( 1, P, v, 0.1 ) +
         brandC( 1, P, v, 0.1 ) + brandLB( 0, P, v, 0.1, 1.0 ) + brandRB( 0, P, v, 0.1, 1.0 );
    bool logo = brandHasLogo() && brandWithText();
    f += brandLogoAsp() + brandLogoLod( 0.1 ) + brandLogoGap( 0.1 ) + ( logo ? 1.0 : 0.0 );
    s += brandLogoPML( P, 0.0 ) + brandLogoPM( P ) + brandLogoAt( P, v, 0.1 ) + brandLogoBeside( P, v, 0.1 ) +
         brandLogoAfter( P, v, 0.1, 0.2 ) + brandScreen( s, uv );
    f += beatClock + stateDt + float( stateIter + echoCount + brandLines ) + echoAge.x + maxUV.x + fieldTexel.x +
         stateTexel.x + preTexel.x + brandRow[3].w + brandLogoInfo.x + brandLogoPos.x + texture( brandTex, uv ).r +
         texture( brandLogo, uv ).a + texture( echoTex0, uv ).r + texture( echoTex1, uv ).r + texture( echoTex2, uv ).r +
         texture( echoTex3, uv ).r + texture( maskField, uv ).r + texture( motionField, uv ).r +
         texture( physField, uv ).r + texture( stateTex, uv ).r + texture( preTex, uv ).r;
    return s + vec4( col, al ) + vec4( v, f, 0.0 );
}

void main()
{
    vec2 uv = i_uv / maxUV;
    vec2 P = toP( uv );
    ivec2 px = ivec2( gl_FragCoord.xy );
    int c = int( Case + 0.5 );
    vec2 h = hashIn( px );
    if( c == 0 ) fragColor = vec4( hash11( h.x + h.y ), hash21( h ), hash22( h.yx ) );
    else if( c == 1 ) fragColor = vec4( hash32( h ), hash11( h.y ) );
    else if( c == 2 )
    {
        vec2 q = vec2( px ) * 0.125 - vec2( 3.0, 2.0 );
        fragColor = vec4( fbm2( q ) * 0.5 + 0.25, vnoise( q ), snoise( vec3( q, 0.375 ) ) * 0.25 + 0.5,
                          fbm3( vec3( q, 1.5 ) ) * 0.5 + 0.25 );
    }
    else if( c == 3 ) fragColor = safePM( safeIn( px.x / 6 ) );
    else if( c == 4 )
    {
        float s;
        vec4 v = safeMath( px.x / 8, s );
        fragColor = v * s + 0.5;
    }
    else if( c == 5 ) fragColor = colourCase( px, uv );
    else if( c == 6 ) fragColor = compositeCase( px );
    else if( c == 7 ) fragColor = vec4( maskAt( uv ) );
    else if( c == 8 ) fragColor = brandLinesCase( px );
    else if( c == 9 )
        fragColor = vec4( brandL( 0, P, vec2( 0.1, 0.1 ), 0.2 ), brandR( 1, P, vec2( 1.4, 0.35 ), 0.25 ),
                          brandC( 0, P, vec2( 0.75, 0.7 ), 0.15 ), brandText( 1, P, vec2( 0.05, 0.75 ), 0.2 ) );
    else if( c == 10 )
        fragColor = vec4( brandLB( 0, P, vec2( 0.1, 0.1 ), 0.2, 1.5 ), brandRB( 1, P, vec2( 1.4, 0.35 ), 0.25, 2.0 ),
                          brandLB( 0, P, vec2( 0.5, 0.45 ), 0.2, 0.0 ), brandRB( 1, P, vec2( 1.3, 0.75 ), 0.2, -1.0 ) );
    else if( c == 11 ) fragColor = vec4( 0.2, 0.1, 0.3, 0.5 );
    else if( c == 12 ) fragColor = logoTextCase( px, P );
    else if( c == 13 ) fragColor = echoAt( px.x / 8 - 2, uv );
    else fragColor = vec4( 0.25, 0.5, 0.75, 1.0 );
}
)GLSL";

// Brand row k: used u width, v of the top, v of the bottom, width in line
// heights (the test computes the same table).
void BrandRow(int k, float* row)
{
    // Row 0 is 0.25, 0.9, 0.6, 1.0 and row 15 is about 1.0, 0.15, 0.15, 8.5. The used width thus
    // stays within the texture for all sixteen rows, while the band between top and bottom narrows
    // by 0.02 per row, from 0.3 to nothing at row 15. Changing a factor here means changing the
    // test's table as well.
    row[0] = 0.25f + 0.05f * static_cast<float>(k);
    row[1] = 0.9f - 0.05f * static_cast<float>(k);
    row[2] = 0.6f - 0.03f * static_cast<float>(k);
    // The widest row is 8.5 line heights, which stays below 1 after the division by 16 in
    // brandLinesCase.
    row[3] = 1.0f + 0.5f * static_cast<float>(k);
}

// Each frame SetEffectUniforms creates the textures if needed, binds them to units 9 to 14 and
// uploads the brand values; AfterMainDraw clears those units again once the draw is done. The
// textures themselves live on until ReleaseGL, which also resets the names so that the next frame
// builds them anew. The Lib_ parameters are read afresh every frame, so a test can change them
// between frames without a new instance.
class Library : public fx::FXBase
{
  public:
    Library()
    {
        using ffglqs::ParamRange;
        // The default lies beyond the last numbered case, so an untouched module takes the final
        // branch of main() and outputs a constant colour. The shader rounds with int( Case + 0.5
        // ), so a value slightly off through float conversion still picks its case.
        AddParam(ParamRange::Create("Case", 99.0f, 0.0f, 99.0f));
        // The range goes past the sixteen rows uploaded below, so a test can also ask for more
        // lines than the table holds.
        AddParam(ParamRange::Create("Lib_Lines", 0.0f, 0.0f, 20.0f));
        AddParam(ParamRange::Create("Lib_Logo", 0.0f, 0.0f, 1.0f));
        AddParam(ParamRange::Create("Lib_Asp", 1.0f, 0.0f, 20.0f));
        AddParam(ParamRange::Create("Lib_Place", 0.0f, 0.0f, 8.0f));
        AddParam(ParamRange::Create("Lib_Opacity", 1.0f, 0.0f, 1.0f));
        AddParam(ParamRange::Create("Lib_Pos_X", 0.0f, -1.0f, 1.0f));
        AddParam(ParamRange::Create("Lib_Pos_Y", 0.0f, -1.0f, 1.0f));
        AddParam(ParamRange::Create("Lib_Size", 1.0f, 0.0f, 4.0f));
        AddParam(ParamRange::Create("Lib_Logo_H", 0.0f, 0.0f, 4096.0f));
        // At 0 or above it replaces the Mask_Source uniform (reaches the modes
        // the option cannot select).
        AddParam(ParamRange::Create("Lib_Mask_Mode", -1.0f, -1.0f, 3.0f));
        SetBrandOverlay(true);
        SetupEffect(kSource, 0, 0, 1);
    }

  protected:
    void SetEffectUniforms(const ffglex::FFGLShader& s) override
    {
        // Without the textures nothing below is set, neither samplers nor brand values.
        if (!MakeTextures()) return;
        for (int i = 0; i < 4; ++i)
        {
            // The unit being bound and the number given to the sampler must agree: echoTex2 is
            // bound on unit 11 and its uniform is set to 11. A sampler uniform holds the plain
            // unit index, not the GL_TEXTURE enum.
            glActiveTexture(GL_TEXTURE9 + i);
            glBindTexture(GL_TEXTURE_2D, echo[i]);
            const char* names[] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};
            s.Set(names[i], 9 + i);
        }
        glActiveTexture(GL_TEXTURE13);
        glBindTexture(GL_TEXTURE_2D, logo);
        s.Set("brandLogo", 13);
        glActiveTexture(GL_TEXTURE14);
        glBindTexture(GL_TEXTURE_2D, brandTex);
        s.Set("brandTex", 14);
        // Back to unit 0, so that code which binds a texture without choosing a unit does not
        // replace the brand texture on unit 14.
        glActiveTexture(GL_TEXTURE0);

        // The rows lie next to each other in memory, so the address of the first float serves as
        // sixteen consecutive vec4 values, 64 floats in all.
        float rows[16][4];
        for (int k = 0; k < 16; ++k)
            BrandRow(k, rows[k]);
        // An array uniform is looked up by its first element. The location is -1 when the shader
        // compiler has dropped the array as unused, and the upload is then skipped.
        GLint loc = s.Location("brandRow[0]");
        if (loc >= 0) glUniform4fv(loc, 16, &rows[0][0]);
        // Parameters are floats but the shader's line count is an integer uniform, which GL
        // accepts only through an integer call. Rounding rather than truncating keeps a 3 stored
        // as 2.9999 from becoming 2.
        s.Set("brandLines", static_cast<int>(std::lround(ParamValue("Lib_Lines", 0.0f))));
        // The four values travel as one vec4, so their order matters: Lib_Logo in x, then Lib_Asp,
        // Lib_Place and Lib_Opacity.
        s.Set("brandLogoInfo", ParamValue("Lib_Logo", 0.0f), ParamValue("Lib_Asp", 1.0f),
              ParamValue("Lib_Place", 0.0f), ParamValue("Lib_Opacity", 1.0f));
        s.Set("brandLogoPos", ParamValue("Lib_Pos_X", 0.0f), ParamValue("Lib_Pos_Y", 0.0f),
              ParamValue("Lib_Size", 1.0f), ParamValue("Lib_Logo_H", 0.0f));
        // Passed on as a float without rounding, so tests should give whole numbers if they mean a
        // definite mode.
        const float mode = ParamValue("Lib_Mask_Mode", -1.0f);
        if (mode >= 0.0f) s.Set("Mask_Source", mode);
        // The order is fixed by the shader: safeIn reads x, y and z as NaN, infinity and minus
        // infinity, and safeMath reads w as zero. As uniforms they are unknown at compile time, so
        // expressions such as atan( z, z ) are evaluated on the GPU instead of being folded into
        // constants.
        s.Set("libSpecial", std::numeric_limits<float>::quiet_NaN(),
              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
              0.0f);
    }

    void AfterMainDraw() override
    {
        // Covers exactly the six units used above: 9 to 12 for the echo frames, 13 for the logo
        // and 14 for the brand texture. The loop works because GL numbers its texture unit enums
        // consecutively. Only the bindings go; the textures are kept for the next frame. A texture
        // put on a further unit needs this range widened.
        for (GLenum unit = GL_TEXTURE9; unit <= GL_TEXTURE14; ++unit)
        {
            glActiveTexture(unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
    }

    void ReleaseGL() override
    {
        GLuint all[] = {echo[0], echo[1], echo[2], echo[3], logo, brandTex};
        // glDeleteTextures ignores zero names, so this also works when no frame was drawn, or when
        // it runs twice in a row.
        glDeleteTextures(6, all);
        // Clearing brandTex is what makes MakeTextures start over; with the old name left in place
        // it would return early and deleted textures would be bound.
        echo[0] = echo[1] = echo[2] = echo[3] = logo = brandTex = 0;
        FXBase::ReleaseGL();
    }

  private:
    // Rows in data must be tightly packed, which relies on the caller having set the unpack
    // alignment to 1. The texture is left unbound on unit 0, which also stays the active unit.
    static GLuint MakeTexture(GLint format, GLenum layout, int w, int h, const uint8_t* data)
    {
        GLuint t = 0;
        glGenTextures(1, &t);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, layout, GL_UNSIGNED_BYTE, data);
        // Only level 0 exists, while GL's default minification filter expects mipmaps; without
        // this line the texture would be incomplete and not sample its contents.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Lookups outside 0..1 repeat the edge texel. With wrapping, linear filtering near a
        // border would mix in the opposite side and break the ramps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        return t;
    }

    bool MakeTextures()
    {
        // brandTex stands for the whole set, since all six textures are created in the same call
        // and reset together in ReleaseGL.
        if (brandTex) return true;
        GLint align = 4;
        // The host may have left any alignment. With 8, for instance, GL would expect each 4-byte
        // row of the red texture to be padded to 8 bytes and would read past the array. The saved
        // value is restored at the end, so the host's own uploads are not disturbed.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Echo frames: one solid colour each.
        const uint8_t colours[4][4] = {
            {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 128}};
        // A single texel gives the same colour wherever it is sampled, so a result tells which
        // frame was read. The last frame also has alpha 128, about 0.5, where the others are
        // opaque.
        for (int i = 0; i < 4; ++i)
            echo[i] = MakeTexture(GL_RGBA8, GL_RGBA, 1, 1, colours[i]);
        // Brand texture: red (8 + 16 i + 64 j) / 255 at texel (i, j), row 0 at v = 0.
        uint8_t red[16];
        // The largest value is 8 + 48 + 192 = 248, so nothing wraps in a byte. Because the steps
        // are even, linear filtering between texel centres stays on the same ramp: halfway between
        // 24 (i = 1) and 40 (i = 2) in row 0 it gives 32, which a test can compute by formula.
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                red[j * 4 + i] = static_cast<uint8_t>(8 + 16 * i + 64 * j);
        brandTex = MakeTexture(GL_R8, GL_RED, 4, 4, red);
        // Logo: premultiplied, red and green ramps along i and j, alpha 200.
        uint8_t rgba[64];
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
            {
                uint8_t* p = &rgba[(j * 4 + i) * 4];
                // The ramp runs 16, 64, 112, 160 and so stays below the alpha of 200, as
                // premultiplied colour must. A step of 64 would reach 208 and break that.
                p[0] = static_cast<uint8_t>(16 + 48 * i);
                p[1] = static_cast<uint8_t>(16 + 48 * j);
                p[2] = 100;
                p[3] = 200;
            }
        logo = MakeTexture(GL_RGBA8, GL_RGBA, 4, 4, rgba);
        glPixelStorei(GL_UNPACK_ALIGNMENT, align);
        return brandTex != 0;
    }

    // Zero means not created yet; a name is valid from MakeTextures until ReleaseGL.
    GLuint echo[4] = {0, 0, 0, 0};
    GLuint logo = 0, brandTex = 0;
};

const CFFGLPluginInfo gInfo(PluginFactory<Library>, "ZQ7L", "Veyra Library", 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
