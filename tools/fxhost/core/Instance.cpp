/*
 * Drives one plug-in instance through the module's entry point as a host would: instantiate, set
 * parameters and time, process frames, deinstantiate. The handle from Instantiate goes along with
 * each later call and marks whether there is an instance to release. Around the calls that create,
 * draw and release, the GL framebuffer and viewport are known beforehand, and Check compares them
 * afterwards. Instantiate, Process and Deinstantiate, and so the destructor, need the GL context
 * to be current.
 */
#include "core/Instance.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fxhost
{
using namespace ffgl;

Instance::~Instance()
{
    // Deinstantiate clears the handle, so an explicit call before this is not repeated.
    if (handle) Deinstantiate();
}

void Instance::Check(const char* call, GLuint fbo, const int vp[4])
{
    if (!checkState) return;
    std::string s = CheckHostState(fbo, vp);
    // Only the first finding is kept, with the call that caused it; later ones are often just its
    // consequences.
    if (!s.empty() && stateError.empty()) stateError = std::string(call) + ": " + s;
}

bool Instance::Instantiate(int width, int height, std::string& error)
{
    FFGLViewportStruct vp{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    int vpi[4] = {0, 0, width, height};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    void* h = module.CallP(FF_INSTANTIATE_GL, &vp).PointerValue;
    // Checked before the result is looked at, so that state left behind by a failed instantiation
    // is noted too.
    Check("instantiate", 0, vpi);
    if (!h || h == FF_INSTANCE_FAIL)
    {
        error = "the plug-in failed to instantiate";
        return false;
    }
    handle = h;
    return true;
}

bool Instance::Deinstantiate()
{
    if (!handle) return false;
    // Nothing is bound here; whatever is current becomes the state the plug-in has to leave in
    // place.
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    GLint fbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
    bool ok = module.CallU(FF_DEINSTANTIATE_GL, 0, handle).UIntValue == FF_SUCCESS;
    // Cleared even if the plug-in reports failure, so the same instance is never released twice.
    handle = nullptr;
    Check("deinstantiate", static_cast<GLuint>(fbo), vp);
    return ok;
}

bool Instance::Set(const std::string& name, float value, std::string& error)
{
    int i = module.Find(name);
    if (i < 0)
    {
        error = "unknown parameter \"" + name + "\"";
        return false;
    }
    SetParameterStruct sp{};
    sp.ParameterNumber = static_cast<FFUInt32>(i);
    // The value is a union of a pointer and a 32-bit integer. Clearing the pointer first leaves no
    // stray upper half on 64-bit systems. The float then travels as its bit pattern, not converted
    // to an integer.
    sp.NewParameterValue.PointerValue = nullptr;
    sp.NewParameterValue.UIntValue = FloatToBits(value);
    if (module.CallP(FF_SET_PARAMETER, &sp, handle).UIntValue != FF_SUCCESS)
    {
        error = "the plug-in refused the value for \"" + name + "\"";
        return false;
    }
    return true;
}

bool Instance::SetText(const std::string& name, const std::string& text, std::string& error)
{
    int i = module.Find(name);
    if (i < 0)
    {
        error = "unknown parameter \"" + name + "\"";
        return false;
    }
    SetParameterStruct sp{};
    sp.ParameterNumber = static_cast<FFUInt32>(i);
    // The plug-in receives the caller's own characters, not a copy made here; the cast only fits
    // the untyped pointer field.
    sp.NewParameterValue.PointerValue = const_cast<char*>(text.c_str());
    if (module.CallP(FF_SET_PARAMETER, &sp, handle).UIntValue != FF_SUCCESS)
    {
        error = "the plug-in refused the text for \"" + name + "\"";
        return false;
    }
    return true;
}

bool Instance::SetFromString(const std::string& assignment, std::string& error)
{
    // The first "=" splits, so a text may contain more: "Title=a=b" sets Title to "a=b".
    size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0)
    {
        error = "expected NAME=VALUE, got \"" + assignment + "\"";
        return false;
    }
    std::string name = assignment.substr(0, eq), value = assignment.substr(eq + 1);
    int i = module.Find(name);
    if (i < 0)
    {
        error = "unknown parameter \"" + name + "\"";
        return false;
    }
    const ParamInfo& p = module.Params()[static_cast<size_t>(i)];
    if (p.IsText()) return SetText(name, value, error);
    // Labels come before numbers: an option labelled "2" with value 5 is set to 5 by "2". Text
    // that matches no label is read as a number below.
    if (!p.elements.empty())
        for (size_t e = 0; e < p.elements.size(); ++e)
            if (p.elements[e] == value) return Set(name, p.elementValues[e], error);
    char* end = nullptr;
    float v = std::strtof(value.c_str(), &end);
    // strtof stops at the first character it cannot use, so "0.5x" is caught by the end test, but
    // an empty value needs its own. NaN must be refused here, because both range comparisons below
    // are false for it.
    if (value.empty() || !end || *end != '\0' || !std::isfinite(v))
    {
        error = "bad value \"" + value + "\" for \"" + name + "\"";
        return false;
    }
    float lo = std::fmin(p.min, p.max), hi = std::fmax(p.min, p.max);
    if (v < lo || v > hi)
    {
        char range[64];
        std::snprintf(range, sizeof range, "%g .. %g", static_cast<double>(lo),
                      static_cast<double>(hi));
        error = "value " + value + " for \"" + name + "\" is outside " + range;
        return false;
    }
    return Set(name, v, error);
}

float Instance::Get(const std::string& name) const
{
    int i = module.Find(name);
    // NaN marks an unknown name, since any ordinary number could be a real value.
    if (i < 0) return NAN;
    return BitsToFloat(module.CallU(FF_GET_PARAMETER, static_cast<FFUInt32>(i), handle).UIntValue);
}

std::string Instance::GetText(const std::string& name) const
{
    int i = module.Find(name);
    if (i < 0) return "";
    const char* s = static_cast<const char*>(
        module.CallU(FF_GET_PARAMETER, static_cast<FFUInt32>(i), handle).PointerValue);
    return s ? s : "";
}

std::string Instance::DisplayName(unsigned index) const
{
    char buf[256] = {};
    // The plug-in is told of 255 bytes; the last one stays zero and ends the string even if the
    // rest is filled.
    GetStringStruct gs{index, {buf, sizeof buf - 1}};
    if (module.CallP(FF_GET_PARAMETER_DISPLAY_NAME, &gs, handle).UIntValue != FF_SUCCESS) return "";
    return buf;
}

void Instance::SetTime(double seconds)
{
    module.CallP(FF_SET_TIME, &seconds, handle);
}

void Instance::SetBeat(float bpm, float barPhase)
{
    SetBeatinfoStruct b{bpm, barPhase};
    module.CallP(FF_SET_BEATINFO, &b, handle);
}

bool Instance::Resize(int width, int height)
{
    FFGLViewportStruct vp{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    return module.CallP(FF_RESIZE, &vp, handle).UIntValue == FF_SUCCESS;
}

FFResult Instance::Process(const HostFramebuffer& fb, const InputTexture* input,
                           const int viewport[4])
{
    // Without a viewport the whole framebuffer is drawn to.
    const int full[4] = {0, 0, fb.width, fb.height};
    const int* vp = viewport ? viewport : full;
    glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
    glViewport(vp[0], vp[1], vp[2], vp[3]);
    FFGLTextureStruct tex{};
    FFGLTextureStruct* texs[1] = {&tex};
    ProcessOpenGLStruct pgl{};
    pgl.HostFBO = fb.fbo;
    // Without an input the texture count stays 0, as a source expects. The texture structures are
    // locals, valid only during the call.
    if (input)
    {
        tex.Width = static_cast<FFUInt32>(input->width);
        tex.Height = static_cast<FFUInt32>(input->height);
        tex.HardwareWidth = static_cast<FFUInt32>(input->hwWidth);
        tex.HardwareHeight = static_cast<FFUInt32>(input->hwHeight);
        tex.Handle = input->texture;
        pgl.numInputTextures = 1;
        pgl.inputTextures = texs;
    }
    FFResult r = module.CallP(FF_PROCESS_OPENGL, &pgl, handle).UIntValue;
    Check("process", fb.fbo, vp);
    return r;
}
} // namespace fxhost
