/*
 * Hands out one parsed stb_truetype font per cache key and keeps it in a map until the module
 * unloads. LoadFont looks the key up under the mutex and, on a miss, reads the file or takes the
 * embedded bytes and lets Initialise fill the new slot. A failed load keeps its slot too, so it is
 * not tried again.
 */
#include "framework/Brand/FontCache.h"

#include <map>
#include <memory>
#include <mutex>

#include "framework/Brand/FontValidate.h"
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

void Initialise(LoadedFont& font, const uint8_t* data, size_t size, int face, bool trusted)
{
    if (!data || size == 0) return;
    // Files from disk pass the bounds gate first; the embedded fonts are ours.
    if (!trusted && !ValidateFontFile(data, size, face)) return;
    // The offset lookup reads up to byte 12 when the data is a collection.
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
                   entry.faceIndex, true);
    else if (!entry.filePath.empty())
    {
        if (!fxplat::ReadFileBounded(entry.filePath, kMaxLoadFontBytes, slot->bytes))
            slot->bytes.clear();
        // The parsed font points into these bytes, so they must stay unchanged while the slot
        // lives.
        Initialise(*slot, slot->bytes.data(), slot->bytes.size(), entry.faceIndex, false);
    }
    return *slot;
}
} // namespace fxbrand
