#pragma once
// FXBase: the class every effect of the family derives from. It registers the
// common parameters, assembles the effect's program text around the common
// shader library, and turns the effect's one fragment program into a frame
// pipeline. RenderFrame reads as the stage order; each pass is one method over
// the frame's FrameContext and follows the recipe of framework/Pass.h.
//
// An effect constructor, in order: switch on what it needs (motion field
// pass), register its own parameters, let the brand layer register its own,
// then call SetupEffect(source, look3D, autoDebrisMaterial, scopeKind) last.
// Hooks for intermediate layers: SetEffectUniforms, AfterMainDraw,
// AfterAnalysis, SetBrandUniforms, EndBrandDraw, and ReleaseGL (release your
// own GL objects, then call the base).
#include "ffgl/ffglqs.h"
#include "framework/FrameParams.h"
#include "framework/LeanProgram.h"
#include "framework/MainRegions.h"
#include "framework/Pass.h"
#include "framework/PerfLog.h"
#include "framework/RenderTarget.h"
#include "framework/SharedTargetPool.h"
#include "framework/Sizes.h"
#include "framework/debris/DebrisLayer.h"
#include "framework/debris/DebrisParams.h"
#include "framework/displace/Displacement.h"

#include <array>
#include <string>
#include <utility>

namespace fx
{
class FXBase : public ffglqs::Effect
{
  public:
    FXBase();
    ~FXBase() override;

    // Switches.
    bool BrandOverlay() const { return brandOverlay; }
    bool MotionFieldPass() const { return motionFieldPass; }
    bool MotionReveal() const { return motionReveal; }
    bool GenericInertia() const { return genericInertia; }
    void EnablePre(float scale = 0.5f, double pixelBudget = 1036800.0, int fixedW = 0,
                   int fixedH = 0);
    // The pre-pass at the analysis field's size (RGBA32F): its texels then
    // lie on the field's, so fxPre can also pass field values on (read at
    // their texel, the main program filters them as a field read would).
    void EnablePreAtFieldSize();
    void EnableState(float scale = 1.0f, int iterations = 1, float timeStep = 1.0f / 60.0f);
    void EnableHistory(int frames, float scale = 0.5f, float interval = 0.1f);

    const std::string& PreProgramText() const { return preText; }
    const std::string& StateProgramText() const { return stateText; }
    int AutoDebrisMaterial() const { return autoDebrisMaterial; }

    // Frame facts, valid from the start of a frame (for tests and hooks).
    int FieldHeight() const { return fieldH; }
    float FrameDt() const { return frameDt; }
    float BeatClock() const { return barCounter + lastBarPhase; }
    float RenderScaleUsed() const { return renderScale; }
    // The lean main program exists and drew the last main stage.
    bool LeanProgramReady() const { return leanProgram.Ready(); }
    bool LeanProgramUsed() const { return leanUsed; }
    Size RenderSizeUsed() const { return renderSize; }

  protected:
    // Effect-constructor API.
    void SetMotionFieldPass(bool on) { motionFieldPass = on; }
    void SetBrandOverlay(bool on) { brandOverlay = on; }
    // The effect's marks under `#if FX_REGION_MARKS` show only inside the
    // regions MainRegions names: the main pass draws the program without them
    // over the whole target and with them only there.
    void SetRegionMarks(bool on) { regionMarks = on; }
    void SetupEffect(const std::string& source, int look3D, int autoDebris, int scopeKind);

    // Hooks.
    virtual void SetEffectUniforms(const ffglex::FFGLShader&) {}
    virtual void AfterMainDraw() {}
    virtual void AfterAnalysis() {}
    virtual void SetBrandUniforms(const ffglex::FFGLShader&) {}
    virtual void EndBrandDraw() {}
    // Regions of the main pass where the brand layer draws on the screen (its
    // screen logo): the programs without region marks leave it out.
    virtual void BrandRegions(MainRegionList& /*out*/) {}
    // The regions of this frame's main pass on a target of out.Width() x
    // out.Height() pixels, from the uniforms already set on `program`. Every
    // pixel where a region mark can show must lie in a region.
    virtual void MainRegions(const ffglex::FFGLShader& /*program*/, MainRegionList& /*out*/) {}

    // ffglqs hooks.
    bool OnGLInit() override;
    bool RenderFrame(ProcessOpenGLStruct* process) override;
    void ReleaseGL() override;
    void AdvanceClock() override;

    // For AfterAnalysis: the newest stabilised mask field and motion field.
    const RenderTarget& StabilisedField() { return stabField.Newest(); }
    const RenderTarget* MotionFieldTarget()
    {
        return motionFieldPass ? &motionField.Newest() : nullptr;
    }
    double HostTime() const { return hostTime; }
    // The debris layer (test modules inspect and drive it).
    DebrisLayer& Debris() { return debris; }
    // Replaces the reveal program's fragment text (a test module breaks it to
    // show the frame without reveal); empty: the built-in one.
    void SetRevealText(std::string text) { revealText = std::move(text); }
    // Bars elapsed: grows by one when the host bar phase falls by more than 0.5.
    void UpdateBarCounter();

  private:
    // What the passes of one frame read.
    struct FrameContext
    {
        GLuint input = 0;               // input texture (the stabilised input once "stab" ran)
        int inputW = 0, inputH = 0;     // the picture's size in the host texture
        int inputHwW = 0, inputHwH = 0; // the host texture's hardware size
        float maxU = 1.0f, maxV = 1.0f;
        float texelX = 0.0f, texelY = 0.0f; // fieldTexel
        Viewport host;
        GLuint hostFbo = 0;
        FrameParams params;
    };

    // Input checks, parameters, sizes and the field set; false fails the frame.
    bool BeginFrame(const ProcessOpenGLStruct* process, FrameContext& f);
    // The passes, in frame order. A new pass is one more method like these
    // (RunPass or a PassScope on its target), called from RenderFrame at its
    // stage, with its program compiled in OnGLInit or on first use and
    // released in ReleaseGL.
    // "stab": true when the stage runs this frame; `reveal` tells whether the
    // reveal field is requested.
    bool StabDecision(const FrameContext& f, bool& reveal);
    void StabStage(FrameContext& f, bool reveal);
    Size StabSize(const FrameContext& f) const;
    bool EnsureStabInput(Size size);
    bool EnsureRevealPair(Size size);
    void ReleaseReveal();
    // With `flags` it also writes the reveal pass's change flags.
    void StabilisePass(FrameContext& f, Size size, bool flags);
    void RevealPass(const FrameContext& f);
    void HistoryStage(const FrameContext& f);
    void PreStage(const FrameContext& f);
    void StateStage(const FrameContext& f);
    // The field inputs and uniforms the pre and state programs share.
    void AddFieldInputs(PassInputs& inputs) const;
    void SetPassUniforms(const ffglex::FFGLShader& p, const FrameContext& f) const;
    void MaskPass(const FrameContext& f);
    void BlurPass(const FrameContext& f);
    void FieldStabPass(const FrameContext& f);
    void UpdateFrameDt();
    void PhysicsPass(const FrameContext& f);
    void InertiaPass(const FrameContext& f);
    void MainPass(const FrameContext& f, const RenderTarget* scaled);
    // The inertia look's displacement of every pixel of the main target.
    void DisplacePass(const FrameContext& f, const RenderTarget* target);
    DisplaceFrame DisplaceInputs(const FrameContext& f, const RenderTarget* target) const;
    // What the main pass binds besides the standard uniforms.
    struct MainBindings
    {
        PassInputs inputs;
        const RenderTarget* scaled = nullptr;
        Viewport target; // where the main programs draw
        float echoAge[4] = {0, 0, 0, 0};
        bool pre = false, state = false, echoes = false;
    };
    void CollectMainInputs(const FrameContext& f, MainBindings& b) const;
    void SetMainUniforms(const ffglex::FFGLShader& prog, const FrameContext& f,
                         const MainBindings& b);
    // The region marks: inside the regions only, or over the whole target
    // with every region's bits when the program without them is missing.
    // False when there was no region to draw.
    bool DrawRegionMarks(const ffglex::FFGLShader& prog, const Viewport& vp, bool split);
    // The program without the region marks for this frame.
    const LeanProgram& BaseProgram() const;
    // Main programs not drawn this frame (entries of drawn may be null).
    void WarmOtherMainPrograms(const FrameContext& f, const MainBindings& b,
                               const ffglex::FFGLShader* const (&drawn)[2]);
    void BlitPass(const FrameContext& f, const RenderTarget& scaled);
    // The "debris" stage, after the main pass drew into the debris target.
    void DebrisStage(const FrameContext& f, const DebrisParams& p);
    // The shared scaled target of this frame, or null to draw into the host.
    const RenderTarget* ScaledTarget();
    // The blit program, compiled on first need (a failure is remembered).
    bool BlitReady();

    void BindEchoes(PassInputs& inputs, float age[4]) const;
    bool AllocateFieldSet(int height);
    void WarmFieldPasses();
    void ReleaseTargets();
    void ReleasePhysicsTargets();
    void ReleaseBlurTargets();

    // Switches and tunables.
    bool brandOverlay = false;
    bool motionFieldPass = false;
    bool motionReveal = false;
    bool genericInertia = false;
    bool regionMarks = false;
    bool prePass = false;
    bool preAtField = false;
    bool stateMemory = false;
    int historyFrames = 0;
    int autoDebrisMaterial = 0;
    float historyScale = 0.5f;
    float historyInterval = 0.1f;
    float preScale = 0.5f;
    double prePixelBudget = 1036800.0;
    int preFixedW = 0, preFixedH = 0;
    float stateScale = 1.0f;
    int stateIterations = 1;
    float stateTimeStep = 1.0f / 60.0f;
    float frameDt = 1.0f / 60.0f;
    float barCounter = 0.0f;
    float lastBarPhase = 0.0f;
    std::string preText, stateText;

    // Frame values.
    int fieldH = 0;
    int recordedFieldW = 0, recordedFieldH = 0;
    float renderScale = 1.0f;
    Size renderSize;
    bool inertiaPrePass = false;
    double physicsClock = -1.0;
    double demoPrevTime = 0.0;

    // Programs.
    LeanProgram leanProgram;
    bool leanUsed = false;
    // The full and the lean main program without the region marks.
    LeanProgram baseProgram, leanBaseProgram;
    // With both looks: the base programs of each look alone.
    LeanProgram volumeBaseProgram, studioBaseProgram;
    // The main programs besides the full one, for what is done to each.
    std::array<LeanProgram*, 5> OtherMainPrograms()
    {
        return {&leanProgram, &baseProgram, &leanBaseProgram, &volumeBaseProgram,
                &studioBaseProgram};
    }
    Displacement displacement;
    MainRegionList regions;
    bool otherProgramDrawn = false;
    RenderTarget warmTarget; // one pixel: the first draw of the main program not in use
    // The blur's stages: rows, columns, the field back one texel each.
    ffglex::FFGLShader blurProgram[3];
    ffglex::FFGLShader maskProgram, physGradProgram, physicsProgram, fieldStabProgram,
        inertiaProgram, blitProgram;
    bool blitFailed = false;
    // The input stabiliser: [0] fetches the input's texels, [1] filters it;
    // without (compiled at GL init) and with the change flags (with reveal).
    ffglex::FFGLShader inputStabProgram[2], stabFlagProgram[2];
    ffglex::FFGLShader revealProgram, histCopyProgram;
    bool revealFailed = false;
    std::string revealText; // empty: pass_reveal.glsl

    // "stab" stage: stabilised input and reveal field, both at the recorded size.
    bool stabActive = false, revealActive = false;
    int stabW = 0, stabH = 0;
    PingPong stabInput, revealPair;
    RenderTarget revealFlag;     // this frame's change flags, read by the reveal pass
    DualTarget stabWithFlags[2]; // stabilised input [k] and the change flags
    WarmUp stabInputWarm, revealWarm;

    // "hist" stage: the echo ring.
    bool hasDelay = false;
    RenderTarget echo[4];
    int echoWrite = 0;
    int echoW = 0, echoH = 0;
    double lastCapture = -1.0;
    double slotTime[4] = {0, 0, 0, 0};

    // "pre" and "state" stages.
    ffglex::FFGLShader preProgram, stateProgram;
    RenderTarget preTarget;
    int preW = 0, preH = 0;
    PingPong statePair;
    int stateW = 0, stateH = 0;
    double stateClock = -1.0;
    float stateDt = 1.0f / 60.0f;

    // Targets.
    // physGradBoth writes the flow's derivatives and what its neighbour taps
    // read; physics writes velocity [k], field [k] and the displacement alone
    // [k] in one draw; with the motion field pass, the mask pass writes the
    // mask field and motion field [k].
    RenderTarget maskField, blurredField, inertiaField, physGrad, physNbr;
    // The blur's packed rows (small, large) and columns (small, large).
    RenderTarget blurFour[4];
    DualTarget blurRows, blurColumns;
    DualTarget physGradBoth, physBoth[2], maskMotion[2];
    PingPong stabField, motionField, physField, physVel, physD;
    WarmUp stabWarm, motionWarm, physWarm;
    SharedTargetPool::Entry* scaledEntry = nullptr;
    PerfLog perfLog;
    DebrisLayer debris;
};
} // namespace fx
