#include "framework/FXBase.h"

#include "framework/Pass.h"
#include "framework/PassTiming.h"
#include "framework/ProgramText.h"
#include "framework/Resources.h"
#include "framework/debris/DebrisMaterial.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace fx
{
namespace
{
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

bool CompilePass(ffglex::FFGLShader& program, const char* resource)
{
    std::string_view text = fxres::Text(resource);
    if (text.empty()) return false;
    return program.Compile(ffglex::kPassVertexShader, std::string(text));
}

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

void FXBase::EnablePre(float scale, double pixelBudget, int fixedW, int fixedH)
{
    prePass = true;
    preScale = scale;
    prePixelBudget = pixelBudget;
    preFixedW = fixedW;
    preFixedH = fixedH;
}

void FXBase::EnableState(float scale, int iterations, float timeStep)
{
    stateMemory = true;
    stateScale = scale;
    stateIterations = iterations;
    stateTimeStep = timeStep;
}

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
    if (prePass) preText = BuildPreText(source);
    if (stateMemory) stateText = BuildStateText(source);
}

bool FXBase::OnGLInit()
{
    if (!CompilePass(maskProgram, "pass_mask.glsl")) return false;
    if (!CompilePass(blurProgram, "pass_blur.glsl")) return false;
    if (motionFieldPass && !CompilePass(motionProgram, "pass_motion.glsl")) return false;
    if (!CompilePass(physGradProgram, "pass_physgrad.glsl")) return false;
    if (!CompilePass(physicsProgram, "pass_physics.glsl")) return false;
    if (!CompilePass(fieldStabProgram, "pass_fieldstab.glsl")) return false;
    if (genericInertia && !CompilePass(inertiaProgram, "pass_inertia.glsl")) return false;
    return true;
}

void FXBase::AdvanceClock()
{
    if (!DemoClock())
    {
        ffglqs::Effect::AdvanceClock();
        return;
    }
    ++frame;
    double t = std::fmod(hostTime, 4096.0);
    if (!std::isfinite(t)) t = 0.0;
    if (t < 0) t += 4096.0;
    double d = t - demoPrevTime;
    demoPrevTime = t;
    time = static_cast<float>(t);
    deltaTime = d <= 0.0 ? 0.0f : (d > 0.25 ? 0.25f : static_cast<float>(d));
}

void FXBase::UpdateBarCounter()
{
    float phase = std::isfinite(barPhase) ? barPhase : 0.0f;
    if (phase < lastBarPhase - 0.5f) barCounter += 1.0f;
    lastBarPhase = phase;
}

bool FXBase::AllocateFieldSet(int h)
{
    if (recordedFieldW == kFieldWidth && recordedFieldH == h && maskField.Valid() &&
        blurScratch.Valid())
        return true;
    recordedFieldW = recordedFieldH = 0;
    const int w = kFieldWidth;
    maskField.Release();
    blurScratch.Release();
    stabField.Release();
    if (!maskField.Allocate(w, h, GL_RGBA16F) || !blurScratch.Allocate(w, h, GL_RGBA16F) ||
        !stabField.t[0].Allocate(w, h, GL_RGBA16F) || !stabField.t[1].Allocate(w, h, GL_RGBA16F))
        return false;
    stabWarm.Reset();
    if (motionFieldPass)
    {
        motionField.Release();
        if (!motionField.t[0].Allocate(w, h, GL_RGBA16F) ||
            !motionField.t[1].Allocate(w, h, GL_RGBA16F))
            return false;
        motionField.t[0].Clear();
        motionField.t[1].Clear();
        motionWarm.Reset();
    }
    ReleasePhysicsTargets();
    inertiaField.Release();
    for (int k = 0; k < 2; ++k)
    {
        if (!physField.t[k].Allocate(w, h, GL_RGBA16F) || !physVel.t[k].Allocate(w, h, GL_RGBA16F))
            return false;
        if (k == 0 && genericInertia && !inertiaField.Allocate(w, h, GL_RGBA16F)) return false;
        physField.t[k].Clear();
        physVel.t[k].Clear();
    }
    if (!physGrad.Allocate(w, h, GL_RGBA32F) || !AttachPhysicsTargets()) return false;
    physWarm.Reset();
    physicsClock = -1.0;
    recordedFieldW = w;
    recordedFieldH = h;
    return true;
}

void FXBase::RunFieldStage(GLuint inputTex, float maxU, float maxV, const GLint hostVp[4])
{
    const float ftx = 1.0f / kFieldWidth, fty = 1.0f / static_cast<float>(fieldH);
    float maskMode = ParamValue("Mask_Source", 0.0f);
    if (HasParam("Scope") && ParamValue("Scope", 1.0f) < 0.5f) maskMode = 2.0f;
    const float lumaKey = ParamValue("Luma_Key", 0.12f);

    RunPass(maskField, maskProgram, quad, {{"inputTexture", inputTex}},
            [&](auto& p)
            {
                p.Set("maxUV", maxU, maxV);
                p.Set("fieldTexel", ftx, fty);
                p.Set("maskMode", maskMode);
                p.Set("lumaKey", lumaKey);
            });
    RunPass(blurScratch, blurProgram, quad, {{"src", maskField.texture}},
            [&](auto& p)
            {
                p.Set("dir", ftx, 0.0f);
                p.Set("passIndex", 0.0f);
            });
    RunPass(maskField, blurProgram, quad, {{"src", blurScratch.texture}},
            [&](auto& p)
            {
                p.Set("dir", 0.0f, fty);
                p.Set("passIndex", 1.0f);
            });

    // Field stabiliser: frame-rate independent easing from the previous dt.
    const float edge = ParamValue("Edge_Smooth", 0.8f);
    float amin = 1.0f;
    if (edge > 0.001f)
        amin = static_cast<float>(
            1.0 - std::pow(static_cast<double>(0.9f * edge), 60.0 * static_cast<double>(frameDt)));
    RunPass(stabField.Next(), fieldStabProgram, quad,
            {{"curTex", maskField.texture}, {"prevTex", stabField.Newest().texture}},
            [&](auto& p)
            {
                p.Set("amin", amin);
                p.Set("warm", stabWarm.Warm());
            });
    stabField.Flip();
    stabWarm.Ran();

    if (motionFieldPass)
    {
        const float sens = ParamValue("Motion_Sens", 0.5f);
        const float d = std::clamp(ParamValue("Motion_Decay", 0.9f), 0.0f, 0.999f);
        const float decay = static_cast<float>(
            std::pow(static_cast<double>(d), 60.0 * static_cast<double>(frameDt)));
        RunPass(motionField.Next(), motionProgram, quad,
                {{"inputTexture", inputTex}, {"prevTex", motionField.Newest().texture}},
                [&](auto& p)
                {
                    p.Set("maxUV", maxU, maxV);
                    p.Set("fieldTexel", ftx, fty);
                    p.Set("sens", sens);
                    p.Set("decay", decay);
                    p.Set("warm", motionWarm.Warm());
                });
        motionField.Flip();
        motionWarm.Ran();
    }

    // Frame dt: after the motion pass, before the physics.
    const double now = hostTime;
    double dt = 1.0 / 60.0;
    if (physicsClock >= 0.0 && physicsClock < now && std::isfinite(now))
        dt = std::clamp(now - physicsClock, 1.0 / 240.0, 1.0 / 15.0);
    if (std::isfinite(now)) physicsClock = now;
    frameDt = static_cast<float>(dt);

    const float inertia = ParamValue("Inertia", 1.0f);
    RunPass(physGrad, physGradProgram, quad,
            {{"fieldTex", stabField.Newest().texture}, {"physVTex", physVel.Newest().texture}},
            [&](auto& p)
            {
                p.Set("fieldTexel", ftx, fty);
                p.Set("dt", frameDt);
            });
    // Stages 0 and 1 read the same inputs and share one evaluation: one draw
    // writes physics velocity [next] and physics field [next].
    RenderTarget both = physField.Next();
    both.fbo = physMrt[physField.index ^ 1];
    RunPass(both, physicsProgram, quad,
            {{"fieldTex", stabField.Newest().texture},
             {"physTex", physField.Newest().texture},
             {"physVTex", physVel.Newest().texture},
             {"gradTex", physGrad.texture}},
            [&](auto& p)
            {
                p.Set("fieldTexel", ftx, fty);
                p.Set("dt", frameDt);
                p.Set("warm", physWarm.Warm());
                p.Set("inertia", inertia);
            });
    physField.Flip();
    physVel.index = physField.index;
    physWarm.Ran();

    if (inertiaPrePass && inertia > 0.0f && inertiaField.Valid())
    {
        const float aspYX =
            static_cast<float>(hostVp[3]) / static_cast<float>(std::max(1, hostVp[2]));
        RunPass(inertiaField, inertiaProgram, quad, {{"physTex", physField.Newest().texture}},
                [&](auto& p) { p.Set("aspYX", aspYX); });
    }
    glViewport(hostVp[0], hostVp[1], hostVp[2], hostVp[3]);
}

bool FXBase::RenderFrame(ProcessOpenGLStruct* process)
{
    if (!process || process->numInputTextures < 1 || !process->inputTextures ||
        !process->inputTextures[0])
        return false;
    const FFGLTextureStruct& in = *process->inputTextures[0];
    // A name the host no longer owns would bind nothing and leave a GL error.
    if (in.Handle == 0 || !glIsTexture(in.Handle) || in.Width == 0 || in.Height == 0) return false;
    const float maxU =
        static_cast<float>(in.Width) / static_cast<float>(std::max(in.HardwareWidth, in.Width));
    const float maxV =
        static_cast<float>(in.Height) / static_cast<float>(std::max(in.HardwareHeight, in.Height));

    fieldH = AnalysisFieldHeight(static_cast<int>(currentViewport.width),
                                 static_cast<int>(currentViewport.height));
    if (!AllocateFieldSet(fieldH))
    {
        glUseProgram(0);
        return false;
    }

    GLint hostVp[4];
    glGetIntegerv(GL_VIEWPORT, hostVp);
    renderScale = RenderScale(ParamValue("Render_Scale", 0.0f), hostVp[2], hostVp[3]);
    renderSize = RenderSize(hostVp[2], hostVp[3], renderScale);
    inertiaPrePass =
        genericInertia && static_cast<double>(renderSize.w) * renderSize.h > kInertiaFieldPixels;
    UpdateBarCounter();

    PassTiming::StageBegin(kStageStab);
    PassTiming::StageBegin(kStageFields);
    RunFieldStage(in.Handle, maxU, maxV, hostVp);
    AfterAnalysis();
    glViewport(hostVp[0], hostVp[1], hostVp[2], hostVp[3]);
    PassTiming::StageBegin(kStageHist);
    PassTiming::StageBegin(kStagePre);
    PassTiming::StageBegin(kStageState);

    RunMainStage(in.Handle, maxU, maxV, hostVp, process->HostFBO);
    PassTiming::StageBegin(kStageDebris);
    if (debrisActive) RunDebrisStage(hostVp, process->HostFBO);
    PassTiming::FrameReport();
    return true;
}

void FXBase::RunMainStage(GLuint inputTex, float maxU, float maxV, const GLint hostVp[4],
                          GLuint hostFbo)
{
    PassTiming::StageBegin(kStageMain);
    // Target (a): the debris target, when debris is on and its resources are ready.
    debrisAmount = ParamValue("Debris", 0.0f);
    debrisActive = DebrisRequested(ParamValue("Material", 0.0f), debrisAmount) &&
                   debris.Ready(renderSize.w, renderSize.h);
    // Target (b): a shared scaled target when rendering below full size.
    RenderTarget* scaled = nullptr;
    if (debrisActive)
        scaled = debris.Target();
    else if (renderScale < 0.999f)
    {
        if (!blitProgram.IsReady() && !blitFailed)
            blitFailed = !CompilePass(blitProgram, "pass_blit.glsl");
        if (!blitFailed)
        {
            scaledEntry = SharedTargetPool::Acquire(scaledEntry, renderSize.w, renderSize.h);
            scaled = SharedTargetPool::Target(scaledEntry);
        }
    }
    if (scaled)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, scaled->fbo);
        glViewport(0, 0, scaled->width, scaled->height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    else
    {
        glBindFramebuffer(GL_FRAMEBUFFER, hostFbo);
        glViewport(hostVp[0], hostVp[1], hostVp[2], hostVp[3]);
    }

    glUseProgram(shader.GetGLID());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, inputTex);
    shader.Set("inputTexture", 0);
    shader.Set("maxUV", maxU, maxV);
    shader.Set("fieldTexel", 1.0f / kFieldWidth, 1.0f / static_cast<float>(fieldH));
    if (scaled)
        shader.Set("resolution", static_cast<float>(renderSize.w),
                   static_cast<float>(renderSize.h));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, stabField.Newest().texture);
    shader.Set("maskField", 1);
    shader.Set("beatClock", BeatClock());
    if (motionFieldPass)
    {
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, motionField.Newest().texture);
        shader.Set("motionField", 3);
    }
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_2D, physField.Newest().texture);
    shader.Set("physField", 5);
    bool inertiaBound = false;
    if (genericInertia)
    {
        if (inertiaPrePass && inertiaField.Valid())
        {
            glActiveTexture(GL_TEXTURE15);
            glBindTexture(GL_TEXTURE_2D, inertiaField.texture);
            shader.Set("inertiaField", 15);
            inertiaBound = true;
        }
        shader.Set("fxInertiaPre", inertiaBound ? 1.0f : 0.0f);
    }
    glActiveTexture(GL_TEXTURE0);

    if (brandOverlay) SetBrandUniforms(shader);
    SetEffectUniforms(shader);
    quad.Draw();
    AfterMainDraw();
    if (brandOverlay) EndBrandDraw();

    for (GLenum unit : {GL_TEXTURE15, GL_TEXTURE5, GL_TEXTURE3, GL_TEXTURE1, GL_TEXTURE0})
    {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glUseProgram(0);

    PassTiming::StageBegin(kStageBlit);
    if (scaled && !debrisActive)
    {
        // Blit: back into the host framebuffer, upsampled by linear filtering.
        glBindFramebuffer(GL_FRAMEBUFFER, hostFbo);
        glViewport(hostVp[0], hostVp[1], hostVp[2], hostVp[3]);
        glUseProgram(blitProgram.GetGLID());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, scaled->texture);
        blitProgram.Set("src", 0);
        quad.Draw();
        glBindTexture(GL_TEXTURE_2D, 0);
        glUseProgram(0);
    }
}

void FXBase::RunDebrisStage(const GLint hostVp[4], GLuint hostFbo)
{
    DebrisFrame f;
    f.physTex = physField.Newest().texture;
    f.fieldTex = stabField.Newest().texture;
    f.useMotion = motionFieldPass;
    f.motionTex = motionFieldPass ? motionField.Newest().texture : f.fieldTex;
    f.dt = frameDt;
    f.amount = debrisAmount;
    f.inertia = ParamValue("Inertia", 1.0f);
    f.collide = ParamValue("Collide", 1.0f);
    f.ground = ParamValue("Ground", 1.0f);
    f.row = DebrisMaterialRow(ParamValue("Material", 0.0f), autoDebrisMaterial);
    f.hostFbo = hostFbo;
    for (int k = 0; k < 4; ++k)
        f.hostVp[k] = hostVp[k];
    debris.RunStage(f, quad);
}

bool FXBase::AttachPhysicsTargets()
{
    GLint prevDraw = 0, prevRead = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &prevDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prevRead);
    bool ok = true;
    for (int k = 0; k < 2; ++k)
    {
        glGenFramebuffers(1, &physMrt[k]);
        glBindFramebuffer(GL_FRAMEBUFFER, physMrt[k]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               physVel.t[k].texture, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D,
                               physField.t[k].texture, 0);
        const GLenum bufs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glDrawBuffers(2, bufs);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(prevDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(prevRead));
    if (!ok) ReleasePhysicsTargets();
    return ok;
}

void FXBase::ReleasePhysicsTargets()
{
    for (GLuint& f : physMrt)
    {
        if (f) glDeleteFramebuffers(1, &f);
        f = 0;
    }
    physGrad.Release();
    physField.Release();
    physVel.Release();
}

void FXBase::ReleaseTargets()
{
    maskField.Release();
    blurScratch.Release();
    inertiaField.Release();
    stabField.Release();
    motionField.Release();
    ReleasePhysicsTargets();
    SharedTargetPool::Drop(scaledEntry);
    scaledEntry = nullptr;
    recordedFieldW = recordedFieldH = 0;
}

void FXBase::ReleaseGL()
{
    for (ffglex::FFGLShader* p :
         {&maskProgram, &blurProgram, &motionProgram, &physGradProgram, &physicsProgram,
          &fieldStabProgram, &inertiaProgram, &blitProgram})
        p->FreeGLResources();
    ReleaseTargets();
    debris.Release();
    debrisActive = false;
    blitFailed = false;
    physicsClock = -1.0;
    stabWarm.Reset();
    motionWarm.Reset();
    physWarm.Reset();
}
} // namespace fx
