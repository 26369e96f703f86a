#pragma once
// Plug-in identity and factory, registered once at module load by a static
// object in the module's own source (host/...).
#include "ffgl/FFGLTypes.h"

namespace ffgl
{
class CFFGLPlugin;
}

using FactoryFunction = FFResult (*)(ffgl::CFFGLPlugin** out);

// The factory of plug-in class T: one new T in *out. If T's constructor
// throws, `new` releases the storage before the exception leaves.
template <typename T> FFResult PluginFactory(ffgl::CFFGLPlugin** out)
{
    if (!out) return ffgl::FF_FAIL;
    *out = new T();
    return ffgl::FF_SUCCESS;
}

class CFFGLPluginInfo
{
  public:
    CFFGLPluginInfo(FactoryFunction factory, const char* uniqueId, const char* name,
                    unsigned apiMajor, unsigned apiMinor, unsigned pluginMajor,
                    unsigned pluginMinor, FFUInt32 pluginType, const char* description,
                    const char* about);

    const PluginInfoStruct* GetPluginInfo() const { return &info; }
    const PluginExtendedInfoStruct* GetPluginExtendedInfo() const { return &extended; }
    FactoryFunction GetFactory() const { return factory; }

    // The one registered plug-in of this module, or null.
    static const CFFGLPluginInfo* Registered();

  private:
    PluginInfoStruct info{};
    PluginExtendedInfoStruct extended{};
    FactoryFunction factory;
};
