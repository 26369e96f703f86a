/*
 * Keeps a fixed set of debris pieces in textures, advances them on the GPU and draws them over the
 * picture held in a shared target. Ready must succeed first: it compiles the programs, acquires
 * the target and allocates the state. RunStage then simulates, updates the atlas, flips and
 * renders. State and atlas exist twice: Simulate and Atlas read the half at index and write the
 * half at index ^ 1, while Render reads the half at index, which is why the flip sits between
 * them.
 */
#include "framework/debris/DebrisLayer.h"

#include "framework/Pass.h"
#include "framework/Resources.h"
#include "framework/debris/DebrisMaterial.h"

#include <cmath>

namespace fx
{
namespace
{
constexpr int kAtlasW = 384, kAtlasH = 256, kBinTile = 16;
const char* const kTexts[DebrisLayer::kProgramCount] = {"debris_sim.glsl", "debris_atlas.glsl",
                                                        "debris_bin.glsl", "debris_render.glsl",
                                                        "debris_plain.glsl"};

float Aspect(int w, int h)
{
    // A height of zero falls back to roughly 16:9 instead of dividing by zero.
    return h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.7778f;
}
} // namespace

std::string DebrisLayer::FragmentText(Program p, int shape)
{
    // An invalid request yields an empty text, which CompileAll treats as a failure.
    if (p < 0 || p >= kProgramCount || shape < 0 || shape >= kShapes) return std::string();
    std::string text(fxres::Text(kTexts[p]));
    // The bin and render texts share the piece functions, put after the version line.
    if (p == kBin)
        text = "#version 410 core\n" + std::string(fxres::Text("debris_piece.glsl")) + text;
    // GLSL wants the version line ahead of everything but comments and white space, so it is added
    // here before the define and the shared functions. SHAPE is fixed at compile time, which gives
    // each shape a program of its own.
    if (p == kRender)
        text = "#version 410 core\n#define SHAPE " + std::to_string(shape) + "\n" +
               std::string(fxres::Text("debris_piece.glsl")) + text;
    return text;
}

bool DebrisLayer::CompileAll()
{
    bool ok = true;
    for (int p = 0; p < kProgramCount && ok; ++p)
    {
        // The render entry of programs stays uncompiled; its text is built once per shape in the
        // loop below, with the tile vertex shader in place of the pass one. Ready skips the same
        // entry when it checks.
        if (p == kRender) continue;
        const std::string text =
            override[p].empty() ? FragmentText(static_cast<Program>(p)) : override[p];
        ok = !text.empty() && programs[p].Compile(ffglex::kPassVertexShader, text);
    }
    const std::string tiles(fxres::Text("debris_tiles.glsl"));
    for (int s = 0; s < kShapes && ok; ++s)
    {
        // An override replaces the complete text, so nothing is put in front of it and every shape
        // compiles the same source, without a SHAPE define from here.
        const std::string text =
            override[kRender].empty() ? FragmentText(kRender, s) : override[kRender];
        ok = !text.empty() && !tiles.empty() && shapes[s].Compile(tiles, text);
    }
    if (!ok)
    {
        // One failure frees the programs that did compile, so no partial set remains. The flag
        // keeps Ready from compiling again on every call; Release clears it.
        ReleasePrograms();
        compileFailed = true;
    }
    return ok;
}

bool DebrisLayer::Ready(int w, int h)
{
    if (w <= 0 || h <= 0) return false;
    bool compiled = true;
    for (int p = 0; p < kProgramCount; ++p)
        compiled = compiled && (p == kRender || programs[p].IsReady());
    for (const auto& p : shapes)
        compiled = compiled && p.IsReady();
    if (!compiled && (compileFailed || !CompileAll())) return false;

    entry = SharedTargetPool::Acquire(entry, w, h);
    if (!entry) return false;
    if (w == debrisW && h == debrisH && StateExists()) return true;

    // State and atlas sizes do not depend on the output size, so a resize only stores the new
    // width and height and the living pieces carry on.
    if (!StateExists())
    {
        bool ok = true;
        for (int k = 0; k < 2 && ok; ++k)
        {
            for (auto& s : state)
                ok = ok && s[k].Allocate(kDebrisPieces, 1, GL_RGBA32F);
            ok = ok && atlas[k].Allocate(kAtlasW, kAtlasH, GL_RGBA8);
        }
        // Allocation is all or nothing: if one texture fails, the others are released too, and a
        // later call starts afresh.
        if (!ok)
        {
            for (auto& s : state)
                s[0].Release(), s[1].Release();
            atlas[0].Release();
            atlas[1].Release();
            return false;
        }
        // Both halves are cleared because index may point at either one; Release does not reset
        // it.
        for (int k = 0; k < 2; ++k)
        {
            for (auto& s : state)
                s[k].Clear(); // all pieces start dead
            atlas[k].Clear();
        }
    }
    debrisW = w;
    debrisH = h;
    return true;
}

void DebrisLayer::Simulate(const DebrisFrame& f, const ffglex::FFGLScreenQuad& quad)
{
    const RenderTarget* fx = Target();
    if (!fx) return;
    const float aspect = Aspect(debrisW, debrisH);
    ++frames;
    ptime = AdvancePieceClock(ptime, f.dt);
    const float seed = DebrisSeed(frames);
    // Negative rows use the first material and rows past the end wrap around. Render repeats this
    // expression, and the two must agree or pieces would be simulated as one material and drawn as
    // another.
    const DebrisMaterial& m = kDebrisMaterials[f.row < 0 ? 0 : f.row % kDebrisMaterialRows];
    const int cur = index, next = index ^ 1;
    // Each stage writes one of the four state textures, and all stages read only the current half.
    // No stage sees another's output from this frame, and no texture is read while it is being
    // written.
    for (int stage = 0; stage < 4; ++stage)
        RunPass(state[stage][next], programs[kSim], quad,
                {{"fxTex", fx->Texture()},
                 {"s0Tex", state[0][cur].Texture()},
                 {"s1Tex", state[1][cur].Texture()},
                 {"s2Tex", state[2][cur].Texture()},
                 {"physTex", f.physTex},
                 {"fieldTex", f.fieldTex},
                 {"motionTex", f.motionTex},
                 {"s3Tex", state[3][cur].Texture()}},
                [&](const ffglex::FFGLShader& p)
                {
                    p.Set("useMotion", f.useMotion ? 1.0f : 0.0f);
                    p.Set("dt", f.dt);
                    p.Set("amount", f.amount);
                    p.Set("inertia", f.inertia);
                    p.Set("seed", seed);
                    p.Set("stage", static_cast<float>(stage));
                    p.Set("aspect", aspect);
                    p.Set("mFloor", f.ground);
                    // The frame's value scales the material's own, so a collide of 0 turns the
                    // term off for every material.
                    p.Set("mCollide", f.collide * m.mCollide);
                    p.Set("mG", m.mG);
                    p.Set("mTau", m.mTau);
                    p.Set("mInherit", m.mInherit);
                    p.Set("mPop", m.mPop);
                    p.Set("mSpin", m.mSpin);
                    p.Set("mLife", m.mLife);
                    p.Set("mSizeMin", m.mSizeMin);
                    p.Set("mSizeMax", m.mSizeMax);
                    p.Set("mSpawn", m.mSpawn);
                    p.Set("mDrip", m.mDrip);
                    p.Set("mTurb", m.mTurb);
                    p.Set("mSizeBy", m.mSizeBy);
                    p.Set("mRest", m.mRest);
                    p.Set("mFric", m.mFric);
                });
}

void DebrisLayer::Atlas(const ffglex::FFGLScreenQuad& quad)
{
    const RenderTarget* fx = Target();
    if (!fx) return;
    const int cur = index, next = index ^ 1;
    const float aspect = Aspect(debrisW, debrisH);
    // The piece state comes from the half Simulate has just written, while the previous atlas
    // comes from the current half. Run before Simulate or after the flip, this pass would pair the
    // wrong frames.
    RunPass(atlas[next], programs[kAtlas], quad,
            {{"fxTex", fx->Texture()},
             {"prevAtlas", atlas[cur].Texture()},
             {"s0Tex", state[0][next].Texture()},
             {"s2Tex", state[2][next].Texture()}},
            [&](const ffglex::FFGLShader& p) { p.Set("aspect", aspect); });
}

bool DebrisLayer::Render(const DebrisFrame& f, const ffglex::FFGLScreenQuad& quad)
{
    const RenderTarget* fx = Target();
    if (!fx) return false;
    const float aspect = Aspect(debrisW, debrisH);
    const DebrisMaterial& m = kDebrisMaterials[f.row < 0 ? 0 : f.row % kDebrisMaterialRows];
    const int vw = f.hostVp[2], vh = f.hostVp[3];
    // Shared by the bin pass and the composite, whose texts include the same piece functions. With
    // differing values a bin could omit a piece that the composite would draw into its tile.
    auto setPiece = [&](const ffglex::FFGLShader& p)
    {
        p.Set("aspect", aspect);
        p.Set("lastDt", f.dt);
        p.Set("mStretch", m.mStretch);
        p.Set("mExpand", m.mExpand);
        p.Set("mFlutA", m.mFlutA);
    };

    // Bins: one texel per 16 x 16 output pixels listing the pieces that can
    // touch it (every piece when binning is off). Without them the caller
    // shows the picture without pieces.
    if (vw <= 0 || vh <= 0) return false;
    // Rounds up so that the right and top edges are covered: 1920 x 1080 gives 120 x 68 bins, the
    // last row being only partly inside the output.
    const int bw = (vw + kBinTile - 1) / kBinTile, bh = (vh + kBinTile - 1) / kBinTile;
    if (!bins.Matches(bw, bh))
    {
        bins.Release();
        if (!bins.Allocate(bw, bh, GL_RGBA32F)) return false;
    }
    RunPass(bins, programs[kBin], quad,
            {{"s0Tex", state[0][index].Texture()},
             {"s1Tex", state[1][index].Texture()},
             {"s2Tex", state[2][index].Texture()},
             {"s3Tex", state[3][index].Texture()}},
            [&](const ffglex::FFGLShader& p)
            {
                setPiece(p);
                p.Set("outSize", static_cast<float>(vw), static_cast<float>(vh));
                p.Set("allPieces", binning ? 0.0f : 1.0f);
            });

    // The composite, into the host framebuffer at the host viewport: the
    // picture alone everywhere, then the tiles that list a piece (or, without
    // binning, the whole viewport) with the pieces.
    if (!tileVao) glGenVertexArrays(1, &tileVao);
    if (!tileVao) return false;
    const Viewport host{f.hostVp[0], f.hostVp[1], vw, vh};
    const PassTarget hostTarget = PassTarget::Host(f.hostFbo, host);
    auto setViewport = [&](const ffglex::FFGLShader& p)
    {
        p.Set("hostVp", static_cast<float>(host.x), static_cast<float>(host.y),
              static_cast<float>(vw), static_cast<float>(vh));
    };
    // This has to come before the tiles, which are drawn over it.
    if (binning)
        RunPass(hostTarget, programs[kPlain], quad, {{"fxTex", fx->Texture()}}, setViewport);
    // A shape number outside the table selects the last shape.
    const int shape = (m.mShape >= 0 && m.mShape < kShapes - 1) ? m.mShape : kShapes - 1;
    const ffglex::FFGLShader& prog = shapes[shape];
    // The scope lasts until the return, so the uniforms set below and the instanced draw use its
    // program, target and textures.
    PassScope pass(hostTarget, prog,
                   {{"fxTex", fx->Texture()},
                    {"atlasTex", atlas[index].Texture()},
                    {"s0Tex", state[0][index].Texture()},
                    {"s1Tex", state[1][index].Texture()},
                    {"s2Tex", state[2][index].Texture()},
                    {"s3Tex", state[3][index].Texture()},
                    {"binTex", bins.Texture()}});
    setPiece(prog);
    setViewport(prog);
    prog.Set("ptime", ptime);
    prog.Set("mLife", m.mLife);
    prog.Set("mTwinkle", m.mTwinkle);
    prog.Set("mAdditive", m.mAdditive);
    prog.Set("mQuant", m.mQuant);
    prog.Set("mFlutW", m.mFlutW);
    prog.Set("vpSize", static_cast<float>(vw), static_cast<float>(vh));
    // Without binning a single tile must cover the viewport, and width plus height exceeds either
    // side: 1920 + 1080 = 3000 pixels.
    prog.Set("tilePx", binning ? static_cast<float>(kBinTile) : static_cast<float>(vw + vh));
    prog.Set("tilesX", binning ? bw : 1);
    prog.Set("cullEmpty", binning ? 1.0f : 0.0f);
    // A core profile context refuses to draw without a bound vertex array, even though no vertex
    // attributes are set up here.
    ffglex::ScopedVertexArrayBinding vao(tileVao);
    // One four-vertex strip per tile, so 120 x 68 bins make 8160 instances.
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, binning ? bw * bh : 1);
    return true;
}

bool DebrisLayer::RunStage(const DebrisFrame& frame, const ffglex::FFGLScreenQuad& quad)
{
    // Checked before anything advances, so a call without target or state leaves the pieces as
    // they were. A failure inside Render comes later, when the simulation has already moved on by
    // a step.
    if (!Target() || !StateExists()) return false;
    Simulate(frame, quad);
    Atlas(quad);
    Flip();
    return Render(frame, quad);
}

void DebrisLayer::ReleasePrograms()
{
    for (auto& p : programs)
        p.FreeGLResources();
    for (auto& p : shapes)
        p.FreeGLResources();
}

void DebrisLayer::ReleaseTargets()
{
    SharedTargetPool::Drop(entry);
    entry = nullptr;
    for (auto& s : state)
        s[0].Release(), s[1].Release();
    atlas[0].Release();
    atlas[1].Release();
    bins.Release();
    if (tileVao) glDeleteVertexArrays(1, &tileVao);
    // Zero makes the next Render create a new vertex array.
    tileVao = 0;
}

void DebrisLayer::Release()
{
    ReleasePrograms();
    ReleaseTargets();
    // No valid size equals zero, so the next Ready cannot take its early return. The frame count
    // and the piece clock are left running.
    debrisW = debrisH = 0;
    compileFailed = false;
}
} // namespace fx
