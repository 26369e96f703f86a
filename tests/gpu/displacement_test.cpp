// The inertia look's displacement per pixel (framework/displace), against a
// CPU reference of the look's formula: the mean of nine golden-angle taps of
// a bilinearly filtered, edge-clamped field (the centre twice), or one read
// of the low-pass field. The pass packs blocks of B x B pixels and draws only
// the cells whose pixels the look can move; the common library's
// fxDisplacement() reads a pixel back in the main programs, here drawn with
// the main target at an offset inside its framebuffer.
#include "GpuFixture.h"
#include "ffgl/ffglex.h"
#include "framework/Pass.h"
#include "framework/RenderTarget.h"
#include "framework/Resources.h"
#include "framework/displace/Displacement.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int kFieldW = 480;

struct Field
{
    int w = kFieldW, h = 0;
    std::vector<float> rg; // two channels per texel, rows bottom-up

    // Smooth swells with a sharp step and a spike, within the clamp of D,
    // and a nearly still part (left of texel 140 and below row 30, a
    // displacement the look fades out) that only the taps of its edge reach.
    static Field Make(int h)
    {
        Field f;
        f.h = h;
        f.rg.resize(static_cast<size_t>(f.w) * h * 2);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < f.w; ++x)
            {
                float* p = &f.rg[(static_cast<size_t>(y) * f.w + x) * 2];
                if (x < 140 || y < 30)
                {
                    p[0] = 0.0004f;
                    p[1] = -0.0003f;
                    continue;
                }
                p[0] = 0.05f * std::sin(x * 0.07f) * std::cos(y * 0.05f) + (x > 300 ? 0.03f : 0.0f);
                p[1] = 0.04f * std::cos(x * 0.031f + y * 0.09f) -
                       ((x - 200) * (x - 200) + (y - 60) * (y - 60) < 9 ? 0.08f : 0.0f);
            }
        return f;
    }
    // A filtered read at uv, clamped to the edge, in double.
    void At(double u, double v, double out[2]) const
    {
        u = std::clamp(u, 0.0, 1.0);
        v = std::clamp(v, 0.0, 1.0);
        const double sx = std::max(u * w - 0.5, 0.0), sy = std::max(v * h - 0.5, 0.0);
        const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
        const double fx = sx - x0, fy = sy - y0;
        const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
        for (int c = 0; c < 2; ++c)
        {
            auto t = [&](int x, int y) { return rg[(static_cast<size_t>(y) * w + x) * 2 + c]; };
            const double lo = t(x0, y0) + fx * (t(x1, y0) - t(x0, y0));
            const double hi = t(x0, y1) + fx * (t(x1, y1) - t(x0, y1));
            out[c] = lo + fy * (hi - lo);
        }
    }
};

// The displacement of pixel (x, y) of a w x h target.
void Reference(const Field& f, bool lowPassed, int w, int h, int x, int y, double out[2])
{
    const double u = (x + 0.5) / w, v = (y + 0.5) / h;
    if (lowPassed)
    {
        f.At(u, v, out);
        return;
    }
    double sum[2] = {0, 0}, t[2];
    for (int k = 0; k < 9; ++k)
    {
        const double a = 2.39996 * k, r = 0.04 * std::sqrt(k / 8.0);
        f.At(u + std::cos(a) * r * h / w, v + std::sin(a) * r, t);
        for (int c = 0; c < 2; ++c)
            sum[c] += t[c] * (k == 0 ? 2.0 : 1.0);
    }
    out[0] = sum[0] / 10.0;
    out[1] = sum[1] / 10.0;
}

// What the main programs see: fxDisplacement() of every pixel of a w x h
// target drawn at (ox, oy) inside a larger framebuffer.
const char* const kReadBack = R"(
void main()
{
    fragColor = vec4( fxDisplacement(), 0.0, 1.0 );
}
)";

std::string ReadBackProgram()
{
    std::string t = "#version 410 core\nuniform vec2 resolution;\nuniform float time;\n"
                    "uniform sampler2D inputTexture;\nout vec4 fragColor;\n"
                    "uniform float Scope;\nuniform float Mask_Source;\nuniform float Luma_Key;\n"
                    "uniform float Inertia;\n";
    t += fxres::Text("safe_math.glsl");
    t += fxres::Text("common.glsl");
    t += kReadBack;
    return t;
}

struct Case
{
    int w, h;
    int block;
};

// Block sides: the largest of 4 and 2 whose block spans less than a field
// texel, else 1 (every pixel its own filtered reads).
const Case kCases[] = {
    {320, 180, 1}, {640, 360, 2}, {1280, 720, 2}, {1283, 721, 2}, {1920, 1080, 4}, {2000, 1125, 4},
};

class DisplacementPass : public ::testing::TestWithParam<Case>
{
};

TEST_P(DisplacementPass, EveryPixelTakesTheTapsOfTheLook)
{
    const Case c = GetParam();
    ASSERT_TRUE(gputest::Context().Valid());
    const int fieldH = std::max(16, static_cast<int>(std::lround(c.h * 480.0 / c.w)));
    EXPECT_EQ(fx::Displacement::BlockFor(c.w, c.h, kFieldW, fieldH), c.block);
    const Field field = Field::Make(fieldH);

    ffglex::FFGLScreenQuad quad;
    ASSERT_TRUE(quad.Initialise());
    fx::RenderTarget source, out;
    ASSERT_TRUE(source.Allocate(kFieldW, fieldH, GL_RG32F));
    {
        ffglex::Scoped2DTextureBinding bind(source.Texture());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kFieldW, fieldH, GL_RG, GL_FLOAT, field.rg.data());
    }
    constexpr int ox = 3, oy = 5; // the main target's origin in its framebuffer
    ASSERT_TRUE(out.Allocate(c.w + ox, c.h + oy, GL_RGBA32F));
    fx::Displacement displacement;
    ASSERT_TRUE(displacement.Compile());
    ffglex::FFGLShader readBack;
    ASSERT_TRUE(readBack.Compile(ffglex::kEffectVertexShader, ReadBackProgram()));

    for (bool lowPassed : {false, true})
    {
        SCOPED_TRACE(lowPassed ? "low-pass field" : "nine taps");
        fx::DisplaceFrame f;
        f.source = source.Texture();
        f.lowPassed = lowPassed;
        f.fieldW = kFieldW;
        f.fieldH = fieldH;
        f.w = c.w;
        f.h = c.h;
        ASSERT_TRUE(displacement.Run(f, quad));
        EXPECT_EQ(1 << displacement.BlockShift(), c.block);
        fx::PassInput in{"fxDisplace", displacement.Texture(), 0, GL_TEXTURE_2D_ARRAY};
        fx::RunPass(fx::PassTarget::Host(out.Framebuffer(), {ox, oy, c.w, c.h}), readBack, quad,
                    {in},
                    [&](const ffglex::FFGLShader& p) {
                        glUniform3i(p.Location("fxDisplaceAt"), ox, oy, displacement.BlockShift());
                    });

        std::vector<float> px(static_cast<size_t>(c.w) * c.h * 4);
        {
            ffglex::ScopedFBOBinding bind(out.Framebuffer());
            glReadPixels(ox, oy, c.w, c.h, GL_RGBA, GL_FLOAT, px.data());
        }
        // A pixel takes the taps, or none where the look fades their mean
        // out (below 0.0015) anyway.
        double worst = 0;
        long culled = 0, stillPixels = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                double want[2];
                Reference(field, lowPassed, c.w, c.h, x, y, want);
                const float* got = &px[(static_cast<size_t>(y) * c.w + x) * 4];
                const bool faded = std::hypot(want[0], want[1]) < 0.0015;
                stillPixels += faded;
                if (got[0] == 0.0f && got[1] == 0.0f && faded)
                {
                    culled += want[0] != 0.0 || want[1] != 0.0;
                    continue;
                }
                worst = std::max({worst, std::abs(got[0] - want[0]), std::abs(got[1] - want[1])});
            }
        // Single precision against double: a read's texel coordinate lands up
        // to about 1e-5 texels off, which the field's sharpest step (0.08 in
        // one texel) turns into about 1e-6. A wrong tap, weight or layout is
        // off by a thousand times that; a pixel moves by 1e-6 uv not at all.
        EXPECT_LT(worst, 3e-6);
        // The nearly still part is left out where its cells cannot reach
        // (with blocks above 1): much of it reads none.
        EXPECT_GT(stillPixels, static_cast<long>(c.w) * c.h / 8);
        if (c.block > 1)
        {
            EXPECT_GT(culled, stillPixels / 4);
        }
    }
    readBack.FreeGLResources();
    displacement.ReleaseGL();
    source.Release();
    out.Release();
    quad.Release();
}

INSTANTIATE_TEST_SUITE_P(Sizes, DisplacementPass, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" +
                                    std::to_string(info.param.h);
                         });
} // namespace
