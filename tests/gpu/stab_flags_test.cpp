// With reveal, the input stabiliser writes the reveal pass's change flags in
// the same draw as the stabilised picture, from the value its RGBA8 target
// will hold. They must be exactly the flags a pass of their own computes
// afterwards from the stored picture, also where a value sits on a rounding
// tie of the RGBA8 conversion and the stored byte decides the flag.
#include "GpuFixture.h"
#include "ffgl/ffglex.h"
#include "framework/Pass.h"
#include "framework/RenderTarget.h"
#include "framework/Resources.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The flags of the stored picture against the previous one, drawn on their own.
const char* const kFlagPass = R"(#version 410 core
out vec4 fragColor;
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float thr;

float revealLuma( vec3 c ) { return dot( c, vec3( 0.299, 0.587, 0.114 ) ); }

void main()
{
    ivec2 p = ivec2( gl_FragCoord.xy );
    vec4 c = texelFetch( curTex, p, 0 );
    vec4 q = texelFetch( prevTex, p, 0 );
    float d = max( abs( revealLuma( c.rgb ) - revealLuma( q.rgb ) ), 0.8 * abs( c.a - q.a ) );
    fragColor = vec4( d >= thr ? 1.0 : 0.0 );
}
)";

std::string StabiliserWithFlags()
{
    std::string text(fxres::Text("pass_inputstab.glsl"));
    const size_t eol = text.find('\n');
    if (eol == std::string::npos) return "";
    text.insert(eol + 1, "#define FX_STAB_SCALED 0\n#define FX_STAB_FLAGS 1\n");
    return text;
}

float Nudged(float v, int ulps)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    bits = static_cast<uint32_t>(static_cast<int64_t>(bits) + ulps);
    std::memcpy(&v, &bits, 4);
    return v;
}

float Hash(uint32_t n)
{
    n = (n ^ 61u) ^ (n >> 16);
    n *= 9u;
    n ^= n >> 4;
    n *= 0x27d4eb2du;
    n ^= n >> 15;
    return static_cast<float>(n & 0xffffffu) / 16777215.0f;
}

std::vector<uint8_t> ReadRed(const fx::RenderTarget& t)
{
    std::vector<uint8_t> v(static_cast<size_t>(t.Width()) * t.Height());
    ffglex::ScopedFBOBinding bind(t.Framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, t.Width(), t.Height(), GL_RED, GL_UNSIGNED_BYTE, v.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return v;
}
} // namespace

TEST(InputStabiliser, ChangeFlagsAreThoseOfTheStoredPicture)
{
    ASSERT_TRUE(gputest::Context().Valid());
    constexpr int w = 256, h = 16;
    // Motion_Sens 0.6: a green step of 32 bytes stays below the threshold, 33
    // reaches it.
    const float thr = 0.14f - 0.11f * 0.6f;
    struct Draw
    {
        const char* what;
        float warm, amin;
        // Input (straight, premultiplied here) and previous stored bytes.
        std::vector<float> in;
        std::vector<uint8_t> prev;
    } draws[2] = {{"ties", 0.0f, 1.0f, {}, {}}, {"mixed", 1.0f, 0.35f, {}, {}}};
    for (Draw& d : draws)
    {
        d.in.resize(static_cast<size_t>(w) * h * 4);
        d.prev.resize(static_cast<size_t>(w) * h * 4);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            // Opaque green halfway between bytes x and x + 1 (nudged by a few
            // float steps per row): cold, the stabiliser stores it as it is,
            // and the previous byte sits 32 below x or 33 above it, so the
            // rounding decides the flag.
            const int k = x < 255 ? x : 254;
            const float g = Nudged((static_cast<float>(k) + 0.5f) / 255.0f, y % 7 - 3);
            const float ties[4] = {0.0f, g, 0.0f, 1.0f};
            for (int c = 0; c < 4; ++c)
                draws[0].in[i + c] = ties[c];
            const int prevG = k >= 40 ? k - 32 : k + 33;
            const uint8_t tiePrev[4] = {0, static_cast<uint8_t>(prevG), 0, 255};
            // Anything premultiplied, eased against an arbitrary previous picture.
            const uint32_t n = static_cast<uint32_t>(y * w + x) * 8u;
            const float a = Hash(n) < 0.2f ? Hash(n + 1) * 0.05f : Hash(n + 1);
            const float pa = Hash(n + 2);
            for (int c = 0; c < 4; ++c)
            {
                draws[0].prev[i + c] = tiePrev[c];
                draws[1].in[i + c] = c < 3 ? Hash(n + 3 + c) * a : a;
                draws[1].prev[i + c] =
                    static_cast<uint8_t>(std::lround((c < 3 ? Hash(n + 6 + c) * pa : pa) * 255.0f));
            }
        }

    ffglex::FFGLShader stab, flagPass;
    ffglex::FFGLScreenQuad quad;
    ASSERT_TRUE(stab.Compile(ffglex::kPassVertexShader, StabiliserWithFlags()));
    ASSERT_TRUE(flagPass.Compile(ffglex::kPassVertexShader, kFlagPass));
    ASSERT_TRUE(quad.Initialise());
    fx::RenderTarget stored, prev, flags, reference;
    fx::DualTarget both;
    ASSERT_TRUE(stored.Allocate(w, h, GL_RGBA8) && prev.Allocate(w, h, GL_RGBA8) &&
                flags.Allocate(w, h, GL_R8) && reference.Allocate(w, h, GL_R8) &&
                both.Attach(stored, flags));
    GLuint input = 0;
    glGenTextures(1, &input);
    for (const Draw& d : draws)
    {
        SCOPED_TRACE(d.what);
        {
            ffglex::Scoped2DTextureBinding bind(input);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, d.in.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        {
            ffglex::Scoped2DTextureBinding bind(prev.Texture());
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, d.prev.data());
        }
        fx::RunPass(both, stab, quad, {{"inputTexture", input}, {"prevTex", prev.Texture()}},
                    [&](const ffglex::FFGLShader& p)
                    {
                        p.Set("amin", d.amin);
                        p.Set("warm", d.warm);
                        p.Set("thr", thr);
                        p.Set("byteScale", 1.0f / 255.0f);
                    });
        fx::RunPass(reference, flagPass, quad,
                    {{"curTex", stored.Texture()}, {"prevTex", prev.Texture()}},
                    [&](const ffglex::FFGLShader& p) { p.Set("thr", thr); });
        const std::vector<uint8_t> got = ReadRed(flags), want = ReadRed(reference);
        int differ = 0, set = 0;
        for (size_t i = 0; i < got.size(); ++i)
        {
            differ += got[i] != want[i];
            set += want[i] != 0;
        }
        EXPECT_EQ(differ, 0);
        // Both answers occur, so the rounding is what decided them.
        EXPECT_GT(set, w * h / 8);
        EXPECT_LT(set, w * h * 7 / 8);
    }
    glDeleteTextures(1, &input);
    both.Release();
    for (fx::RenderTarget* t : {&stored, &prev, &flags, &reference})
        t->Release();
    quad.Release();
    stab.FreeGLResources();
    flagPass.FreeGLResources();
}
