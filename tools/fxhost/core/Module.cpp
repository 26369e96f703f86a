/*
 * Loads a plug-in library, finds its plugMain entry point and copies its description and parameter
 * table into this object. Load starts by unloading whatever was there, then resolves the symbols,
 * asks for the plug-in info, initialises and reads the parameters one by one. Call, CallU and
 * CallP go straight through plugMain without checking it, so they need a module that is loaded.
 * Unload deinitialises before it releases the library, and the destructor relies on it.
 */
#include "core/Module.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstring>

namespace fxhost
{
// Copies the bit pattern rather than converting the number: 0x3F800000 becomes 1.0. Float
// parameters cross the entry point in this form, inside an integer.
float BitsToFloat(FFUInt32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

FFUInt32 FloatToBits(float f)
{
    FFUInt32 b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

Module::~Module()
{
    Unload();
}

FFMixed Module::Call(FFUInt32 code, FFMixed input, void* instance) const
{
    return plugMain(code, input, instance);
}

FFMixed Module::CallU(FFUInt32 code, FFUInt32 v, void* instance) const
{
    FFMixed m;
    // The integer may fill only half of the pointer-sized union, so the whole of it is cleared
    // first.
    m.PointerValue = nullptr;
    m.UIntValue = v;
    return plugMain(code, m, instance);
}

FFMixed Module::CallP(FFUInt32 code, const void* p, void* instance) const
{
    FFMixed m;
    // The const is only for the caller's convenience: the module writes through this pointer for
    // requests such as the parameter group or the memory census.
    m.PointerValue = const_cast<void*>(p);
    return plugMain(code, m, instance);
}

int Module::Find(const std::string& name) const
{
    // With duplicate names the first parameter wins.
    for (const ParamInfo& p : params)
        if (p.name == name) return static_cast<int>(p.index);
    return -1;
}

bool Module::SetLogCallback(void (*fn)(const char*)) const
{
    if (!setLog) return false;
    reinterpret_cast<void (*)(void (*)(const char*))>(setLog)(fn);
    return true;
}

static std::string CStr(FFMixed m)
{
    // Copies the text, so the string does not depend on the module's memory; a null pointer reads
    // as empty.
    const char* s = static_cast<const char*>(m.PointerValue);
    return s ? std::string(s) : std::string();
}

bool Module::Load(const std::string& path, std::string& error)
{
    Unload();
#if defined(_WIN32)
    // UTF-16 never needs more units than UTF-8 has bytes, so this size plus one for the terminator
    // is enough. The returned count includes that terminator, hence units - 1 below.
    std::wstring wide(static_cast<size_t>(path.size()) + 1, L'\0');
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
    wide.resize(units > 0 ? static_cast<size_t>(units - 1) : 0);
    handle = LoadLibraryW(wide.c_str());
    if (!handle)
    {
        error = "cannot load module " + path + ": error " + std::to_string(GetLastError());
        return false;
    }
    plugMain = reinterpret_cast<PlugMainFn>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), "plugMain")));
    setLog =
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), "SetLogCallback"));
#else
    // RTLD_NOW makes unresolved symbols fail here instead of in a later call; RTLD_LOCAL keeps the
    // module's symbols from resolving those of libraries loaded after it.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* e = dlerror();
        error = "cannot load module " + path + ": " + (e ? e : "unknown error");
        return false;
    }
    plugMain = reinterpret_cast<PlugMainFn>(dlsym(handle, "plugMain"));
    setLog = dlsym(handle, "SetLogCallback");
#endif
    // Only plugMain is required; a module without SetLogCallback still loads.
    if (!plugMain)
    {
        error = path + " has no plugMain: not an FFGL module";
        Unload();
        return false;
    }
    using namespace ffgl;
    auto* pi = static_cast<const PluginInfoStruct*>(CallU(FF_GET_INFO, 0).PointerValue);
    if (!pi || CallU(FF_INITIALISE_V2, 0).UIntValue != FF_SUCCESS)
    {
        error = "module " + path + " failed to initialise";
        Unload();
        return false;
    }
    info.raw = *pi;
    // The ID is four characters with no terminator, and the name may fill all 16, so both are
    // copied by length.
    info.id.assign(pi->PluginUniqueID, 4);
    info.name.assign(pi->PluginName, strnlen(pi->PluginName, 16));
    info.apiMajor = pi->APIMajorVersion;
    info.apiMinor = pi->APIMinorVersion;
    info.type = pi->PluginType;
    if (auto* ex = static_cast<const PluginExtendedInfoStruct*>(
            CallU(FF_GET_EXTENDED_INFO, 0).PointerValue))
    {
        info.versionMajor = ex->PluginMajorVersion;
        info.versionMinor = ex->PluginMinorVersion;
        info.description = ex->Description ? ex->Description : "";
        info.about = ex->About ? ex->About : "";
    }
    info.minInputs = CallU(FF_GET_PLUGIN_CAPS, FF_CAP_MINIMUM_INPUT_FRAMES).UIntValue;
    info.maxInputs = CallU(FF_GET_PLUGIN_CAPS, FF_CAP_MAXIMUM_INPUT_FRAMES).UIntValue;

    params.clear();
    FFUInt32 n = CallU(FF_GET_NUM_PARAMETERS, 0).UIntValue;
    // A count this large is not believed, and the module is treated as having no parameters.
    if (n > 10000) n = 0;
    for (FFUInt32 i = 0; i < n; ++i)
    {
        ParamInfo p;
        p.index = i;
        p.name = CStr(CallU(FF_GET_PARAMETER_NAME, i));
        p.type = CallU(FF_GET_PARAMETER_TYPE, i).UIntValue;
        FFMixed def = CallU(FF_GET_PARAMETER_DEFAULT, i);
        // A text default arrives as a pointer, any other as float bits in the integer, so the type
        // has to be read before the default.
        if (p.IsText())
            p.defaultText = CStr(def);
        else
            p.defaultValue = BitsToFloat(def.UIntValue);
        GetRangeStruct r{i, {0, 0}};
        // When the module gives no range, the 0 to 1 preset in ParamInfo stays.
        if (CallP(FF_GET_RANGE, &r).UIntValue == FF_SUCCESS)
        {
            p.min = r.range.min;
            p.max = r.range.max;
        }
        p.visible = CallU(FF_GET_PRAMETER_VISIBILITY, i).UIntValue == FF_TRUE;
        char buf[256] = {};
        // The module is told of one byte less than the zeroed buffer holds, so the text stays
        // terminated even when it fills the space.
        GetStringStruct gs{i, {buf, sizeof buf - 1}};
        if (CallP(FF_GET_PARAMETER_GROUP, &gs).UIntValue == FF_SUCCESS) p.group = buf;
        FFUInt32 ne = CallU(FF_GET_NUM_PARAMETER_ELEMENTS, i).UIntValue;
        for (FFUInt32 e = 0; e < ne && e < 4096; ++e)
        {
            GetParameterElementNameStruct q{i, e};
            p.elements.push_back(CStr(CallP(FF_GET_PARAMETER_ELEMENT_NAME, &q)));
            p.elementValues.push_back(
                BitsToFloat(CallP(FF_GET_PARAMETER_ELEMENT_VALUE, &q).UIntValue));
        }
        FFUInt32 nx = CallU(FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, i).UIntValue;
        for (FFUInt32 e = 0; e < nx && e < 64; ++e)
        {
            GetFileParameterExtensionStruct q{i, e};
            p.extensions.push_back(CStr(CallP(FF_GET_FILE_PARAMETER_EXTENSION, &q)));
        }
        params.push_back(std::move(p));
    }
    return true;
}

void Module::Unload()
{
    if (handle)
    {
        // Has to come before the library is released, as plugMain lives in it. It is skipped when
        // Load found no entry point.
        if (plugMain) CallU(ffgl::FF_DEINITIALISE, 0);
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(handle));
#else
        dlclose(handle);
#endif
    }
    // Clearing the pointers makes a second Unload do nothing, which matters because Load and the
    // destructor both call it.
    handle = nullptr;
    plugMain = nullptr;
    setLog = nullptr;
    params.clear();
}
bool Module::SettleLoads() const
{
    return plugMain && CallU(ffgl::FF_FX_SETTLE_LOADS, 0).UIntValue == ffgl::FF_SUCCESS;
}

bool Module::MemoryCensus(FxMemoryCensus& census) const
{
    census.count = 0;
    const bool ok =
        plugMain && CallP(ffgl::FF_FX_MEMORY_CENSUS, &census).UIntValue == ffgl::FF_SUCCESS;
    // A count above kFxMemoryLines is dropped along with a failed call, so callers can loop up to
    // count. An accepted call with no lines also returns false.
    if (!ok || census.count > kFxMemoryLines) census.count = 0;
    return ok && census.count > 0;
}
} // namespace fxhost
