#pragma once
// A loaded FFGL module, spoken to only through its plugMain entry point, the
// way a live-video host does. Holds the plug-in information and the parameter
// table a host would show.
#include "ffgl/FFGLTypes.h"

#include <string>
#include <vector>

namespace fxhost
{
using PlugMainFn = FFMixed (*)(FFUInt32, FFMixed, void*);

struct ParamInfo
{
    unsigned index = 0;
    std::string name, displayName, group;
    FFUInt32 type = 0;
    float defaultValue = 0, min = 0, max = 1;
    std::string defaultText;
    std::vector<std::string> elements;
    std::vector<float> elementValues;
    std::vector<std::string> extensions;
    bool visible = true;
    bool IsText() const { return type == 100 || type == 14; }
};

struct PluginInfo
{
    std::string id, name;
    unsigned apiMajor = 0, apiMinor = 0, type = 0;
    unsigned versionMajor = 0, versionMinor = 0;
    std::string description, about;
    unsigned minInputs = 0, maxInputs = 0;
    PluginInfoStruct raw{};
};

class Module
{
  public:
    Module() = default;
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // dlopen + plugMain lookup + get info + initialise + the parameter table.
    bool Load(const std::string& path, std::string& error);
    void Unload(); // deinitialise + dlclose

    FFMixed Call(FFUInt32 code, FFMixed input, void* instance = nullptr) const;
    FFMixed CallU(FFUInt32 code, FFUInt32 v, void* instance = nullptr) const;
    FFMixed CallP(FFUInt32 code, const void* p, void* instance = nullptr) const;

    const PluginInfo& Info() const { return info; }
    const std::vector<ParamInfo>& Params() const { return params; }
    // Index of the parameter of that exact name, or -1.
    int Find(const std::string& name) const;
    bool HasSetLogCallback() const { return setLog != nullptr; }
    // Hands `fn` to the module's SetLogCallback (null: no log); false when the
    // module exports none.
    bool SetLogCallback(void (*fn)(const char*)) const;
    PlugMainFn Entry() const { return plugMain; }
    // Asks every live instance to finish its background loads (logo pictures,
    // fonts) now, with the GL context current, so the next frame shows them:
    // frames become reproducible. False when a load timed out or the module
    // has no such call.
    bool SettleLoads() const;
    // The module's memory census (FF_FX_MEMORY_CENSUS): the bytes its caches
    // and live instances hold. False (census empty) when the module has no
    // such call.
    bool MemoryCensus(FxMemoryCensus& census) const;

  private:
    void* handle = nullptr;
    PlugMainFn plugMain = nullptr;
    void* setLog = nullptr;
    PluginInfo info;
    std::vector<ParamInfo> params;
};

float BitsToFloat(FFUInt32 bits);
FFUInt32 FloatToBits(float f);
} // namespace fxhost
