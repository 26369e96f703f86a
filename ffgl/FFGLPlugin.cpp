/*
 * Serves the host's parameter reads and writes for one instance by index. Each call looks the
 * parameter up with GetParamInfo, which yields null for a bad index, and then uses IsText to
 * choose between number and text access. Returned text pointers refer to storage of the instance,
 * so they hold only until that text or the display buffer next changes.
 */
#include "ffgl/FFGLPlugin.h"

#include "ffgl/MemoryCensus.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace ffgl
{
FFResult CFFGLPlugin::Resize(const FFGLViewportStruct* viewport)
{
    if (!viewport) return FF_FAIL;
    currentViewport = *viewport;
    return FF_SUCCESS;
}

void CFFGLPlugin::CountMemory(FxMemoryCensus& census) const
{
    uint64_t bytes = 0, texts = 0;
    for (const auto& p : params)
        if (p && p->IsText())
        {
            // Capacity, not length, because the string keeps its reserved space when the text gets
            // shorter.
            bytes += static_cast<const ffglqs::ParamText&>(*p).GetText().capacity();
            ++texts;
        }
    AddMemoryLine(census, "parameter texts", bytes, texts);
}

FFResult CFFGLPlugin::SetFloatParameter(FFUInt32 index, float value)
{
    ffglqs::Param* p = GetParamInfo(index);
    if (!p || p->IsText()) return FF_FAIL;
    return p->SetValue(value) ? FF_SUCCESS : FF_FAIL;
}

FFResult CFFGLPlugin::SetTextParameter(FFUInt32 index, const char* text)
{
    ffglqs::Param* p = GetParamInfo(index);
    if (!p || !p->IsText()) return FF_FAIL;
    static_cast<ffglqs::ParamText*>(p)->SetText(text);
    return FF_SUCCESS;
}

FFMixed CFFGLPlugin::GetParameter(FFUInt32 index) const
{
    FFMixed r;
    // Clears the whole pointer-sized union, since writing UIntValue below fills only four bytes of
    // it.
    r.PointerValue = nullptr;
    ffglqs::Param* p = GetParamInfo(index);
    if (!p)
    {
        // Read as a float, these bits are a NaN, so they differ from every ordinary value.
        r.UIntValue = FF_FAIL;
        return r;
    }
    if (p->IsText())
    {
        r.PointerValue = const_cast<char*>(static_cast<ffglqs::ParamText*>(p)->GetText().c_str());
        return r;
    }
    float v = p->GetValue();
    // Copies the bit pattern without converting: 1.0f goes out as 0x3F800000.
    std::memcpy(&r.UIntValue, &v, sizeof v);
    return r;
}

const char* CFFGLPlugin::GetParameterDisplay(FFUInt32 index)
{
    ffglqs::Param* p = GetParamInfo(index);
    if (!p) return nullptr;
    if (p->IsText()) return static_cast<ffglqs::ParamText*>(p)->GetText().c_str();
    if (p->GetType() == FF_TYPE_OPTION)
    {
        auto* o = static_cast<ffglqs::ParamOption*>(p);
        size_t i = static_cast<size_t>(o->GetIndex());
        // Labels are cut to 15 characters plus the terminator. With no labels, index 0 fails the
        // test and the text is empty.
        std::snprintf(displayBuffer, sizeof displayBuffer, "%s",
                      i < o->GetElementCount() ? o->GetElementName(i).c_str() : "");
    }
    else
        std::snprintf(displayBuffer, sizeof displayBuffer, "%.3f", p->GetValue());
    return displayBuffer;
}

void CFFGLPlugin::SetHostInfo(const char* name, const char* version)
{
    hostName = name ? name : "";
    hostVersion = version ? version : "";
}
} // namespace ffgl
