#pragma once
// Plug-in identity and factory, registered once at module load by a static
// object in the module's own source (host/...).
#include "ffgl/FFGLTypes.h"

namespace ffgl
{
class CFFGLPlugin;
}

using FactoryFunction = FFResult (*)(ffgl::CFFGLPlugin** out);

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
