#pragma once
// The debris layer: the effect's picture breaks into up to 96 pieces where the
// body moves fast; the pieces fly, tumble, fall or rise, bounce off the body
// and the floor, settle and fade. Everything runs on the GPU:
//   - the piece state lives in four pairs of 96 x 1 float textures (S0..S3);
//   - four simulation passes write the next state, one texture each;
//   - the atlas pass captures the look of each newly born piece into its
//     32 x 32 tile of a 12 x 8 atlas;
//   - the bin pass lists, per 16 x 16 pixel tile of the output, the pieces
//     that can touch it; the plain pass puts the effect output into the host
//     framebuffer, and the render pass (one program per shape) composites
//     pieces and effect output over it on the tiles that list a piece.
// FXBase asks Ready() in its main stage (and then draws the effect into
// Target()), and calls RunStage() as its "debris" stage.
#include "ffgl/ffglex.h"
#include "framework/RenderTarget.h"
#include "framework/SharedTargetPool.h"

#include <string>

namespace fx
{
// What one debris frame reads from the frame loop.
struct DebrisFrame
{
    GLuint physTex = 0;   // newest physics field
    GLuint fieldTex = 0;  // stabilised mask field
    GLuint motionTex = 0; // newest motion field, or the stabilised field
    bool useMotion = false;
    float dt = 1.0f / 60.0f; // frame dt
    float amount = 0.0f;     // `Debris`
    float inertia = 1.0f;    // `Inertia`
    float collide = 1.0f;    // `Collide`
    float ground = 1.0f;     // `Ground`
    int row = 0;             // material row 0..9
    GLuint hostFbo = 0;
    GLint hostVp[4] = {0, 0, 0, 0};
};

class DebrisLayer
{
  public:
    enum Program
    {
        kSim = 0,
        kAtlas,
        kBin,
        kRender, // one program per shape
        kPlain,
        kProgramCount
    };
    static constexpr int kShapes = 9;

    // Readiness check for a render size: compiles the programs on first use (a
    // failure is remembered until Release), takes the shared debris target of
    // that size, allocates and clears the state and atlas pairs once per GL
    // lifetime. False: no debris this frame.
    bool Ready(int w, int h);
    // The effect output while debris is on (valid after Ready returned true).
    RenderTarget* Target() const { return SharedTargetPool::Target(entry); }
    // The "debris" stage: simulation, atlas, flip, bins, render into the host
    // framebuffer at the host viewport. Bindings and viewport are put back.
    // False when the composite could not run (the picture has not reached the
    // host framebuffer).
    bool RunStage(const DebrisFrame& frame, const ffglex::FFGLScreenQuad& quad);

    // The stage's parts, in order (for RunStage and test modules).
    void Simulate(const DebrisFrame& frame, const ffglex::FFGLScreenQuad& quad);
    void Atlas(const ffglex::FFGLScreenQuad& quad);
    void Flip() { index ^= 1; }
    bool Render(const DebrisFrame& frame, const ffglex::FFGLScreenQuad& quad);

    // Deletes the programs, drops the debris target, releases the state,
    // atlas and bin targets, forgets the debris size and the compile failure.
    // The state index, frame counter and piece clock survive.
    void Release();

    // State and facts, for tests and test modules.
    bool CompileFailed() const { return compileFailed; }
    int Index() const { return index; }
    const RenderTarget& State(int k, int member) const { return state[k][member]; }
    const RenderTarget& AtlasTarget(int member) const { return atlas[member]; }
    int FrameCounter() const { return frames; }
    float PieceClock() const { return ptime; }
    void SetFrameCounter(int n) { frames = n; }
    void SetPieceClock(float t) { ptime = t; }
    // Off: the render pass draws the whole viewport and every pixel visits
    // all 96 pieces (the same pixels, slower).
    void SetBinning(bool on) { binning = on; }
    // A program's fragment text as compiled, for the render program that of a
    // shape 0..8 (empty for an unknown program or shape).
    static std::string FragmentText(Program p, int shape = 0);
    // Replaces a program's fragment text before it is compiled (test modules;
    // for kRender, that of every shape).
    void SetFragmentText(Program p, std::string text) { override[p] = std::move(text); }

  private:
    bool CompileAll();
    void ReleasePrograms();
    void ReleaseTargets();
    bool StateExists() const { return state[0][0].Valid(); }

    ffglex::FFGLShader programs[kProgramCount]; // kRender unused: see shapes
    ffglex::FFGLShader shapes[kShapes];         // the render program per shape
    GLuint tileVao = 0;                         // attribute-less, for the tile quads
    std::string override[kProgramCount];
    bool compileFailed = false;
    bool binning = true;
    SharedTargetPool::Entry* entry = nullptr;
    RenderTarget state[4][2]; // S0..S3, two members each
    RenderTarget atlas[2];
    RenderTarget bins; // one texel per 16 x 16 output pixels, at the host viewport
    int index = 0;
    int debrisW = 0, debrisH = 0;
    int frames = 0;
    float ptime = 0.0f;
};
} // namespace fx
