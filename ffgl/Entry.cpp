// The module's two exported functions. plugMain answers every FFGL 2.x call;
// nothing reachable from here trusts a pointer the host passes without
// checking it: struct pointers may be null, instance handles must name a live
// instance of this module, indices must be in range.
#include "ffgl/FFGLPlugin.h"
#include "ffgl/FFGLPluginInfo.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#if defined(_WIN32)
#define FF_EXPORT extern "C" __declspec(dllexport)
#define FF_CALL __stdcall
#else
#define FF_EXPORT extern "C" __attribute__((visibility("default")))
#define FF_CALL
#endif

using namespace ffgl;

namespace
{
using LogFunction = void (*)(const char*);
LogFunction gHostLog = nullptr; // stored; the module logs nothing through it

std::set<CFFGLPlugin*>& LiveInstances()
{
    static std::set<CFFGLPlugin*> live;
    return live;
}

// Metadata calls come before any instance and without a GL context: they are
// answered from one prototype built the normal way (construction does no GL).
CFFGLPlugin* Prototype()
{
    static std::unique_ptr<CFFGLPlugin> proto;
    static bool tried = false;
    if (!tried)
    {
        tried = true;
        const CFFGLPluginInfo* info = CFFGLPluginInfo::Registered();
        CFFGLPlugin* p = nullptr;
        if (info && info->GetFactory()) try
            {
                if (info->GetFactory()(&p) != FF_SUCCESS) p = nullptr;
            }
            catch (...)
            {
                p = nullptr;
            }
        proto.reset(p);
    }
    return proto.get();
}

CFFGLPlugin* Live(void* instance)
{
    auto* p = static_cast<CFFGLPlugin*>(instance);
    return (p && LiveInstances().count(p)) ? p : nullptr;
}

FFMixed UInt(FFUInt32 v)
{
    FFMixed r;
    r.PointerValue = nullptr; // hosts may compare the whole pointer-sized value
    r.UIntValue = v;
    return r;
}

FFMixed Ptr(const void* p)
{
    FFMixed r;
    r.PointerValue = const_cast<void*>(p);
    return r;
}

FFMixed FloatBits(float f)
{
    FFMixed r = UInt(0);
    std::memcpy(&r.UIntValue, &f, sizeof f);
    return r;
}

float ToFloat(FFUInt32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Writes at most maxToWrite characters, no terminating NUL.
FFResult WriteString(StringBufferStruct& buf, const std::string& s)
{
    if (!buf.address && buf.maxToWrite > 0) return FF_FAIL;
    size_t n = std::min<size_t>(s.size(), buf.maxToWrite);
    if (n) std::memcpy(buf.address, s.data(), n);
    return FF_SUCCESS;
}

const ffglqs::ParamOption* Option(const ffglqs::Param* p)
{
    return (p && p->GetType() == FF_TYPE_OPTION) ? static_cast<const ffglqs::ParamOption*>(p)
                                                 : nullptr;
}

const ffglqs::ParamFile* File(const ffglqs::Param* p)
{
    return (p && p->GetType() == FF_TYPE_FILE) ? static_cast<const ffglqs::ParamFile*>(p) : nullptr;
}

void* Instantiate(const FFGLViewportStruct* vp)
{
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Registered();
    if (!vp || !info || !info->GetFactory()) return FF_INSTANCE_FAIL;
    CFFGLPlugin* p = nullptr;
    try
    {
        if (info->GetFactory()(&p) != FF_SUCCESS || !p) return FF_INSTANCE_FAIL;
    }
    catch (...)
    {
        return FF_INSTANCE_FAIL;
    }
    std::unique_ptr<CFFGLPlugin> owned(p);
    try
    {
        if (owned->InitGL(vp) != FF_SUCCESS) return FF_INSTANCE_FAIL;
        LiveInstances().insert(p);
    }
    catch (...)
    {
        owned->DeInitGL();
        return FF_INSTANCE_FAIL;
    }
    return owned.release();
}

FFMixed Dispatch(FFUInt32 code, FFMixed input, void* instanceHandle)
{
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Registered();
    CFFGLPlugin* inst = Live(instanceHandle);
    const FFUInt32 index = input.UIntValue;

    switch (code)
    {
    case FF_GET_INFO:
        return info ? Ptr(info->GetPluginInfo()) : UInt(FF_FAIL);
    case FF_INITIALISE_V2:
        return UInt(info && Prototype() ? FF_SUCCESS : FF_FAIL);
    case FF_DEINITIALISE:
        return UInt(FF_SUCCESS);
    case FF_GET_EXTENDED_INFO:
        return info ? Ptr(info->GetPluginExtendedInfo()) : UInt(FF_FAIL);
    case FF_GET_PLUGIN_SHORT_NAME:
        return Ptr(nullptr);
    case FF_GET_PLUGIN_CAPS:
    {
        CFFGLPlugin* proto = Prototype();
        switch (index)
        {
        case FF_CAP_MINIMUM_INPUT_FRAMES:
            return UInt(proto ? proto->GetMinInputs() : 1);
        case FF_CAP_MAXIMUM_INPUT_FRAMES:
            return UInt(proto ? proto->GetMaxInputs() : 1);
        case FF_CAP_SET_TIME:
            return UInt(FF_SUPPORTED);
        default:
            return UInt(FF_UNSUPPORTED);
        }
    }
    case FF_GET_NUM_PARAMETERS:
    {
        CFFGLPlugin* proto = Prototype();
        return proto ? UInt(static_cast<FFUInt32>(proto->GetNumParams())) : UInt(FF_FAIL);
    }
    default:
        break;
    }

    // Parameter metadata, answered from the prototype.
    CFFGLPlugin* proto = Prototype();
    switch (code)
    {
    case FF_GET_PARAMETER_NAME:
    {
        const ffglqs::Param* p = proto ? proto->GetParamInfo(index) : nullptr;
        return p ? Ptr(p->GetName().c_str()) : UInt(FF_FAIL);
    }
    case FF_GET_PARAMETER_TYPE:
    {
        const ffglqs::Param* p = proto ? proto->GetParamInfo(index) : nullptr;
        return p ? UInt(p->GetType()) : UInt(FF_FAIL);
    }
    case FF_GET_PARAMETER_DEFAULT:
    {
        const ffglqs::Param* p = proto ? proto->GetParamInfo(index) : nullptr;
        if (!p) return UInt(FF_FAIL);
        if (p->IsText())
            return Ptr(static_cast<const ffglqs::ParamText*>(p)->GetDefaultText().c_str());
        return FloatBits(p->GetDefault());
    }
    case FF_GET_RANGE:
    {
        auto* r = static_cast<GetRangeStruct*>(input.PointerValue);
        const ffglqs::Param* p = (r && proto) ? proto->GetParamInfo(r->parameterNumber) : nullptr;
        if (!p) return UInt(FF_FAIL);
        r->range.min = p->GetMin();
        r->range.max = p->GetMax();
        return UInt(FF_SUCCESS);
    }
    case FF_GET_PRAMETER_VISIBILITY:
    {
        const ffglqs::Param* p = proto ? proto->GetParamInfo(index) : nullptr;
        return p ? UInt(p->IsVisible() ? FF_TRUE : FF_FALSE) : UInt(FF_FAIL);
    }
    case FF_GET_PARAMETER_USAGE:
        return (proto && proto->GetParamInfo(index)) ? UInt(FF_USAGE_STANDARD) : UInt(FF_FAIL);
    case FF_GET_PARAMETER_GROUP:
    {
        auto* g = static_cast<GetStringStruct*>(input.PointerValue);
        const ffglqs::Param* p = (g && proto) ? proto->GetParamInfo(g->parameterNumber) : nullptr;
        return p ? UInt(WriteString(g->stringBuffer, p->GetGroup())) : UInt(FF_FAIL);
    }
    case FF_GET_NUM_PARAMETER_ELEMENTS:
    {
        const auto* o = Option(proto ? proto->GetParamInfo(index) : nullptr);
        return UInt(o ? static_cast<FFUInt32>(o->GetElementCount()) : 0);
    }
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PARAMETER_ELEMENT_VALUE:
    {
        auto* e = static_cast<GetParameterElementNameStruct*>(input.PointerValue);
        const auto* o = Option((e && proto) ? proto->GetParamInfo(e->ParameterNumber) : nullptr);
        if (!o || e->ElementNumber >= o->GetElementCount()) return UInt(FF_FAIL);
        if (code == FF_GET_PARAMETER_ELEMENT_NAME)
            return Ptr(o->GetElementName(e->ElementNumber).c_str());
        return FloatBits(static_cast<float>(e->ElementNumber)); // an element's value is its index
    }
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
    {
        const auto* f = File(proto ? proto->GetParamInfo(index) : nullptr);
        return UInt(f ? static_cast<FFUInt32>(f->GetExtensions().size()) : 0);
    }
    case FF_GET_FILE_PARAMETER_EXTENSION:
    {
        auto* e = static_cast<GetFileParameterExtensionStruct*>(input.PointerValue);
        const auto* f = File((e && proto) ? proto->GetParamInfo(e->ParameterNumber) : nullptr);
        if (!f || e->ElementNumber >= f->GetExtensions().size()) return UInt(FF_FAIL);
        return Ptr(f->GetExtensions()[e->ElementNumber].c_str());
    }
    case FF_GET_NUM_ELEMENT_SEPARATORS:
        return UInt(0);
    case FF_GET_SEPARATOR_ELEMENT_INDEX:
        return UInt(FF_FAIL);
    case FF_GET_THUMBNAIL:
        return UInt(FF_FAIL);
    case FF_INSTANTIATE_GL:
        return Ptr(Instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue)));
    default:
        break;
    }

    // Everything below needs a live instance.
    if (!inst) return UInt(FF_FAIL);
    switch (code)
    {
    case FF_DEINSTANTIATE_GL:
    {
        LiveInstances().erase(inst);
        FFResult r = FF_SUCCESS;
        try
        {
            r = inst->DeInitGL();
        }
        catch (...)
        {
            r = FF_FAIL;
        }
        delete inst;
        return UInt(r);
    }
    case FF_PROCESS_OPENGL:
    {
        auto* pgl = static_cast<ProcessOpenGLStruct*>(input.PointerValue);
        if (!pgl) return UInt(FF_FAIL);
        try
        {
            return UInt(inst->ProcessOpenGL(pgl));
        }
        catch (...)
        {
            return UInt(FF_FAIL);
        }
    }
    case FF_SET_PARAMETER:
    {
        auto* sp = static_cast<SetParameterStruct*>(input.PointerValue);
        const ffglqs::Param* p = sp ? inst->GetParamInfo(sp->ParameterNumber) : nullptr;
        if (!p) return UInt(FF_FAIL);
        if (p->IsText())
            return UInt(inst->SetTextParameter(
                sp->ParameterNumber, static_cast<const char*>(sp->NewParameterValue.PointerValue)));
        return UInt(
            inst->SetFloatParameter(sp->ParameterNumber, ToFloat(sp->NewParameterValue.UIntValue)));
    }
    case FF_GET_PARAMETER:
        return inst->GetParamInfo(index) ? inst->GetParameter(index) : UInt(FF_FAIL);
    case FF_GET_PARAMETER_DISPLAY:
    {
        const char* s = inst->GetParameterDisplay(index);
        return s ? Ptr(s) : UInt(FF_FAIL);
    }
    case FF_GET_PARAMETER_DISPLAY_NAME:
    {
        auto* g = static_cast<GetStringStruct*>(input.PointerValue);
        const ffglqs::Param* p = g ? inst->GetParamInfo(g->parameterNumber) : nullptr;
        return p ? UInt(WriteString(g->stringBuffer, p->GetDisplayName())) : UInt(FF_FAIL);
    }
    case FF_SET_PARAMETER_ELEMENT_VALUE:
        return UInt(FF_FAIL); // option elements carry fixed values
    case FF_SET_TIME:
    {
        auto* t = static_cast<const double*>(input.PointerValue);
        if (!t) return UInt(FF_FAIL);
        inst->SetTime(*t);
        return UInt(FF_SUCCESS);
    }
    case FF_SET_BEATINFO:
    {
        auto* b = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
        if (!b) return UInt(FF_FAIL);
        inst->SetBeatInfo(b->bpm, b->barPhase);
        return UInt(FF_SUCCESS);
    }
    case FF_SET_HOSTINFO:
    {
        auto* h = static_cast<const SetHostinfoStruct*>(input.PointerValue);
        if (!h) return UInt(FF_FAIL);
        inst->SetHostInfo(h->name, h->version);
        return UInt(FF_SUCCESS);
    }
    case FF_SET_SAMPLERATE:
    case FF_CONNECT:
    case FF_DISCONNECT:
        return UInt(FF_SUCCESS);
    case FF_RESIZE:
        return UInt(inst->Resize(static_cast<const FFGLViewportStruct*>(input.PointerValue)));
    case FF_GET_INPUT_STATUS:
        return index < inst->GetMaxInputs() ? UInt(FF_INPUT_IN_USE) : UInt(FF_FAIL);
    case FF_GET_PARAMETER_EVENTS:
    {
        // Parameters never change on their own: no events.
        auto* ev = static_cast<GetParamEventsStruct*>(input.PointerValue);
        if (!ev) return UInt(FF_FAIL);
        ev->numEvents = 0;
        return UInt(FF_SUCCESS);
    }
    case FF_ENABLE_PLUGIN_CAP:
        return UInt(FF_FAIL);
    default:
        return UInt(FF_FAIL); // retired and unknown codes
    }
}
} // namespace

FF_EXPORT FFMixed FF_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, void* instanceID)
{
    try
    {
        return Dispatch(functionCode, inputValue, instanceID);
    }
    catch (...)
    {
        return UInt(FF_FAIL);
    }
}

FF_EXPORT void FF_CALL SetLogCallback(LogFunction fn)
{
    gHostLog = fn;
}
