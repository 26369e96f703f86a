// The module's two exported functions. plugMain answers every FFGL 2.x call;
// nothing reachable from here trusts a pointer the host passes without
// checking it: struct pointers may be null, instance handles must name a live
// instance of this module, indices must be in range.
//
// Dispatch tries the call families in turn: module metadata, parameter
// metadata (a table by code, answered from the prototype), lifetime
// (instantiate, deinstantiate), then calls on a live instance.
#include "ffgl/BackgroundStop.h"
#include "ffgl/FFGLPlugin.h"
#include "ffgl/FFGLPluginInfo.h"
#include "ffgl/HostLog.h"
#include "ffgl/MemoryCensus.h"
#include "ffgl/ffglex.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#if defined(_WIN32)
// C linkage keeps the exported name unmangled, so a host can look it up as plugMain.
#define FF_EXPORT extern "C" __declspec(dllexport)
#define FF_CALL __stdcall
#else
// Default visibility keeps the symbol exported even when the module is built with hidden symbols.
#define FF_EXPORT extern "C" __attribute__((visibility("default")))
#define FF_CALL
#endif

using namespace ffgl;

namespace
{
// The set holds plain pointers and owns nothing: Instantiate adds an instance once its GL set-up
// has succeeded, Deinstantiate removes and deletes it. The address doubles as the handle given to
// the host.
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
        // Set before the factory runs, so a failed or throwing factory is not tried again; the
        // prototype then stays null for the life of the module.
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
    // The handle is looked up by value and not dereferenced, so an unknown pointer gives null
    // instead of a read through it.
    return (p && LiveInstances().count(p)) ? p : nullptr;
}

FFMixed UInt(FFUInt32 v)
{
    FFMixed r;
    r.PointerValue = nullptr; // hosts may compare the whole pointer-sized value
    r.UIntValue = v;
    return r;
}

// The union member is a plain void pointer, hence the const_cast; what it points at stays owned by
// this module.
FFMixed Ptr(const void* p)
{
    FFMixed r;
    r.PointerValue = const_cast<void*>(p);
    return r;
}

// Carries a float as its raw bits in the integer member: 1.0f travels as 0x3F800000, not as the
// integer 1. Starting from UInt(0) clears the rest of the pointer-sized value.
FFMixed FloatBits(float f)
{
    FFMixed r = UInt(0);
    std::memcpy(&r.UIntValue, &f, sizeof f);
    return r;
}

// Reverse of FloatBits. The copy avoids reading an integer through a float pointer, which the
// aliasing rules forbid.
float ToFloat(FFUInt32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Writes at most maxToWrite characters, no terminating NUL.
FFResult WriteString(StringBufferStruct& buf, const std::string& s)
{
    // A null address is accepted when the host offers no room, since nothing will be written.
    if (!buf.address && buf.maxToWrite > 0) return FF_FAIL;
    // Longer text is cut and still reported as success: "Colour" with maxToWrite 4 writes "Colo".
    size_t n = std::min<size_t>(s.size(), buf.maxToWrite);
    if (n) std::memcpy(buf.address, s.data(), n);
    return FF_SUCCESS;
}

// The type code is what makes the static_cast valid, so a parameter reporting FF_TYPE_OPTION has
// to be a ParamOption. Null passes through, which lets callers nest this around ParamAt.
const ffglqs::ParamOption* Option(const ffglqs::Param* p)
{
    return (p && p->GetType() == FF_TYPE_OPTION) ? static_cast<const ffglqs::ParamOption*>(p)
                                                 : nullptr;
}

const ffglqs::ParamFile* File(const ffglqs::Param* p)
{
    return (p && p->GetType() == FF_TYPE_FILE) ? static_cast<const ffglqs::ParamFile*>(p) : nullptr;
}

// Builds an instance, sets up its GL side and makes it live. Each failure handled here returns
// FF_INSTANCE_FAIL, and the new object does not enter the live set.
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
    // From here an early return deletes the object.
    std::unique_ptr<CFFGLPlugin> owned(p);
    try
    {
        if (owned->InitGL(vp) != FF_SUCCESS) return FF_INSTANCE_FAIL;
        // Inserted while still owned: if the insertion throws, the handler below releases the GL
        // side and the object is deleted on return.
        LiveInstances().insert(p);
    }
    catch (...)
    {
        // Reached when InitGL throws part way as well as when the insertion does, so DeInitGL has
        // to cope with a half-finished set-up.
        owned->DeInitGL();
        return FF_INSTANCE_FAIL;
    }
    // Ownership passes to the host's handle; Deinstantiate does the matching delete.
    return owned.release();
}

// --- module metadata: plug-in information and capabilities ---------------------

FFResult SettleLoads()
{
    // Stays true only if every live instance reports its loads settled; with no instances the
    // answer is success.
    bool all = true;
    for (CFFGLPlugin* inst : LiveInstances())
        try
        {
            // Built per instance inside the try, so it is destroyed before the next instance's
            // turn, also after an exception.
            ffglex::ScopedHostState state;
            // The call stands left of && on purpose: with the operands swapped, one false result
            // would skip SettleLoads on the remaining instances.
            all = inst->SettleLoads() && all;
        }
        catch (...)
        {
            all = false;
        }
    return all ? FF_SUCCESS : FF_FAIL;
}

FFResult TakeMemoryCensus(FxMemoryCensus* census)
{
    if (!census) return FF_FAIL;
    // The caller's struct may hold an earlier count, so it is cleared before the process and then
    // each instance add to it.
    census->count = 0;
    try
    {
        CountProcessMemory(*census);
        for (const CFFGLPlugin* inst : LiveInstances())
            inst->CountMemory(*census);
    }
    catch (...)
    {
        // The struct may be partly filled at this point; a caller should use it only on success.
        return FF_FAIL;
    }
    return FF_SUCCESS;
}

FFMixed PluginCaps(const CFFGLPlugin* proto, FFUInt32 cap)
{
    switch (cap)
    {
    case FF_CAP_MINIMUM_INPUT_FRAMES:
        // Without a prototype one input is reported, for the minimum as for the maximum.
        return UInt(proto ? proto->GetMinInputs() : 1);
    case FF_CAP_MAXIMUM_INPUT_FRAMES:
        return UInt(proto ? proto->GetMaxInputs() : 1);
    case FF_CAP_SET_TIME:
        return UInt(FF_SUPPORTED);
    default:
        return UInt(FF_UNSUPPORTED);
    }
}

// The return value says whether the code belongs to this family, not whether the call worked: a
// failure is still true, with FF_FAIL in the result. ParamMetaCall and LifetimeCall follow the
// same rule.
bool ModuleCall(FFUInt32 code, FFMixed input, FFMixed& result)
{
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Registered();
    switch (code)
    {
    case FF_GET_INFO:
        result = info ? Ptr(info->GetPluginInfo()) : UInt(FF_FAIL);
        return true;
    case FF_INITIALISE_V2:
        // The first call may build the prototype, so a failing factory already shows up at
        // initialisation.
        result = UInt(info && Prototype() ? FF_SUCCESS : FF_FAIL);
        return true;
    case FF_DEINITIALISE:
        // Deinstantiating the last instance has usually stopped the work already, so the
        // registered function must tolerate being called twice.
        StopBackgroundWork();
        result = UInt(FF_SUCCESS);
        return true;
    case FF_FX_SETTLE_LOADS:
        result = UInt(SettleLoads());
        return true;
    case FF_FX_MEMORY_CENSUS:
        result = UInt(TakeMemoryCensus(static_cast<FxMemoryCensus*>(input.PointerValue)));
        return true;
    case FF_GET_EXTENDED_INFO:
        result = info ? Ptr(info->GetPluginExtendedInfo()) : UInt(FF_FAIL);
        return true;
    case FF_GET_PLUGIN_SHORT_NAME:
        result = Ptr(nullptr);
        return true;
    case FF_GET_PLUGIN_CAPS:
        result = PluginCaps(Prototype(), input.UIntValue);
        return true;
    case FF_GET_NUM_PARAMETERS:
    {
        CFFGLPlugin* proto = Prototype();
        result = proto ? UInt(static_cast<FFUInt32>(proto->GetNumParams())) : UInt(FF_FAIL);
        return true;
    }
    default:
        return false;
    }
}

// --- parameter metadata, answered from the prototype ---------------------------

using ParamMetaFn = FFMixed (*)(const CFFGLPlugin* proto, FFMixed input);

// A missing prototype becomes a null parameter here, so the answer functions below need one null
// test and no check of proto.
const ffglqs::Param* ParamAt(const CFFGLPlugin* proto, FFUInt32 index)
{
    return proto ? proto->GetParamInfo(index) : nullptr;
}

FFMixed ParamName(const CFFGLPlugin* proto, FFMixed in)
{
    const ffglqs::Param* p = ParamAt(proto, in.UIntValue);
    // The host reads this pointer after the call returns, so GetName must refer to a string the
    // parameter keeps, not to a temporary.
    return p ? Ptr(p->GetName().c_str()) : UInt(FF_FAIL);
}

FFMixed ParamType(const CFFGLPlugin* proto, FFMixed in)
{
    const ffglqs::Param* p = ParamAt(proto, in.UIntValue);
    return p ? UInt(p->GetType()) : UInt(FF_FAIL);
}

FFMixed ParamDefault(const CFFGLPlugin* proto, FFMixed in)
{
    const ffglqs::Param* p = ParamAt(proto, in.UIntValue);
    if (!p) return UInt(FF_FAIL);
    // Text defaults go out as a pointer and numeric ones as float bits; the parameter's type tells
    // the host which to read.
    if (p->IsText()) return Ptr(static_cast<const ffglqs::ParamText*>(p)->GetDefaultText().c_str());
    return FloatBits(p->GetDefault());
}

FFMixed ParamRange(const CFFGLPlugin* proto, FFMixed in)
{
    auto* r = static_cast<GetRangeStruct*>(in.PointerValue);
    // The struct carries the index in and the range out. A null struct gives a null parameter, so
    // the next test covers both.
    const ffglqs::Param* p = r ? ParamAt(proto, r->parameterNumber) : nullptr;
    if (!p) return UInt(FF_FAIL);
    r->range.min = p->GetMin();
    r->range.max = p->GetMax();
    return UInt(FF_SUCCESS);
}

FFMixed ParamVisibility(const CFFGLPlugin* proto, FFMixed in)
{
    const ffglqs::Param* p = ParamAt(proto, in.UIntValue);
    return p ? UInt(p->IsVisible() ? FF_TRUE : FF_FALSE) : UInt(FF_FAIL);
}

FFMixed ParamUsage(const CFFGLPlugin* proto, FFMixed in)
{
    return ParamAt(proto, in.UIntValue) ? UInt(FF_USAGE_STANDARD) : UInt(FF_FAIL);
}

FFMixed ParamGroup(const CFFGLPlugin* proto, FFMixed in)
{
    auto* g = static_cast<GetStringStruct*>(in.PointerValue);
    const ffglqs::Param* p = g ? ParamAt(proto, g->parameterNumber) : nullptr;
    return p ? UInt(WriteString(g->stringBuffer, p->GetGroup())) : UInt(FF_FAIL);
}

FFMixed ElementCount(const CFFGLPlugin* proto, FFMixed in)
{
    const auto* o = Option(ParamAt(proto, in.UIntValue));
    // A parameter that is not an option has 0 elements, which is an answer and not FF_FAIL.
    return UInt(o ? static_cast<FFUInt32>(o->GetElementCount()) : 0);
}

// Shared check for element name and value. A result other than null also proves that e is not null
// and its element number in range: with 3 elements, 0 to 2 pass and 3 does not.
const ffglqs::ParamOption* ElementOption(const CFFGLPlugin* proto,
                                         const GetParameterElementNameStruct* e)
{
    const auto* o = Option(e ? ParamAt(proto, e->ParameterNumber) : nullptr);
    return (o && e->ElementNumber < o->GetElementCount()) ? o : nullptr;
}

FFMixed ElementName(const CFFGLPlugin* proto, FFMixed in)
{
    auto* e = static_cast<GetParameterElementNameStruct*>(in.PointerValue);
    const auto* o = ElementOption(proto, e);
    return o ? Ptr(o->GetElementName(e->ElementNumber).c_str()) : UInt(FF_FAIL);
}

FFMixed ElementValue(const CFFGLPlugin* proto, FFMixed in)
{
    auto* e = static_cast<GetParameterElementNameStruct*>(in.PointerValue);
    // An element's value is its index.
    return ElementOption(proto, e) ? FloatBits(static_cast<float>(e->ElementNumber))
                                   : UInt(FF_FAIL);
}

FFMixed ExtensionCount(const CFFGLPlugin* proto, FFMixed in)
{
    const auto* f = File(ParamAt(proto, in.UIntValue));
    return UInt(f ? static_cast<FFUInt32>(f->GetExtensions().size()) : 0);
}

FFMixed Extension(const CFFGLPlugin* proto, FFMixed in)
{
    auto* e = static_cast<GetFileParameterExtensionStruct*>(in.PointerValue);
    const auto* f = File(e ? ParamAt(proto, e->ParameterNumber) : nullptr);
    // A null struct leaves f null, so the first test keeps e from being dereferenced.
    if (!f || e->ElementNumber >= f->GetExtensions().size()) return UInt(FF_FAIL);
    return Ptr(f->GetExtensions()[e->ElementNumber].c_str());
}

FFMixed Zero(const CFFGLPlugin*, FFMixed)
{
    return UInt(0);
}

FFMixed Fail(const CFFGLPlugin*, FFMixed)
{
    return UInt(FF_FAIL);
}

// One metadata code and the function that answers it; supporting another code takes a function of
// this signature and a row below.
struct ParamMetaRow
{
    FFUInt32 code;
    ParamMetaFn answer;
};

// Searched from the top, so the first row with a code wins. The separator count of 0 goes with a
// failing separator index: there is none to ask for.
const ParamMetaRow kParamMetaTable[] = {
    {FF_GET_PARAMETER_NAME, ParamName},
    {FF_GET_PARAMETER_TYPE, ParamType},
    {FF_GET_PARAMETER_DEFAULT, ParamDefault},
    {FF_GET_RANGE, ParamRange},
    {FF_GET_PRAMETER_VISIBILITY, ParamVisibility},
    {FF_GET_PARAMETER_USAGE, ParamUsage},
    {FF_GET_PARAMETER_GROUP, ParamGroup},
    {FF_GET_NUM_PARAMETER_ELEMENTS, ElementCount},
    {FF_GET_PARAMETER_ELEMENT_NAME, ElementName},
    {FF_GET_PARAMETER_ELEMENT_VALUE, ElementValue},
    {FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, ExtensionCount},
    {FF_GET_FILE_PARAMETER_EXTENSION, Extension},
    {FF_GET_NUM_ELEMENT_SEPARATORS, Zero},
    {FF_GET_SEPARATOR_ELEMENT_INDEX, Fail},
    {FF_GET_THUMBNAIL, Fail},
};

bool ParamMetaCall(FFUInt32 code, FFMixed input, FFMixed& result)
{
    // Fetched before the code is matched, so a first FF_INSTANTIATE_GL with no earlier metadata
    // call builds the prototype too.
    const CFFGLPlugin* proto = Prototype();
    for (const ParamMetaRow& row : kParamMetaTable)
        if (row.code == code)
        {
            result = row.answer(proto, input);
            return true;
        }
    return false;
}

// --- lifetime: instantiate and deinstantiate -----------------------------------

FFResult Deinstantiate(CFFGLPlugin* inst)
{
    // Removed first, so the handle is already dead if DeInitGL fails or throws.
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
    // Deleted whatever DeInitGL reported; the host gets the failure code but no longer has an
    // instance.
    delete inst;
    // No background work outlives the last instance: the host may unload the
    // module next (and must not find a thread of it running).
    if (LiveInstances().empty()) StopBackgroundWork();
    return r;
}

// The handle matters only for deinstantiation: inst is null for one not in the live set, and the
// call then fails without deleting anything.
bool LifetimeCall(FFUInt32 code, FFMixed input, CFFGLPlugin* inst, FFMixed& result)
{
    if (code == FF_INSTANTIATE_GL)
        result = Ptr(Instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue)));
    else if (code == FF_DEINSTANTIATE_GL)
        result = UInt(inst ? Deinstantiate(inst) : FF_FAIL);
    else
        return false;
    return true;
}

// --- calls on a live instance ---------------------------------------------------

FFResult Process(CFFGLPlugin& inst, ProcessOpenGLStruct* pgl)
{
    if (!pgl) return FF_FAIL;
    try
    {
        return inst.ProcessOpenGL(pgl);
    }
    catch (...)
    {
        // The instance stays live after an exception, so the host can call it again for the next
        // frame.
        return FF_FAIL;
    }
}

FFResult SetParameter(CFFGLPlugin& inst, const SetParameterStruct* sp)
{
    const ffglqs::Param* p = sp ? inst.GetParamInfo(sp->ParameterNumber) : nullptr;
    if (!p) return FF_FAIL;
    // The parameter's type decides which union member is valid: a text pointer, or the 32 bits of
    // a float.
    if (p->IsText())
        return inst.SetTextParameter(sp->ParameterNumber,
                                     static_cast<const char*>(sp->NewParameterValue.PointerValue));
    return inst.SetFloatParameter(sp->ParameterNumber, ToFloat(sp->NewParameterValue.UIntValue));
}

// Runs `apply` on the struct the host passed; fails on a null pointer.
template <typename T, typename Apply> FFResult WithStruct(FFMixed input, Apply&& apply)
{
    // T may be const, as for the time and beat structs, which the host lends for reading; the
    // parameter events struct is written to.
    auto* s = static_cast<T*>(input.PointerValue);
    if (!s) return FF_FAIL;
    apply(*s);
    return FF_SUCCESS;
}

FFMixed InstanceCall(CFFGLPlugin& inst, FFUInt32 code, FFMixed input)
{
    // Meaningful only for codes that pass an index; the cases that take a pointer do not use it.
    const FFUInt32 index = input.UIntValue;
    switch (code)
    {
    case FF_PROCESS_OPENGL:
        return UInt(Process(inst, static_cast<ProcessOpenGLStruct*>(input.PointerValue)));
    case FF_SET_PARAMETER:
        return UInt(SetParameter(inst, static_cast<const SetParameterStruct*>(input.PointerValue)));
    case FF_GET_PARAMETER:
        // The lookup guards GetParameter against an index that names no parameter.
        return inst.GetParamInfo(index) ? inst.GetParameter(index) : UInt(FF_FAIL);
    case FF_GET_PARAMETER_DISPLAY:
    {
        const char* s = inst.GetParameterDisplay(index);
        return s ? Ptr(s) : UInt(FF_FAIL);
    }
    case FF_GET_PARAMETER_DISPLAY_NAME:
    {
        auto* g = static_cast<GetStringStruct*>(input.PointerValue);
        // Asked of the instance, while FF_GET_PARAMETER_NAME is answered from the prototype, so a
        // display name can differ between instances.
        const ffglqs::Param* p = g ? inst.GetParamInfo(g->parameterNumber) : nullptr;
        return p ? UInt(WriteString(g->stringBuffer, p->GetDisplayName())) : UInt(FF_FAIL);
    }
    case FF_SET_TIME:
        // The time arrives as a pointer to a double, so a null is a failure and leaves the
        // instance's time as it was.
        return UInt(WithStruct<const double>(input, [&](double t) { inst.SetTime(t); }));
    case FF_SET_BEATINFO:
        return UInt(WithStruct<const SetBeatinfoStruct>(input, [&](const SetBeatinfoStruct& b)
                                                        { inst.SetBeatInfo(b.bpm, b.barPhase); }));
    case FF_SET_HOSTINFO:
        return UInt(WithStruct<const SetHostinfoStruct>(input, [&](const SetHostinfoStruct& h)
                                                        { inst.SetHostInfo(h.name, h.version); }));
    // Accepted without effect, so a host that sends these sees no error.
    case FF_SET_SAMPLERATE:
    case FF_CONNECT:
    case FF_DISCONNECT:
        return UInt(FF_SUCCESS);
    case FF_RESIZE:
        return UInt(inst.Resize(static_cast<const FFGLViewportStruct*>(input.PointerValue)));
    case FF_GET_INPUT_STATUS:
        // Tests the index, not whether anything is connected: with a maximum of one input, 0 is in
        // use and 1 fails.
        return index < inst.GetMaxInputs() ? UInt(FF_INPUT_IN_USE) : UInt(FF_FAIL);
    case FF_GET_PARAMETER_EVENTS:
        // Parameters never change on their own: no events.
        return UInt(WithStruct<GetParamEventsStruct>(input, [](GetParamEventsStruct& ev)
                                                     { ev.numEvents = 0; }));
    default:
        // Option elements carry fixed values (set element value), plug-in caps
        // cannot be switched on, retired and unknown codes.
        return UInt(FF_FAIL);
    }
}

FFMixed Dispatch(FFUInt32 code, FFMixed input, void* instanceHandle)
{
    // Left unset here: a family that returns true has written it, and one that returns false
    // leaves it for the next.
    FFMixed result;
    if (ModuleCall(code, input, result)) return result;
    if (ParamMetaCall(code, input, result)) return result;
    // Looked up after the metadata families, which have to work without an instance; from here an
    // unknown handle is null.
    CFFGLPlugin* inst = Live(instanceHandle);
    if (LifetimeCall(code, input, inst, result)) return result;
    return inst ? InstanceCall(*inst, code, input) : UInt(FF_FAIL);
}
} // namespace

FF_EXPORT FFMixed FF_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, void* instanceID)
{
    // Last barrier: a C++ exception must not cross the C interface into the host. The inner
    // handlers exist for their own clean-up and results.
    try
    {
        return Dispatch(functionCode, inputValue, instanceID);
    }
    catch (...)
    {
        return UInt(FF_FAIL);
    }
}

// Separate from plugMain, so it needs neither an instance nor a prototype.
FF_EXPORT void FF_CALL SetLogCallback(ffgl::HostLogFunction fn)
{
    ffgl::SetHostLogFunction(fn);
}
