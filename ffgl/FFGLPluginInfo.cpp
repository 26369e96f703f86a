/*
 * Fills the two identity structs from the constructor's arguments and remembers the object in a
 * file-level pointer, which Registered() returns. Null texts become empty ones before they are
 * copied or stored.
 */
#include "ffgl/FFGLPluginInfo.h"

#include <cstring>

namespace
{
// Constant-initialised, so it is already null before static objects in any source file are
// constructed.
const CFFGLPluginInfo* gRegistered = nullptr;
}

CFFGLPluginInfo::CFFGLPluginInfo(FactoryFunction f, const char* uniqueId, const char* name,
                                 unsigned apiMajor, unsigned apiMinor, unsigned pluginMajor,
                                 unsigned pluginMinor, FFUInt32 pluginType, const char* description,
                                 const char* about)
    : factory(f)
{
    info.APIMajorVersion = apiMajor;
    info.APIMinorVersion = apiMinor;
    // Fixed-size fields, no terminating NUL; shorter texts are zero padded.
    std::strncpy(info.PluginUniqueID, uniqueId ? uniqueId : "", sizeof info.PluginUniqueID);
    std::strncpy(info.PluginName, name ? name : "", sizeof info.PluginName);
    info.PluginType = pluginType;
    extended.PluginMajorVersion = pluginMajor;
    extended.PluginMinorVersion = pluginMinor;
    // Only the pointer is kept, so the text must outlive this object, as a string literal does.
    extended.Description = description ? description : "";
    extended.About = about ? about : "";
    extended.FreeFrameExtendedDataSize = 0;
    extended.FreeFrameExtendedDataBlock = nullptr;
    gRegistered = this;
}

const CFFGLPluginInfo* CFFGLPluginInfo::Registered()
{
    return gRegistered;
}
