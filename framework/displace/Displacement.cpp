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
constexpr int kCell = 8; // blocks per cell side

// The cells of the block programs, from the vertex index alone: one point
// of the cell's size per cell, at the cell's centre where it can reach and
// outside the target where it cannot. A point is a square to a rasteriser,
// where two triangles would have every block on their diagonal shaded twice.
const char* const kCellsVertexShader = R"(#version 410 core
uniform sampler2D cellTex; // the reach: r = 1 where the cell needs the taps
uniform ivec2 cells;       // across and up
uniform vec2 cellSpan;     // one cell, in the target's 0..1
void main()
{
    ivec2 at = ivec2( gl_VertexID % cells.x, gl_VertexID / cells.x );
    vec2 p = ( vec2( at ) + 0.5 ) * cellSpan;
    bool reaches = texelFetch( cellTex, at, 0 ).r > 0.5;
    gl_Position = reaches ? vec4( p * 2.0 - 1.0, 0.0, 1.0 ) : vec4( 2.0, 2.0, 0.0, 1.0 );
}
)";

int Padded(int n)
{
    return (n + kCell - 1) / kCell * kCell;
}

int Layers(int block)
{
    return std::max(1, block * block / 2);
}

void SetTaps(const ffglex::FFGLShader& p, int count, const float* offsets, const float* weights)
{
    p.Set("taps", count);
    glUniform2fv(p.Location("tapOffset"), 9, offsets);
    glUniform1fv(p.Location("tapWeight"), 9, weights);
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
    // B = 1 covers the target with the quad; the others draw cells.
    for (int v = 0; v < 3; ++v)
        if (!CompilePassVariant(programs[v], "pass_displace.glsl", kBlockSwitches[v],
                                v == 0 ? ffglex::kPassVertexShader : kCellsVertexShader))
            return false;
    if (!CompilePassVariant(reachPrograms[0], "pass_reach.glsl", "#define FX_REACH_STAGE 0\n") ||
        !CompilePassVariant(reachPrograms[1], "pass_reach.glsl", "#define FX_REACH_STAGE 1\n"))
        return false;
    // The scratch targets of the first frame's warm-up draws, made now so
    // that the frames make only the targets they draw into; the reach's get
    // their size on first use.
    for (int v = 0; v < 3; ++v)
        if (!scratch[v].Allocate(1, 1, Layers(kBlocks[v]))) return false;
    return blockMax.Allocate(1, 1, GL_RGBA32F) && cellReach.Allocate(1, 1, GL_RGBA32F);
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

Displacement::Taps Displacement::TapsFor(const DisplaceFrame& f)
{
    // The look's taps: the centre twice, eight golden-angle taps within 0.04
    // of it; the weights divided by their sum. The low-pass field is read once.
    Taps t;
    if (f.lowPassed)
    {
        t.weights[0] = 1.0f;
        return t;
    }
    t.count = 9;
    const float aspYX = static_cast<float>(f.h) / static_cast<float>(std::max(1, f.w));
    t.weights[0] = 0.2f;
    for (int k = 1; k < 9; ++k)
    {
        const float a = 2.39996f * static_cast<float>(k);
        const float r = 0.04f * std::sqrt(static_cast<float>(k) / 8.0f);
        t.offsets[2 * k] = std::cos(a) * r * aspYX;
        t.offsets[2 * k + 1] = std::sin(a) * r;
        t.weights[k] = 0.1f;
    }
    return t;
}

void Displacement::Reach(const DisplaceFrame& f, int block, const Taps& taps,
                         const ffglex::FFGLScreenQuad& quad)
{
    RunPass(blockMax, reachPrograms[0], quad, {{"srcTex", f.source}},
            [&](const ffglex::FFGLShader& p)
            {
                glUniform2i(p.Location("fieldSize"), f.fieldW, f.fieldH);
                p.Set("block", 4);
            });
    const float span = static_cast<float>(kCell * block);
    RunPass(cellReach, reachPrograms[1], quad, {{"srcTex", blockMax.Texture()}},
            [&](const ffglex::FFGLShader& p)
            {
                glUniform2i(p.Location("fieldSize"), f.fieldW, f.fieldH);
                p.Set("cellUv", span / static_cast<float>(f.w), span / static_cast<float>(f.h));
                SetTaps(p, taps.count, taps.offsets, taps.weights);
            });
    cellsW = cellReach.Width();
    cellsH = cellReach.Height();
    reachDrawn = true;
}

void Displacement::Draw(const Layout& out, int block, const DisplaceFrame& f, const Taps& taps,
                        const ffglex::FFGLScreenQuad& quad, int cells)
{
    const ffglex::FFGLShader& p = programs[Variant(block)];
    PassTarget where = PassTarget::Framebuffer(out.fbo, out.w, out.h);
    if (block > 1) where = where.Cleared(); // the cells that cannot reach stay 0
    PassScope pass(where, p, {{"srcTex", f.source}, {"cellTex", cellReach.Texture()}});
    p.Set("resolution", static_cast<float>(f.w), static_cast<float>(f.h));
    p.Set("lowPassed", f.lowPassed ? 1 : 0);
    if (block == 1)
        quad.Draw();
    else
    {
        SetTaps(p, taps.count, taps.offsets, taps.weights);
        glUniform2i(p.Location("cells"), cellsW, cellsH);
        p.Set("cellSpan", static_cast<float>(kCell) / static_cast<float>(out.w),
              static_cast<float>(kCell) / static_cast<float>(out.h));
        GLfloat pointSize = 1.0f;
        glGetFloatv(GL_POINT_SIZE, &pointSize);
        glPointSize(static_cast<float>(kCell));
        if (!vao) glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glDrawArrays(GL_POINTS, 0, cells);
        glBindVertexArray(0);
        glPointSize(pointSize);
    }
    drawn[Variant(block)] = true;
}

bool Displacement::Prepare(const DisplaceFrame& f)
{
    if (f.w <= 0 || f.h <= 0 || f.fieldW <= 0 || f.fieldH <= 0) return false;
    const int block = BlockFor(f.w, f.h, f.fieldW, f.fieldH);
    // With cells, whole cells: the points of the last ones lie inside.
    int bw = (f.w + block - 1) / block, bh = (f.h + block - 1) / block;
    if (block > 1)
    {
        bw = Padded(bw);
        bh = Padded(bh);
    }
    if (target.w != bw || target.h != bh || target.layers != Layers(block) || !target.fbo)
        if (!target.Allocate(bw, bh, Layers(block))) return false;
    if (block == 1) return true;
    // The reach: block maxima over the field, and one texel per cell.
    const int mw = (f.fieldW + 3) / 4, mh = (f.fieldH + 3) / 4;
    if (!blockMax.Matches(mw, mh))
    {
        blockMax.Release();
        if (!blockMax.Allocate(mw, mh, GL_RGBA32F)) return false;
    }
    const int cw = bw / kCell, ch = bh / kCell;
    if (!cellReach.Matches(cw, ch))
    {
        cellReach.Release();
        if (!cellReach.Allocate(cw, ch, GL_RGBA32F)) return false;
    }
    return true;
}

bool Displacement::Run(const DisplaceFrame& f, const ffglex::FFGLScreenQuad& quad)
{
    made = false;
    if (f.source == 0 || !Prepare(f)) return false;
    const int block = BlockFor(f.w, f.h, f.fieldW, f.fieldH);
    const Taps taps = TapsFor(f);
    if (block > 1) Reach(f, block, taps, quad);
    Draw(target, block, f, taps, quad, cellsW * cellsH);
    shift = Variant(block); // kBlocks[v] is 1 << v
    made = true;
    return true;
}

void Displacement::Warm(const DisplaceFrame& f, const ffglex::FFGLScreenQuad& quad)
{
    if (f.source == 0) return;
    const Taps taps = TapsFor(f);
    if (!reachDrawn)
    {
        // Into the one-layer scratch: the same formats as the reach's own.
        const PassTarget out = PassTarget::Framebuffer(scratch[0].fbo, 1, 1);
        RunPass(out, reachPrograms[0], quad, {{"srcTex", f.source}});
        RunPass(out, reachPrograms[1], quad, {{"srcTex", blockMax.Texture()}});
        reachDrawn = true;
    }
    for (int v = 0; v < 3; ++v)
        if (!drawn[v] && programs[v].IsReady() && scratch[v].fbo)
            Draw(scratch[v], kBlocks[v], f, taps, quad, 1);
}

void Displacement::ReleaseGL()
{
    for (ffglex::FFGLShader& p : programs)
        p.FreeGLResources();
    for (ffglex::FFGLShader& p : reachPrograms)
        p.FreeGLResources();
    for (bool& d : drawn)
        d = false;
    reachDrawn = false;
    target.Release();
    for (Layout& s : scratch)
        s.Release();
    blockMax.Release();
    cellReach.Release();
    cellsW = cellsH = 0;
    if (vao) glDeleteVertexArrays(1, &vao);
    vao = 0;
    made = false;
    shift = 0;
}
} // namespace fx
