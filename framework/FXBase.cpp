#include "framework/FXBase.h"

#include "framework/PassTiming.h"
#include "framework/ProgramText.h"
#include "framework/Resources.h"
#include "framework/TextureUnits.h"
#include "framework/debris/DebrisMaterial.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace fx
{
namespace
{
// The environment is read once, on the first call, and the answer holds for the rest of the
// process. Only the presence of the variable counts, not its value.
bool DemoClock()
{
    static const bool on = []
    {
        bool found = false;
        fxplat::GetEnv("FX_DEMO_CLOCK", &found);
        return found;
    }();
    return on;
}

// The input stabiliser's variants, by whether the input is read filtered,
// without and with the reveal pass's change flags.
const char* const kStabSwitches[2] = {"#define FX_STAB_SCALED 0\n#define FX_STAB_FLAGS 0\n",
                                      "#define FX_STAB_SCALED 1\n#define FX_STAB_FLAGS 0\n"};
// Indexed like kStabSwitches: 0 when the input has exactly the target's size, 1 when it has to be
// filtered.
const char* const kStabFlagSwitches[2] = {"#define FX_STAB_SCALED 0\n#define FX_STAB_FLAGS 1\n",
                                          "#define FX_STAB_SCALED 1\n#define FX_STAB_FLAGS 1\n"};

// True when `texture` has level 0 of exactly `size`: the stabiliser then
// fetches its texels instead of filtering.
bool TextureHasSize(GLuint texture, Size size)
{
    // The size query works on the bound texture, so it is bound for the length of this function.
    // Width and height start at 0, so a query that writes nothing compares as a different size.
    ffglex::Scoped2DTextureBinding bind(texture);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    return w == size.w && h == size.h;
}

// A main-program input on its named unit, with the sampler named for that unit.
PassInput MainInput(MainUnit unit, GLuint texture)
{
    // The sampler name is looked up in kMainUnits, so callers name only the unit.
    for (const UnitName& u : kMainUnits)
        if (u.unit == unit) return {u.sampler, texture, unit};
    return {"", texture, unit};
}

// Entry i goes with unit kUnitEcho0 + i. All four are given to the main program whenever history
// is on, even with fewer frames kept.
const char* const kEchoSamplers[4] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};

const char* const kBlurStages[3] = {"#define FX_BLUR_STAGE 0\n", "#define FX_BLUR_STAGE 1\n",
                                    "#define FX_BLUR_STAGE 2\n"};

// Used for display names only; the parameters keep their underscored names, which HasParam looks
// up.
std::string Underscores2Spaces(std::string s)
{
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}
} // namespace

FXBase::FXBase()
{
    SetMinInputs(1);
    SetMaxInputs(1);
}

FXBase::~FXBase() = default; // GL objects are released in ReleaseGL only

// Only records the settings: SetupEffect builds the text, OnGLInit compiles it and PreStage
// allocates the target. A fixedW above 0 also makes that target 32-bit float instead of 16-bit.
void FXBase::EnablePre(float scale, double pixelBudget, int fixedW, int fixedH)
{
    prePass = true;
    preScale = scale;
    prePixelBudget = pixelBudget;
    preFixedW = fixedW;
    preFixedH = fixedH;
}

void FXBase::EnablePreAtFieldSize()
{
    prePass = true;
    preAtField = true;
}

// Only records the settings. `iterations` is the number of draws StateStage makes in each frame,
// each reading the result of the one before.
void FXBase::EnableState(float scale, int iterations, float timeStep)
{
    stateMemory = true;
    stateScale = scale;
    stateIterations = iterations;
    stateTimeStep = timeStep;
}

// Four is the limit because the main program has four echo samplers, so asking for 6 frames keeps
// 4. With 0 the history stage is skipped and its copy program is not compiled.
void FXBase::EnableHistory(int frames, float scale, float interval)
{
    historyFrames = std::clamp(frames, 0, 4);
    historyScale = scale;
    historyInterval = interval;
}

void FXBase::SetupEffect(const std::string& source, int look3D, int autoDebris, int scopeKind)
{
    using namespace ffglqs;
    autoDebrisMaterial = std::clamp(autoDebris, 0, 9);
    if (!HasParam("Motion_Sens"))
    {
        AddParam(ParamOption::Create("Motion_Mode", {"No Motion", "Motion"}, 0));
        AddParam(ParamRange::Create("Motion", 1.0f, 0.0f, 1.0f));
        AddParam(ParamRange::Create("Motion_Sens", 0.6f, 0.0f, 1.0f));
        AddParam(ParamRange::Create("Motion_Decay", 0.92f, 0.0f, 0.99f));
        motionFieldPass = true;
        motionReveal = true;
    }
    if (look3D != 0) AddParam(ParamRange::Create("Studio_3D", 0.0f, 0.0f, 1.0f));
    AddParam(ParamRange::Create("Debris", 0.35f, 0.0f, 1.0f));
    AddParam(ParamRange::Create("Collide", 1.0f, 0.0f, 1.0f));
    AddParam(ParamRange::Create("Ground", 1.0f, 0.0f, 1.0f));
    AddParam(ParamOption::Create("Material",
                                 {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water",
                                  "Viscous", "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital"},
                                 0));
    AddParam(ParamRange::Create("Edge_Smooth", 0.8f, 0.0f, 1.0f));
    AddParam(ParamRange::Create("Inertia", 1.0f, 0.0f, 2.0f));
    AddParam(ParamOption::Create("Scope", {"Full Frame", "Person"}, scopeKind == 2 ? 0 : 1));
    AddParam(ParamOption::Create("Mask_Source", {"Alpha (VeyraAlpha)", "Luma Key"},
                                 scopeKind == 1 ? 1 : 0));
    AddParam(ParamRange::Create("Luma_Key", 0.12f, 0.0f, 1.0f));
    AddParam(ParamOption::Create("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0));
    for (auto& p : params)
        p->SetDisplayName(Underscores2Spaces(p->GetName()));

    genericInertia = WantsGenericInertia(source);
    MainSwitches sw{genericInertia, look3D != 0, motionReveal, brandOverlay};
    SetFragmentShader(BuildMainText(source, sw));
    MainSwitches lean = sw;
    lean.make3D = false;
    lean.volume3D = false;
    const bool leanWanted = look3D != 0 || HasParam("Volume_3D");
    // Every program the frames draw keeps both fragment functions: the base
    // programs draw the whole picture (the lean one every frame, the other
    // while a look is on) and the lean program the marks' regions, and the
    // edge function alone makes their pixels dearer. The full program, drawn
    // only in the regions while a look is on, has the one function.
    if (leanWanted) leanProgram.SetText(BuildMainText(source, lean));
    SetOneFragmentFunction(leanWanted);
    if (regionMarks)
    {
        // The base programs leave the screen logo to the regions too.
        MainSwitches base = sw;
        base.regionMarks = false;
        base.brand = false;
        baseProgram.SetText(BuildMainText(source, base));
        lean.regionMarks = false;
        lean.brand = false;
        if (leanWanted) leanBaseProgram.SetText(BuildMainText(source, lean));
        // With both looks, each look alone has a base program of its own:
        // the other look's reads cost every pixel even while it is off.
        if (look3D != 0 && HasParam("Volume_3D"))
        {
            MainSwitches volume = base;
            volume.make3D = false;
            volumeBaseProgram.SetText(BuildMainText(source, volume));
            MainSwitches studio = base;
            studio.volume3D = false;
            studioBaseProgram.SetText(BuildMainText(source, studio));
        }
    }
    if (prePass) preText = BuildPreText(source);
    if (stateMemory) stateText = BuildStateText(source);
    hasDelay = HasParam("Delay");
}

bool FXBase::OnGLInit()
{
    // With the motion field pass the mask pass writes the motion field too.
    if (!CompilePassVariant(maskProgram, "pass_mask.glsl",
                            motionFieldPass ? "#define FX_MASK_MOTION 1\n"
                                            : "#define FX_MASK_MOTION 0\n"))
        return false;
    for (int stage = 0; stage < 3; ++stage)
        if (!CompilePassVariant(blurProgram[stage], "pass_blur.glsl", kBlurStages[stage]))
            return false;
    if (stateMemory &&
        !stateProgram.Compile(ffglex::kEffectVertexShader, BuildFragmentText(stateText)))
        return false;
    if (prePass && !preProgram.Compile(ffglex::kEffectVertexShader, BuildFragmentText(preText)))
        return false;
    if (historyFrames > 0 && !CompilePass(histCopyProgram, "pass_histcopy.glsl")) return false;
    if (!CompilePass(physGradProgram, "pass_physgrad.glsl")) return false;
    if (!CompilePass(physicsProgram, "pass_physics.glsl")) return false;
    for (int scaled = 0; scaled < 2; ++scaled)
        if (!CompilePassVariant(inputStabProgram[scaled], "pass_inputstab.glsl",
                                kStabSwitches[scaled]))
            return false;
    if (!CompilePass(fieldStabProgram, "pass_fieldstab.glsl")) return false;
    if (genericInertia && !CompilePass(inertiaProgram, "pass_inertia.glsl")) return false;
    if (genericInertia && !displacement.Compile()) return false;
    // Without these the full program draws (everywhere, for the base ones).
    for (LeanProgram* p : OtherMainPrograms())
        if (p->Wanted()) p->Compile(*this);
    // The first frame's warm-up draws go here (WarmOtherMainPrograms), made
    // now so that the frames make only the targets they draw into.
    if (!warmTarget.Allocate(1, 1, GL_RGBA8)) return false;
    // The analysis fields and the displacement's targets for the viewport
    // the host gives now, so that the first frame finds them (a failure here
    // is tried again there).
    const int vpW = static_cast<int>(currentViewport.width);
    const int vpH = static_cast<int>(currentViewport.height);
    if (!AllocateFieldSet(AnalysisFieldHeight(vpW, vpH))) return true;
    if (genericInertia)
    {
        DisplaceFrame d;
        d.fieldW = recordedFieldW;
        d.fieldH = recordedFieldH;
        d.w = vpW;
        d.h = vpH;
        displacement.Prepare(d);
    }
    WarmFieldPasses();
    return true;
}

// One pixel of each analysis-field pass after the mask pass, drawn by the
// frame's own code into the targets just made: a renderer that makes or loads
// a program's code, or readies a framebuffer, at its first draw does it here
// and not in the first frame. (The mask pass reads the host's texture, whose
// sampling state is part of the code a renderer makes: it waits for the
// first frame.) Afterwards the fields are as the allocation left them: the
// same ping-pong sides, warm-up counts and cleared targets, so the first
// frame computes what it computed without this.
void FXBase::WarmFieldPasses()
{
    FrameContext f;
    f.texelX = 1.0f / static_cast<float>(recordedFieldW);
    f.texelY = 1.0f / static_cast<float>(recordedFieldH);
    f.params = ReadFrameParams(*this);
    PingPong* const sides[] = {&stabField, &motionField, &physField, &physVel, &physD};
    int index[std::size(sides)];
    for (size_t i = 0; i < std::size(sides); ++i)
        index[i] = sides[i]->index;
    const WarmUp stab = stabWarm, motion = motionWarm, phys = physWarm;
    {
        ScopedScissor scissor;
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
        BlurPass(f);
        FieldStabPass(f);
        PhysicsPass(f);
    }
    for (size_t i = 0; i < std::size(sides); ++i)
        sides[i]->index = index[i];
    stabWarm = stab;
    motionWarm = motion;
    physWarm = phys;
    for (int k = 0; k < 2; ++k)
    {
        if (motionFieldPass) motionField.t[k].Clear();
        physField.t[k].Clear();
        physVel.t[k].Clear();
        physD.t[k].Clear();
    }
}

void FXBase::AdvanceClock()
{
    if (!DemoClock())
    {
        ffglqs::Effect::AdvanceClock();
        return;
    }
    // The demo clock follows the host time wrapped at 4096 seconds, which keeps `time` small
    // enough for a float to step by about 0.00024 s or less.
    ++frame;
    double t = std::fmod(hostTime, 4096.0);
    // fmod of an infinite or NaN time gives NaN, which would otherwise stay in demoPrevTime and
    // spoil the next difference too.
    if (!std::isfinite(t)) t = 0.0;
    // fmod keeps the sign of its first argument, so a host time of -1 becomes 4095 here.
    if (t < 0) t += 4096.0;
    double d = t - demoPrevTime;
    demoPrevTime = t;
    time = static_cast<float>(t);
    // A clock that stands still, runs back or wraps gives 0: from 4095.9 to 0.1 the difference is
    // -4095.8. A jump of 2 seconds is cut to 0.25.
    deltaTime = d <= 0.0 ? 0.0f : (d > 0.25 ? 0.25f : static_cast<float>(d));
}

// Counts a bar when the phase falls by more than half: 0.98 to 0.02 is a new bar, while a small
// step back from 0.50 to 0.45 is not.
void FXBase::UpdateBarCounter()
{
    float phase = std::isfinite(barPhase) ? barPhase : 0.0f;
    if (phase < lastBarPhase - 0.5f) barCounter += 1.0f;
    lastBarPhase = phase;
}

bool FXBase::RenderFrame(ProcessOpenGLStruct* process)
{
    FrameContext f;
    if (!BeginFrame(process, f)) return false;

    PassTiming::StageBegin(kStageStab);
    PassTiming::Mark(nullptr);
    bool reveal = false;
    if (StabDecision(f, reveal)) StabStage(f, reveal);
    PassTiming::StageBegin(kStageFields);
    PassTiming::Mark("stab");
    MaskPass(f); // with the motion field pass, the motion field too
    PassTiming::Mark("mask");
    BlurPass(f);
    PassTiming::Mark("blur");
    FieldStabPass(f);
    PassTiming::Mark("fieldstab");
    UpdateFrameDt();
    PhysicsPass(f);
    if (inertiaPrePass && f.params.inertia > 0.0f && inertiaField.Valid()) InertiaPass(f);
    PassTiming::Mark("inertia");
    AfterAnalysis();
    PassTiming::Mark("analysis");

    PassTiming::StageBegin(kStageHist);
    if (historyFrames > 0) HistoryStage(f);
    PassTiming::StageBegin(kStagePre);
    if (prePass) PreStage(f);
    PassTiming::StageBegin(kStageState);
    if (stateMemory) StateStage(f);

    PassTiming::StageBegin(kStageMain);
    // The main pass draws into the debris target when debris is on and ready,
    // else into the scaled target or the host framebuffer.
    const DebrisParams debrisParams = ReadDebrisParams(*this);
    const bool debrisOn = DebrisRequested(debrisParams.material, debrisParams.amount) &&
                          debris.Ready(renderSize.w, renderSize.h);
    const RenderTarget* scaled = debrisOn ? nullptr : ScaledTarget();
    const RenderTarget* own = debrisOn ? debris.Target() : scaled;
    PassTiming::Mark("hist/pre/state");
    DisplacePass(f, own);
    PassTiming::Mark("displace");
    MainPass(f, own);
    PassTiming::Mark("main");
    PassTiming::StageBegin(kStageBlit);
    if (scaled) BlitPass(f, *scaled);
    PassTiming::StageBegin(kStageDebris);
    if (debrisOn) DebrisStage(f, debrisParams);
    PassTiming::Mark("blit/debris");

    // The host finds its framebuffer bound for drawing and reading.
    glBindFramebuffer(GL_FRAMEBUFFER, f.hostFbo);
    PassTiming::FrameReport();
    perfLog.FrameEnd(f.host.w, f.host.h, renderScale);
    return true;
}

// Checks the input, fills the frame context and settles the sizes the stages depend on. False ends
// the frame before any pass has run.
bool FXBase::BeginFrame(const ProcessOpenGLStruct* process, FrameContext& f)
{
    if (!process || process->numInputTextures < 1 || !process->inputTextures ||
        !process->inputTextures[0])
        return false;
    const FFGLTextureStruct& in = *process->inputTextures[0];
    // A name the host no longer owns would bind nothing and leave a GL error.
    if (in.Handle == 0 || !glIsTexture(in.Handle) || in.Width == 0 || in.Height == 0) return false;
    f.input = in.Handle;
    f.inputW = static_cast<int>(in.Width);
    f.inputH = static_cast<int>(in.Height);
    // The hardware size is taken as at least the picture size, so the ratios below stay within 1
    // and never divide by zero. A 1920 wide picture in a 2048 wide texture gives maxU 0.9375.
    f.inputHwW = static_cast<int>(std::max(in.HardwareWidth, in.Width));
    f.inputHwH = static_cast<int>(std::max(in.HardwareHeight, in.Height));
    f.maxU =
        static_cast<float>(in.Width) / static_cast<float>(std::max(in.HardwareWidth, in.Width));
    f.maxV =
        static_cast<float>(in.Height) / static_cast<float>(std::max(in.HardwareHeight, in.Height));
    f.hostFbo = process->HostFBO;
    f.params = ReadFrameParams(*this);

    fieldH = AnalysisFieldHeight(static_cast<int>(currentViewport.width),
                                 static_cast<int>(currentViewport.height));
    // Every later pass reads or writes these fields, so the frame ends without them. A failed set
    // stays recorded as size 0, which makes the next frame try again.
    if (!AllocateFieldSet(fieldH))
    {
        glUseProgram(0);
        return false;
    }
    f.texelX = 1.0f / kFieldWidth;
    f.texelY = 1.0f / static_cast<float>(fieldH);

    f.host = Viewport::Current();
    perfLog.FrameStart();
    renderScale = RenderScale(f.params.renderScale, f.host.w, f.host.h);
    renderSize = RenderSize(f.host.w, f.host.h, renderScale);
    // Above kInertiaFieldPixels the displacement is worked out once per field texel in
    // InertiaPass, and the main program reads it instead of taking the taps per pixel. The product
    // is formed in double so that large sizes cannot overflow an int.
    inertiaPrePass =
        genericInertia && static_cast<double>(renderSize.w) * renderSize.h > kInertiaFieldPixels;
    UpdateBarCounter();
    return true;
}

// The stabiliser runs for either of two reasons: edge smoothing in Person scope, or the reveal,
// whose change flags come out of the stabiliser's own draw. stabActive and revealActive still hold
// the last frame's state when they are tested here, and are updated only afterwards.
bool FXBase::StabDecision(const FrameContext& f, bool& reveal)
{
    const bool person = f.params.scope >= 0.5f;
    reveal = motionReveal && f.params.motionMode > 0.5f && f.params.motion > 0.001f;
    if (!((person && f.params.edgeSmooth > 0.001f) || reveal))
    {
        stabActive = revealActive = false;
        return false;
    }
    // Switching on restarts both chains cold.
    if (!stabActive)
    {
        stabInputWarm.Reset();
        revealWarm.Reset();
    }
    // When the reveal joins a stabiliser that is already running, only the trail starts again; the
    // stabilised input keeps its history.
    if (reveal && !revealActive) revealWarm.Reset();
    stabActive = true;
    revealActive = reveal;
    return true;
}

void FXBase::StabStage(FrameContext& f, bool reveal)
{
    const Size size = StabSize(f);
    if (!EnsureStabInput(size)) return; // the host texture stays the input
    // A reveal that cannot be prepared costs only the reveal: the stabiliser then runs its variant
    // without flags.
    const bool revealNow = reveal && EnsureRevealPair(size);
    StabilisePass(f, size, revealNow);
    if (revealNow) RevealPass(f);
}

// The full texture area is kept, padding included, so that maxUV still fits the stabilised
// picture. Below full scale each side is capped at the render size: a 1920 x 1080 input rendered
// at 960 x 540 is stabilised at 960 x 540, while a 640 x 360 input keeps its size.
Size FXBase::StabSize(const FrameContext& f) const
{
    Size s{std::max(1, f.inputHwW), std::max(1, f.inputHwH)};
    if (renderScale < 0.999f)
    {
        s.w = std::min(s.w, renderSize.w);
        s.h = std::min(s.h, renderSize.h);
    }
    return s;
}

bool FXBase::EnsureStabInput(Size size)
{
    if (size.w == stabW && size.h == stabH && stabInput.t[0].Valid() && stabInput.t[1].Valid())
        return true;
    ReleaseReveal(); // its two-target framebuffers hold the stabilised members
    stabInput.Release();
    // Recorded before the allocation has succeeded; after a failure it is the Valid checks above,
    // not the size, that bring the next frame back here.
    stabW = size.w;
    stabH = size.h;
    stabInputWarm.Reset();
    revealWarm.Reset();
    if (!stabInput.Allocate(size.w, size.h, GL_RGBA8))
    {
        // Retried next frame.
        stabInput.Release();
        return false;
    }
    // Defined "previous" colour for the cold frames.
    stabInput.t[0].Clear();
    stabInput.t[1].Clear();
    return true;
}

// Two kinds of failure are treated differently. A program that does not compile sets revealFailed,
// which lasts until ReleaseGL, so a failing compile is not repeated in each frame; a failed
// allocation only skips this frame.
bool FXBase::EnsureRevealPair(Size size)
{
    if (!revealFailed && (!stabFlagProgram[0].IsReady() || !stabFlagProgram[1].IsReady() ||
                          !revealProgram.IsReady()))
        revealFailed =
            !CompilePassVariant(stabFlagProgram[0], "pass_inputstab.glsl", kStabFlagSwitches[0]) ||
            !CompilePassVariant(stabFlagProgram[1], "pass_inputstab.glsl", kStabFlagSwitches[1]) ||
            !(revealText.empty() ? CompilePass(revealProgram, "pass_reveal.glsl")
                                 : revealProgram.Compile(ffglex::kPassVertexShader, revealText));
    if (revealFailed) return false;
    // The size is not compared here because EnsureStabInput releases the reveal targets whenever
    // the size changes. It therefore has to run first in the frame.
    if (revealPair.t[0].Valid() && revealPair.t[1].Valid() && revealFlag.Valid() &&
        stabWithFlags[0].Valid() && stabWithFlags[1].Valid())
        return true;
    ReleaseReveal();
    // The stabiliser writes member k and the change flags in one draw.
    if (!revealPair.Allocate(size.w, size.h, GL_RGBA8) ||
        !revealFlag.Allocate(size.w, size.h, GL_R8) ||
        !stabWithFlags[0].Attach(stabInput.t[0], revealFlag) ||
        !stabWithFlags[1].Attach(stabInput.t[1], revealFlag))
    {
        ReleaseReveal(); // no reveal this frame; retried next frame
        return false;
    }
    revealPair.t[0].Clear();
    revealPair.t[1].Clear();
    revealWarm.Reset();
    return true;
}

// The two-target framebuffers go before the textures attached to them. The stabilised input
// members are attached as well but belong to stabInput, and are not released here.
void FXBase::ReleaseReveal()
{
    for (DualTarget& both : stabWithFlags)
        both.Release();
    revealPair.Release();
    revealFlag.Release();
}

// Eases the input towards its stabilised history and makes the result the input of the later
// passes. With edgeSmooth 0.8 the share kept per 1/60 s is 0.72, so amin is 0.28 at 60 frames a
// second and 1 - 0.72 squared, about 0.48, at 30.
void FXBase::StabilisePass(FrameContext& f, Size size, bool flags)
{
    // Frame-rate independent easing from the previous frame's dt; at 0 a copy.
    const double amin =
        1.0 - std::pow(0.9 * static_cast<double>(f.params.edgeSmooth), 60.0 * frameDt);
    // Compares the real size of the texture, not the one stated in the context: at equal size the
    // shader fetches texels unchanged, otherwise it filters.
    const int scaled = TextureHasSize(f.input, size) ? 0 : 1;
    const PassInputs inputs{{"inputTexture", f.input}, {"prevTex", stabInput.Newest().Texture()}};
    auto stabUniforms = [&](const ffglex::FFGLShader& p)
    {
        p.Set("amin", static_cast<float>(amin));
        p.Set("warm", stabInputWarm.Warm());
    };
    // Both branches write the pair member that is not the newest, since the newest is read as
    // prevTex in the same draw. stabWithFlags[k] holds member k, so the one flip below is right
    // for either branch.
    if (flags)
        // With reveal the same draw writes the change flags of this frame.
        RunPass(stabWithFlags[stabInput.index ^ 1], stabFlagProgram[scaled], quad, inputs,
                [&](const ffglex::FFGLShader& p)
                {
                    stabUniforms(p);
                    // More sensitivity lowers the threshold: 0.14 at 0, 0.03 at 1.
                    p.Set("thr", 0.14f - 0.11f * f.params.revealSens);
                    p.Set("byteScale", 1.0f / 255.0f);
                });
    else
        RunPass(stabInput.Next(), inputStabProgram[scaled], quad, inputs, stabUniforms);
    stabInput.Flip();
    stabInputWarm.Ran();
    // The stabilised picture covers the whole host texture area: maxUV stays.
    f.input = stabInput.Newest().Texture();
}

// Has to follow StabilisePass in the same frame, because revealFlag is written there. The decay is
// stated per 1/60 s and raised to the length of the frame: 0.9 becomes 0.81 at 30 frames a second.
void FXBase::RevealPass(const FrameContext& f)
{
    const double d = std::clamp(static_cast<double>(f.params.revealDecay), 0.0, 0.999);
    const float decay = static_cast<float>(std::pow(d, 60.0 * frameDt));
    // The trail counts as warm only with both counters at 0, since flags drawn by a cold
    // stabiliser have no real previous picture behind them.
    const float warm = revealWarm.count == 0 && stabInputWarm.count == 0 ? 1.0f : 0.0f;
    // The stabiliser wrote the change flags; their 3 x 3 count and the trail.
    RunPass(revealPair.Next(), revealProgram, quad,
            {{"flagTex", revealFlag.Texture()}, {"histTex", revealPair.Newest().Texture()}},
            [&](const ffglex::FFGLShader& p)
            {
                p.Set("decay", decay);
                p.Set("warm", warm);
            });
    revealPair.Flip();
    revealWarm.Ran();
}

// Keeps the last pictures in a ring of historyFrames slots, adding one each time the interval has
// passed. slotTime holds the capture time of each slot, from which BindEchoes derives the ages.
void FXBase::HistoryStage(const FrameContext& f)
{
    const int n = historyFrames;
    const Size s = CappedSize(f.host.w, f.host.h, historyScale);
    const int w = s.w, h = s.h;
    bool fresh = false;
    if (w != echoW || h != echoH || !echo[0].Valid())
    {
        for (RenderTarget& slot : echo)
            slot.Release();
        bool ok = true;
        for (int i = 0; i < n && ok; ++i)
            ok = echo[i].Allocate(w, h, GL_RGBA8);
        // After a failure the recorded size is 0: the main pass then binds no echoes, and the next
        // frame sees a different size and tries again.
        echoW = ok ? w : 0;
        echoH = ok ? h : 0;
        fresh = true;
    }
    const double now = hostTime;
    const double elapsed = now - lastCapture;
    // New slots, the first capture, a clock that ran back and a gap above 1.5 s all fill every
    // slot with the current picture, so that no echo shows undefined or long outdated content.
    const bool force = fresh || lastCapture < 0.0 || elapsed < 0.0 || elapsed > 1.5;
    // A Delay of 0 still leaves 0.02 s between captures.
    const double interval = hasDelay ? std::max(static_cast<double>(f.params.delay), 0.02)
                                     : static_cast<double>(historyInterval);
    if (echoW == 0 || (!force && elapsed < interval)) return;
    auto capture = [&](int i)
    {
        RunPass(echo[i], histCopyProgram, quad, {{"inputTexture", f.input}},
                [&](const ffglex::FFGLShader& p) { p.Set("maxUV", f.maxU, f.maxV); });
        slotTime[i] = now;
    };
    if (force)
    {
        for (int i = 0; i < n; ++i)
            capture(i);
        echoWrite = 0;
    }
    else
    {
        capture(echoWrite);
        // echoWrite is the slot to be written next, which makes the one before it the newest. With
        // four slots it runs 0, 1, 2, 3, 0.
        echoWrite = (echoWrite + 1) % n;
    }
    lastCapture = now;
}

// The field inputs shared by the pre and state passes. They take the newest members, so they are
// right only after the analysis passes have flipped their pairs.
void FXBase::AddFieldInputs(PassInputs& inputs) const
{
    inputs.Add(MainInput(kUnitMaskField, stabField.Newest().Texture()));
    if (motionFieldPass) inputs.Add(MainInput(kUnitMotionField, motionField.Newest().Texture()));
    inputs.Add(MainInput(kUnitPhysField, physField.Newest().Texture()));
}

void FXBase::SetPassUniforms(const ffglex::FFGLShader& p, const FrameContext& f) const
{
    SetStandardUniformsOn(p);
    p.Set("maxUV", f.maxU, f.maxV);
    p.Set("fieldTexel", f.texelX, f.texelY);
    p.Set("beatClock", BeatClock());
}

void FXBase::PreStage(const FrameContext& f)
{
    const Size s = preAtField ? Size{recordedFieldW, recordedFieldH}
                              : PreSize(renderSize, preScale, prePixelBudget, preFixedW, preFixedH);
    if (s.w != preW || s.h != preH || !preTarget.Valid())
    {
        preTarget.Release();
        const bool ok =
            preTarget.Allocate(s.w, s.h, preFixedW > 0 || preAtField ? GL_RGBA32F : GL_RGBA16F);
        preW = ok ? s.w : 0;
        preH = ok ? s.h : 0;
        if (!ok) return; // no preTex this frame; retried next frame
    }
    PassInputs inputs{MainInput(kUnitInput, f.input)};
    AddFieldInputs(inputs);
    RunPass(preTarget, preProgram, quad, inputs,
            [&](const ffglex::FFGLShader& p)
            {
                SetPassUniforms(p, f);
                p.Set("resolution", static_cast<float>(renderSize.w),
                      static_cast<float>(renderSize.h));
                p.Set("preTexel", 1.0f / static_cast<float>(preW), 1.0f / static_cast<float>(preH));
            });
}

// Advances the state pair by stateIterations draws. The state is cleared and begins anew on the
// first run, when the clock runs back, after a gap above one second and when the pair is new.
void FXBase::StateStage(const FrameContext& f)
{
    const Size s = CappedSize(f.host.w, f.host.h, stateScale);
    const double now = hostTime;
    bool reset = stateClock < 0.0 || now - stateClock < 0.0 || now - stateClock > 1.0;
    bool allocated = true;
    if (s.w != stateW || s.h != stateH || !statePair.t[0].Valid())
    {
        statePair.Release();
        allocated = statePair.Allocate(s.w, s.h, GL_RGBA16F);
        if (!allocated) statePair.Release();
        stateW = allocated ? s.w : 0;
        stateH = allocated ? s.h : 0;
        reset = reset || allocated;
    }
    // After a reset there is no usable previous time, so 1/60 s is taken. Otherwise the step is
    // held between 1/240 and 1/15 s, so a gap of 0.5 s advances the state by 1/15.
    if (reset)
        stateDt = 1.0f / 60.0f;
    else
        stateDt = static_cast<float>(std::clamp(now - stateClock, 1.0 / 240.0, 1.0 / 15.0));
    stateClock = now;
    if (!allocated) return; // no stateTex this frame; retried next frame
    if (reset)
    {
        statePair.t[0].Clear();
        statePair.t[1].Clear();
    }
    const bool pre = prePass && preW > 0;
    // The inputs are collected again in each round because the flip at its end changes which
    // member is the newest. The time step is the same in all rounds and stateIter tells them
    // apart.
    for (int i = 0; i < stateIterations; ++i)
    {
        PassInputs inputs{MainInput(kUnitInput, f.input)};
        AddFieldInputs(inputs);
        if (prePass) inputs.Add(MainInput(kUnitPre, pre ? preTarget.Texture() : 0));
        inputs.Add(MainInput(kUnitState, statePair.Newest().Texture()));
        RunPass(statePair.Next(), stateProgram, quad, inputs,
                [&](const ffglex::FFGLShader& p)
                {
                    SetPassUniforms(p, f);
                    p.Set("stateIter", i);
                    p.Set("stateTexel", 1.0f / static_cast<float>(stateW),
                          1.0f / static_cast<float>(stateH));
                    p.Set("stateDt", stateDt);
                    if (pre)
                        p.Set("preTexel", 1.0f / static_cast<float>(preW),
                              1.0f / static_cast<float>(preH));
                });
        statePair.Flip();
    }
}

// Needs at least one slot in historyFrames, as it is used as a divisor; the caller checks this.
void FXBase::BindEchoes(PassInputs& inputs, float age[4]) const
{
    const int n = historyFrames;
    for (int i = 0; i < 4; ++i)
    {
        // Counts back from the newest slot; adding n repairs the negative remainder. With n = 4
        // and echoWrite = 1, echoes 0 to 3 take slots 0, 3, 2, 1. With n = 2, echoes 2 and 3
        // repeat the older slot.
        const int slot = (((echoWrite - 1 - std::min(i, n - 1)) % n) + n) % n;
        inputs.Add({kEchoSamplers[i], echo[slot].Texture(), kUnitEcho0 + i});
        age[i] = static_cast<float>(std::max(0.0, hostTime - slotTime[slot]));
    }
}

void FXBase::MaskPass(const FrameContext& f)
{
    // Mode 2 (whole frame) is reachable only through a full-frame scope.
    const float maskMode = f.params.scope < 0.5f ? 2.0f : f.params.maskSource;
    auto maskUniforms = [&](const ffglex::FFGLShader& p)
    {
        p.Set("pictureSize", static_cast<float>(f.inputW), static_cast<float>(f.inputH));
        p.Set("taps", 4);
        p.Set("fieldTexel", f.texelX, f.texelY);
        p.Set("maskMode", maskMode);
        p.Set("lumaKey", f.params.lumaKey);
    };
    if (!motionFieldPass)
    {
        RunPass(maskField, maskProgram, quad, {{"inputTexture", f.input}}, maskUniforms);
        return;
    }
    // The motion field from the same four input taps, in the same draw.
    const float d = std::clamp(f.params.motionDecay, 0.0f, 0.999f);
    const float decay =
        static_cast<float>(std::pow(static_cast<double>(d), 60.0 * static_cast<double>(frameDt)));
    RunPass(maskMotion[motionField.index ^ 1], maskProgram, quad,
            {{"inputTexture", f.input}, {"prevTex", motionField.Newest().Texture()}},
            [&](const ffglex::FFGLShader& p)
            {
                maskUniforms(p);
                p.Set("sens", f.params.motionSens);
                p.Set("decay", decay);
                p.Set("warm", motionWarm.Warm());
            });
    motionField.Flip();
    motionWarm.Ran();
}

void FXBase::BlurPass(const FrameContext&)
{
    // Across the rows, then down the columns (four texels per fragment, in
    // fields a quarter as wide), then back to one texel each.
    RunPass(blurRows, blurProgram[0], quad, {{"src", maskField.Texture()}});
    RunPass(blurColumns, blurProgram[1], quad,
            {{"src", blurFour[0].Texture()}, {"largeTex", blurFour[1].Texture()}});
    RunPass(blurredField, blurProgram[2], quad,
            {{"src", blurFour[2].Texture()},
             {"largeTex", blurFour[3].Texture()},
             {"maskTex", maskField.Texture()}});
}

void FXBase::FieldStabPass(const FrameContext& f)
{
    // Frame-rate independent easing from the previous frame's dt.
    const float edge = f.params.edgeSmooth;
    float amin = 1.0f;
    if (edge > 0.001f)
        amin = static_cast<float>(
            1.0 - std::pow(static_cast<double>(0.9f * edge), 60.0 * static_cast<double>(frameDt)));
    RunPass(stabField.Next(), fieldStabProgram, quad,
            {{"curTex", blurredField.Texture()}, {"prevTex", stabField.Newest().Texture()}},
            [&](const ffglex::FFGLShader& p)
            {
                p.Set("amin", amin);
                p.Set("warm", stabWarm.Warm());
            });
    stabField.Flip();
    stabWarm.Ran();
}

void FXBase::UpdateFrameDt()
{
    const double now = hostTime;
    double dt = 1.0 / 60.0;
    // The first frame, a clock that stands still or runs back, and a non-finite time all keep the
    // default of 1/60 s.
    if (physicsClock >= 0.0 && physicsClock < now && std::isfinite(now))
        dt = std::clamp(now - physicsClock, 1.0 / 240.0, 1.0 / 15.0);
    // A non-finite time is not stored, so the next good frame is still measured from the last good
    // one.
    if (std::isfinite(now)) physicsClock = now;
    frameDt = static_cast<float>(dt);
}

void FXBase::PhysicsPass(const FrameContext& f)
{
    RunPass(physGradBoth, physGradProgram, quad,
            {{"fieldTex", stabField.Newest().Texture()},
             {"physTex", physField.Newest().Texture()},
             {"physVTex", physVel.Newest().Texture()}},
            [&](const ffglex::FFGLShader& p)
            {
                p.Set("fieldTexel", f.texelX, f.texelY);
                p.Set("dt", frameDt);
            });
    PassTiming::Mark("physgrad");
    // Stages 0 and 1 read the same inputs and share one evaluation: one draw
    // writes physics velocity [next] and physics field [next].
    RunPass(physBoth[physField.index ^ 1], physicsProgram, quad,
            {{"fieldTex", stabField.Newest().Texture()},
             {"physTex", physField.Newest().Texture()},
             {"physVTex", physVel.Newest().Texture()},
             {"gradTex", physGrad.Texture()},
             {"nbrTex", physNbr.Texture()}},
            [&](const ffglex::FFGLShader& p)
            {
                p.Set("fieldTexel", f.texelX, f.texelY);
                p.Set("dt", frameDt);
                p.Set("warm", physWarm.Warm());
                p.Set("inertia", f.params.inertia);
            });
    PassTiming::Mark("physics");
    physField.Flip();
    physVel.index = physD.index = physField.index;
    physWarm.Ran();
}

// Turns the newest physics field into a displacement field at field size, so it has to run after
// PhysicsPass has flipped. The aspect is height over width, 0.5625 for a 1920 x 1080 host.
void FXBase::InertiaPass(const FrameContext& f)
{
    const float aspYX = static_cast<float>(f.host.h) / static_cast<float>(std::max(1, f.host.w));
    RunPass(inertiaField, inertiaProgram, quad, {{"physTex", physField.Newest().Texture()}},
            [&](const ffglex::FFGLShader& p) { p.Set("aspYX", aspYX); });
}

// Compiled on first use. A failure is remembered until ReleaseGL, so it is not tried again in each
// frame.
bool FXBase::BlitReady()
{
    if (!blitProgram.IsReady() && !blitFailed)
        blitFailed = !CompilePass(blitProgram, "pass_blit.glsl");
    return !blitFailed;
}

// Null sends the main pass straight to the host framebuffer. The blit program is checked before a
// target is acquired, because without it a scaled picture could not be brought back.
const RenderTarget* FXBase::ScaledTarget()
{
    if (renderScale >= 0.999f || !BlitReady()) return nullptr;
    scaledEntry = SharedTargetPool::Acquire(scaledEntry, renderSize.w, renderSize.h);
    return SharedTargetPool::Target(scaledEntry);
}

DisplaceFrame FXBase::DisplaceInputs(const FrameContext& f, const RenderTarget* target) const
{
    DisplaceFrame d;
    // Above 4,000,000 pixels the low-pass is made at field size and read once
    // per pixel; below, every pixel takes the nine taps of the displacement.
    d.lowPassed = inertiaPrePass && inertiaField.Valid();
    d.source = d.lowPassed ? inertiaField.Texture() : physD.Newest().Texture();
    d.fieldW = recordedFieldW;
    d.fieldH = recordedFieldH;
    d.w = target ? target->Width() : f.host.w;
    d.h = target ? target->Height() : f.host.h;
    return d;
}

void FXBase::DisplacePass(const FrameContext& f, const RenderTarget* target)
{
    if (genericInertia && f.params.inertia > 0.0f)
        displacement.Run(DisplaceInputs(f, target), quad);
    else
        displacement.Skip();
}

void FXBase::MainPass(const FrameContext& f, const RenderTarget* scaled)
{
    MainBindings b;
    b.scaled = scaled;
    CollectMainInputs(f, b);

    // The lean program while the looks it leaves out are off.
    leanUsed = leanProgram.Ready() && LeanProgram::LooksOff(*this);
    const ffglex::FFGLShader& prog = leanUsed ? leanProgram.Program() : shader;
    // With region marks: first the program without them over the whole target.
    const LeanProgram& base = BaseProgram();
    const bool split = regionMarks && base.Ready();
    const PassTarget target =
        scaled ? PassTarget(*scaled).Cleared() : PassTarget::Host(f.hostFbo, f.host);
    b.target = target.viewport;
    PassScope pass(target, split ? base.Program() : prog, b.inputs);
    const ffglex::FFGLShader* drawn[2] = {&prog, split ? &base.Program() : nullptr};
    if (split)
    {
        base.Use(*this, bpm, barPhase);
        SetMainUniforms(base.Program(), f, b);
        quad.Draw();
        glUseProgram(prog.GetGLID());
        SetInputSamplers(prog, b.inputs);
    }
    if (leanUsed) leanProgram.Use(*this, bpm, barPhase);
    SetMainUniforms(prog, f, b);
    bool drawnFull = true;
    if (regionMarks)
        drawnFull = DrawRegionMarks(prog, target.viewport, split);
    else
        quad.Draw();
    if (!drawnFull) drawn[0] = nullptr;
    if (!otherProgramDrawn) WarmOtherMainPrograms(f, b, drawn);
    AfterMainDraw();
    if (brandOverlay) EndBrandDraw();
}

const LeanProgram& FXBase::BaseProgram() const
{
    if (leanUsed) return leanBaseProgram;
    if (volumeBaseProgram.Ready() && LeanProgram::StudioOff(*this)) return volumeBaseProgram;
    if (studioBaseProgram.Ready() && LeanProgram::VolumeOff(*this)) return studioBaseProgram;
    return baseProgram;
}

void FXBase::CollectMainInputs(const FrameContext& f, MainBindings& b) const
{
    b.inputs.Add(MainInput(kUnitInput, f.input));
    b.inputs.Add(MainInput(kUnitMaskField, stabField.Newest().Texture()));
    if (motionFieldPass) b.inputs.Add(MainInput(kUnitMotionField, motionField.Newest().Texture()));
    b.inputs.Add(MainInput(kUnitPhysField, physField.Newest().Texture()));
    if (genericInertia)
    {
        // Without it this frame (Inertia at 0) the unit is empty: no displacement.
        PassInput d = MainInput(kUnitDisplace, displacement.Texture());
        d.target = GL_TEXTURE_2D_ARRAY;
        b.inputs.Add(d);
    }
    // A service without its texture this frame (not allocated yet, or its
    // allocation failed) leaves its unit empty, so its sampler reads
    // (0, 0, 0, 1) instead of whatever unit 0 holds.
    if (motionReveal) b.inputs.Add(MainInput(kUnitRevealField, revealPair.Newest().Texture()));
    b.pre = prePass && preW > 0;
    if (prePass) b.inputs.Add(MainInput(kUnitPre, b.pre ? preTarget.Texture() : 0));
    b.state = stateMemory && stateW > 0;
    if (stateMemory)
        b.inputs.Add(MainInput(kUnitState, b.state ? statePair.Newest().Texture() : 0));
    b.echoes = historyFrames > 0 && echoW > 0;
    if (b.echoes)
        BindEchoes(b.inputs, b.echoAge);
    else if (historyFrames > 0)
        for (int i = 0; i < 4; ++i)
            b.inputs.Add({kEchoSamplers[i], 0, kUnitEcho0 + i});
}

// Everything the main program reads besides the standard and parameter
// uniforms, on the program in use.
void FXBase::SetMainUniforms(const ffglex::FFGLShader& prog, const FrameContext& f,
                             const MainBindings& b)
{
    prog.Set("maxUV", f.maxU, f.maxV);
    prog.Set("fieldTexel", f.texelX, f.texelY);
    if (b.scaled)
        prog.Set("resolution", static_cast<float>(renderSize.w), static_cast<float>(renderSize.h));
    prog.Set("beatClock", BeatClock());
    if (genericInertia)
        glUniform3i(prog.Location("fxDisplaceAt"), b.target.x, b.target.y,
                    displacement.BlockShift());
    if (b.pre)
        prog.Set("preTexel", 1.0f / static_cast<float>(preW), 1.0f / static_cast<float>(preH));
    if (b.state)
    {
        prog.Set("stateTexel", 1.0f / static_cast<float>(stateW),
                 1.0f / static_cast<float>(stateH));
        prog.Set("stateDt", stateDt);
    }
    if (b.echoes)
    {
        prog.Set("echoAge", b.echoAge[0], b.echoAge[1], b.echoAge[2], b.echoAge[3]);
        prog.Set("echoCount", historyFrames);
    }
    if (brandOverlay) SetBrandUniforms(prog);
    SetEffectUniforms(prog);
}

// Returns whether `prog` was drawn at all. Undivided, it covers the whole target once with all
// region bits set; split, it draws the quad once per region, cut to that region's rectangle.
bool FXBase::DrawRegionMarks(const ffglex::FFGLShader& prog, const Viewport& vp, bool split)
{
    regions.Begin(vp.w, vp.h);
    MainRegions(prog, regions);
    // The base program leaves the logo out, so in a split draw it needs regions of its own.
    // Undivided, the full quad covers it.
    if (split && brandOverlay) BrandRegions(regions);
    const GLint bitsAt = prog.Location("fxRegionBits");
    if (!split)
    {
        if (bitsAt >= 0) glUniform1ui(bitsAt, regions.AllBits());
        quad.Draw();
        return true;
    }
    // The base program has already filled the target, so there is nothing to add.
    if (regions.Count() == 0) return false;
    ScopedScissor scissor;
    glEnable(GL_SCISSOR_TEST);
    for (int i = 0; i < regions.Count(); ++i)
    {
        const MainRegion& r = regions[i];
        if (bitsAt >= 0) glUniform1ui(bitsAt, r.bits);
        // Regions count from the viewport's corner but the scissor from the framebuffer's. With
        // the viewport at x = 100, a region from 20 to 60 becomes a scissor at 120, 40 wide.
        glScissor(vp.x + r.x0, vp.y + r.y0, r.x1 - r.x0, r.y1 - r.y0);
        quad.Draw();
    }
    return true;
}

void FXBase::WarmOtherMainPrograms(const FrameContext& f, const MainBindings& b,
                                   const ffglex::FFGLShader* const (&drawn)[2])
{
    // Once per GL lifetime, each main program not in use draws one pixel into
    // a scratch target with the same bindings, so that a renderer that
    // generates code at the first draw does it now, at start-up, and not in
    // the frame where a look is switched on. Likewise the displacement's
    // other block programs, the inertia low-pass of large outputs and the
    // input stabiliser of the "Person" scope.
    otherProgramDrawn = true;
    if (genericInertia) displacement.Warm(DisplaceInputs(f, b.scaled), quad);
    if (!warmTarget.Valid()) return;
    if (inertiaProgram.IsReady() && !inertiaPrePass) InertiaPass(f); // made again before use
    for (const ffglex::FFGLShader& stab : inputStabProgram)
        RunPass(warmTarget, stab, quad, {{"inputTexture", f.input}, {"prevTex", f.input}});
    if (!leanProgram.Ready() && !baseProgram.Ready()) return; // only the full program exists
    const auto wasDrawn = [&](const ffglex::FFGLShader& p)
    { return std::find(std::begin(drawn), std::end(drawn), &p) != std::end(drawn); };
    MainBindings warm = b;
    warm.target = Viewport{0, 0, 1, 1};
    if (!wasDrawn(shader))
    {
        PassScope scope(PassTarget(warmTarget), shader, b.inputs);
        SetMainUniforms(shader, f, warm);
        quad.Draw();
    }
    for (const LeanProgram* p : OtherMainPrograms())
    {
        const ffglex::FFGLShader& other = p->Program();
        if (!p->Ready() || wasDrawn(other)) continue;
        PassScope scope(PassTarget(warmTarget), other, b.inputs);
        p->Use(*this, bpm, barPhase);
        SetMainUniforms(other, f, warm);
        quad.Draw();
    }
}

// Gathers the newest fields and the host's target for the debris system, which draws pieces over
// the picture in its target.
void FXBase::DebrisStage(const FrameContext& f, const DebrisParams& p)
{
    DebrisFrame d;
    d.physTex = physField.Newest().Texture();
    d.fieldTex = stabField.Newest().Texture();
    d.useMotion = motionFieldPass;
    // Without a motion field the mask field stands in, so the texture name is still a real one;
    // useMotion tells the two cases apart.
    d.motionTex = motionFieldPass ? motionField.Newest().Texture() : d.fieldTex;
    d.dt = frameDt;
    d.amount = p.amount;
    d.inertia = p.inertia;
    d.collide = p.collide;
    d.ground = p.ground;
    d.row = DebrisMaterialRow(p.material, autoDebrisMaterial);
    d.hostFbo = f.hostFbo;
    d.hostVp[0] = f.host.x;
    d.hostVp[1] = f.host.y;
    d.hostVp[2] = f.host.w;
    d.hostVp[3] = f.host.h;
    // Without its composite the frame still shows the picture, without pieces.
    if (!debris.RunStage(d, quad) && debris.Target() && BlitReady()) BlitPass(f, *debris.Target());
}

void FXBase::BlitPass(const FrameContext& f, const RenderTarget& scaled)
{
    // Back into the host framebuffer, upsampled by the target's linear filtering.
    RunPass(PassTarget::Host(f.hostFbo, f.host), blitProgram, quad, {{"src", scaled.Texture()}});
}

bool FXBase::AllocateFieldSet(int h)
{
    if (recordedFieldW == kFieldWidth && recordedFieldH == h && maskField.Valid() &&
        blurredField.Valid())
        return true;
    recordedFieldW = recordedFieldH = 0;
    const int w = kFieldWidth;
    // The fields are float: the flow takes differences of the field across
    // texels and frames and divides them by a texel and a frame, so a field
    // stored at half precision, rounded as the implementation chooses, gives
    // a displacement that differs visibly from one implementation to another.
    for (DualTarget& both : maskMotion)
        both.Release(); // before the targets it draws into
    ReleaseBlurTargets();
    maskField.Release();
    stabField.Release();
    if (!maskField.Allocate(w, h, GL_RGBA32F) || !blurredField.Allocate(w, h, GL_RGBA32F) ||
        !stabField.Allocate(w, h, GL_RGBA32F))
        return false;
    // The blur's rows and columns: four texels of a row per texel.
    static_assert(kFieldWidth % 4 == 0, "the blur packs four texels of a row");
    for (RenderTarget& four : blurFour)
        if (!four.Allocate(w / 4, h, GL_RGBA32F)) return false;
    if (!blurRows.Attach(blurFour[0], blurFour[1]) || !blurColumns.Attach(blurFour[2], blurFour[3]))
        return false;
    stabWarm.Reset();
    if (motionFieldPass)
    {
        motionField.Release();
        if (!motionField.Allocate(w, h, GL_RGBA32F)) return false;
        motionField.t[0].Clear();
        motionField.t[1].Clear();
        for (int k = 0; k < 2; ++k)
            if (!maskMotion[k].Attach(maskField, motionField.t[k])) return false;
        motionWarm.Reset();
    }
    ReleasePhysicsTargets();
    inertiaField.Release();
    for (int k = 0; k < 2; ++k)
    {
        if (!physField.t[k].Allocate(w, h, GL_RGBA32F) ||
            !physVel.t[k].Allocate(w, h, GL_RGBA32F) || !physD.t[k].Allocate(w, h, GL_RG32F))
            return false;
        if (k == 0 && genericInertia && !inertiaField.Allocate(w, h, GL_RG32F)) return false;
        physField.t[k].Clear();
        physVel.t[k].Clear();
        physD.t[k].Clear();
    }
    if (!physGrad.Allocate(w, h, GL_RGBA32F) || !physNbr.Allocate(w, h, GL_RGBA32F) ||
        !physGradBoth.Attach(physGrad, physNbr))
    {
        ReleasePhysicsTargets();
        return false;
    }
    for (int k = 0; k < 2; ++k)
        if (!physBoth[k].Attach(physVel.t[k], physField.t[k], &physD.t[k]))
        {
            ReleasePhysicsTargets();
            return false;
        }
    physWarm.Reset();
    physicsClock = -1.0;
    recordedFieldW = w;
    recordedFieldH = h;
    return true;
}

void FXBase::ReleaseBlurTargets()
{
    blurRows.Release();
    blurColumns.Release();
    for (RenderTarget& four : blurFour)
        four.Release();
    blurredField.Release();
}

void FXBase::ReleasePhysicsTargets()
{
    for (DualTarget& both : physBoth)
        both.Release();
    physGradBoth.Release();
    physGrad.Release();
    physNbr.Release();
    physField.Release();
    physVel.Release();
    physD.Release();
}

void FXBase::ReleaseTargets()
{
    for (DualTarget& both : maskMotion)
        both.Release();
    maskField.Release();
    ReleaseBlurTargets();
    inertiaField.Release();
    stabField.Release();
    motionField.Release();
    ReleasePhysicsTargets();
    ReleaseReveal(); // its two-target framebuffers hold the stabilised members
    stabInput.Release();
    stabW = stabH = 0;
    for (RenderTarget& slot : echo)
        slot.Release();
    echoW = echoH = 0;
    echoWrite = 0;
    lastCapture = -1.0;
    preTarget.Release();
    preW = preH = 0;
    statePair.Release();
    stateW = stateH = 0;
    stateClock = -1.0;
    SharedTargetPool::Drop(scaledEntry);
    scaledEntry = nullptr;
    recordedFieldW = recordedFieldH = 0;
}

void FXBase::ReleaseGL()
{
    for (ffglex::FFGLShader* p :
         {&maskProgram, &blurProgram[0], &blurProgram[1], &blurProgram[2], &physGradProgram,
          &physicsProgram, &fieldStabProgram, &inertiaProgram, &blitProgram, &inputStabProgram[0],
          &inputStabProgram[1], &stabFlagProgram[0], &stabFlagProgram[1], &revealProgram,
          &histCopyProgram, &preProgram, &stateProgram})
        p->FreeGLResources();
    for (LeanProgram* p : OtherMainPrograms())
        p->Release();
    displacement.ReleaseGL();
    leanUsed = false;
    otherProgramDrawn = false;
    warmTarget.Release();
    ReleaseTargets();
    perfLog.ReleaseGL();
    debris.Release();
    blitFailed = false;
    revealFailed = false;
    stabActive = revealActive = false;
    stabInputWarm.Reset();
    revealWarm.Reset();
    physicsClock = -1.0;
    stabWarm.Reset();
    motionWarm.Reset();
    physWarm.Reset();
}
} // namespace fx
