#include "framework/displace/Displacement.h"

#include "ffgl/HostLog.h"

#include <algorithm>
#include <cmath>

namespace fx
{
namespace
{
const char* const kBlockSwitches[3] = {"#define FX_DISPLACE_BLOCK 1\n",
                                       "#define FX_DISPLACE_BLOCK 2\n",
                                       "#define FX_DISPLACE_BLOCK 4\n"};
constexpr int kBlocks[3] = {1, 2, 4};

int Layers(int block)
{
    return std::max(1, block * block / 2);
}
} // namespace

bool Displacement::Layout::Allocate(int width, int height, int count)
{
    Release();
    GLint prevTex = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &prevTex);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA32F, width, height, count, 0, GL_RGBA, GL_FLOAT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D_ARRAY, static_cast<GLuint>(prevTex));

    ffglex::ScopedFBOBinding restore(0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    GLenum buffers[8];
    for (int l = 0; l < count; ++l)
    {
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + l, texture, 0, l);
        buffers[l] = GL_COLOR_ATTACHMENT0 + l;
    }
    glDrawBuffers(count, buffers);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        ffgl::HostLog("displacement target %d x %d x %d could not be allocated", width, height,
                      count);
        Release();
        return false;
    }
    w = width;
    h = height;
    layers = count;
    return true;
}

void Displacement::Layout::Release()
{
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (texture) glDeleteTextures(1, &texture);
    fbo = texture = 0;
    w = h = layers = 0;
}

bool Displacement::Compile()
{
    for (int v = 0; v < 3; ++v)
        if (!CompilePassVariant(programs[v], "pass_displace.glsl", kBlockSwitches[v])) return false;
    return true;
}

int Displacement::BlockFor(int w, int h, int fieldW, int fieldH)
{
    // The three texels a tap fetches hold every pixel of a block whose pixel
    // centres lie at most one texel apart (a little less, for rounding).
    for (int block : {4, 2})
    {
        const double spanX = (block - 1) * static_cast<double>(fieldW) / std::max(1, w);
        const double spanY = (block - 1) * static_cast<double>(fieldH) / std::max(1, h);
        if (spanX <= 0.99 && spanY <= 0.99) return block;
    }
    return 1;
}

void Displacement::Draw(const Layout& out, int block, const DisplaceFrame& f,
                        const ffglex::FFGLScreenQuad& quad)
{
    const ffglex::FFGLShader& p = programs[Variant(block)];
    PassScope pass(PassTarget::Framebuffer(out.fbo, out.w, out.h), p, {{"srcTex", f.source}});
    p.Set("resolution", static_cast<float>(f.w), static_cast<float>(f.h));
    p.Set("lowPassed", f.lowPassed ? 1 : 0);
    if (block > 1)
    {
        // The look's taps: the centre twice, eight golden-angle taps within
        // 0.04 of it; the weights divided by their sum.
        float offsets[18] = {}, weights[9] = {};
        int taps = 1;
        if (f.lowPassed)
            weights[0] = 1.0f;
        else
        {
            taps = 9;
            const float aspYX = static_cast<float>(f.h) / static_cast<float>(std::max(1, f.w));
            weights[0] = 0.2f;
            for (int k = 1; k < 9; ++k)
            {
                const float a = 2.39996f * static_cast<float>(k);
                const float r = 0.04f * std::sqrt(static_cast<float>(k) / 8.0f);
                offsets[2 * k] = std::cos(a) * r * aspYX;
                offsets[2 * k + 1] = std::sin(a) * r;
                weights[k] = 0.1f;
            }
        }
        p.Set("taps", taps);
        glUniform2fv(p.Location("tapOffset"), 9, offsets);
        glUniform1fv(p.Location("tapWeight"), 9, weights);
    }
    quad.Draw();
    drawn[Variant(block)] = true;
}

bool Displacement::Run(const DisplaceFrame& f, const ffglex::FFGLScreenQuad& quad)
{
    made = false;
    if (f.source == 0 || f.w <= 0 || f.h <= 0 || f.fieldW <= 0 || f.fieldH <= 0) return false;
    const int block = BlockFor(f.w, f.h, f.fieldW, f.fieldH);
    const int bw = (f.w + block - 1) / block, bh = (f.h + block - 1) / block;
    if (target.w != bw || target.h != bh || target.layers != Layers(block) || !target.fbo)
        if (!target.Allocate(bw, bh, Layers(block))) return false;
    Draw(target, block, f, quad);
    shift = block == 4 ? 2 : (block == 2 ? 1 : 0);
    made = true;
    return true;
}

void Displacement::Warm(const DisplaceFrame& f, const ffglex::FFGLScreenQuad& quad)
{
    if (f.source == 0) return;
    for (int v = 0; v < 3; ++v)
    {
        if (drawn[v] || !programs[v].IsReady()) continue;
        Layout& s = scratch[v];
        if (!s.fbo && !s.Allocate(1, 1, Layers(kBlocks[v]))) continue;
        Draw(s, kBlocks[v], f, quad);
    }
}

void Displacement::ReleaseGL()
{
    for (ffglex::FFGLShader& p : programs)
        p.FreeGLResources();
    for (bool& d : drawn)
        d = false;
    target.Release();
    for (Layout& s : scratch)
        s.Release();
    made = false;
    shift = 0;
}
} // namespace fx
