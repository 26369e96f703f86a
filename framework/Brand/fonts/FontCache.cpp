#include "framework/Brand/fonts/FontCache.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/Brand/fontgate/FontValidate.h"
#include "platform/Platform.h"

namespace fxbrand
{
namespace
{
std::mutex gFontMutex;
// Lives until the module unloads; the glyph cache keys on these addresses.
std::map<std::string, std::unique_ptr<LoadedFont>>& Fonts()
{
    static std::map<std::string, std::unique_ptr<LoadedFont>> fonts;
    return fonts;
}

// The module's own eight fonts; every other font, from a file or from memory,
// passes the gate before stb_truetype reads it.
bool IsModuleFont(const uint8_t* data)
{
    static const std::vector<const uint8_t*> own = []
    {
        std::vector<const uint8_t*> v;
        for (const FontEntry& e : FixedFontEntries())
            if (e.embeddedData) v.push_back(e.embeddedData);
        return v;
    }();
    return std::find(own.begin(), own.end(), data) != own.end();
}

void Initialise(LoadedFont& font, const uint8_t* data, size_t size, int face)
{
    if (!data || size == 0) return;
    if (!IsModuleFont(data) && !ValidateFontFile(data, size, face)) return;
    if (face < 0 || size < 12) return;
    const int offset = stbtt_GetFontOffsetForIndex(data, face);
    if (offset < 0 || static_cast<uint64_t>(offset) >= size) return;
    font.valid = stbtt_InitFont(&font.info, data, offset) != 0;
}
} // namespace

std::string FontCacheKey(const FontEntry& entry)
{
    if (entry.embeddedData) return entry.displayName;
    return entry.filePath + "#" + std::to_string(entry.faceIndex);
}

const LoadedFont& LoadFont(const FontEntry& entry)
{
    std::lock_guard<std::mutex> lock(gFontMutex);
    std::unique_ptr<LoadedFont>& slot = Fonts()[FontCacheKey(entry)];
    if (slot) return *slot;
    slot = std::make_unique<LoadedFont>();
    if (entry.embeddedData)
        Initialise(*slot, entry.embeddedData, static_cast<size_t>(entry.embeddedSize),
                   entry.faceIndex);
    else if (!entry.filePath.empty())
    {
        if (!fxplat::ReadFileBounded(entry.filePath, kMaxLoadFontBytes, slot->bytes))
            slot->bytes.clear();
        Initialise(*slot, slot->bytes.data(), slot->bytes.size(), entry.faceIndex);
    }
    return *slot;
}

void ForgetFont(const FontEntry& entry)
{
    std::lock_guard<std::mutex> lock(gFontMutex);
    Fonts().erase(FontCacheKey(entry));
}
} // namespace fxbrand
