#include "framework/Brand/fonts/FontCache.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/Brand/fontgate/FontValidate.h"
#include "framework/Brand/text/GlyphCache.h"
#include "platform/Platform.h"

namespace fxbrand
{
namespace
{
std::mutex gFontMutex;

struct Slot
{
    std::shared_ptr<LoadedFont> font;
    uint64_t lastUse = 0;
};

struct Fonts
{
    std::map<std::string, Slot> slots;
    size_t bytes = 0;
    uint64_t tick = 0;
    uint64_t nextId = 1;
};

// Guarded by gFontMutex; lives until the module unloads.
Fonts& TheFonts()
{
    static Fonts fonts;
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

namespace
{
std::shared_ptr<LoadedFont> Load(const FontEntry& entry)
{
    auto font = std::make_shared<LoadedFont>();
    if (entry.embeddedData)
        Initialise(*font, entry.embeddedData, static_cast<size_t>(entry.embeddedSize),
                   entry.faceIndex);
    else if (!entry.filePath.empty())
    {
        if (!fxplat::ReadFileBounded(entry.filePath, kMaxLoadFontBytes, font->bytes))
            font->bytes.clear();
        font->bytes.shrink_to_fit();
        Initialise(*font, font->bytes.data(), font->bytes.size(), entry.faceIndex);
        if (!font->valid) fxplat::LargeBytes().swap(font->bytes); // nothing reads them
    }
    return font;
}

// Evicts the least recently used fonts nobody holds, other than `keep`, until
// the cache is within its bound. Returns the ids of the evicted fonts.
std::vector<uint64_t> Evict(Fonts& fonts, const std::string& keep)
{
    std::vector<uint64_t> gone;
    while (fonts.slots.size() > kFontCacheLimitEntries || fonts.bytes > kFontCacheLimitBytes)
    {
        auto oldest = fonts.slots.end();
        for (auto it = fonts.slots.begin(); it != fonts.slots.end(); ++it)
            if (it->first != keep && it->second.font.use_count() == 1 &&
                (oldest == fonts.slots.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        if (oldest == fonts.slots.end()) break; // everything left is in use
        fonts.bytes -= oldest->second.font->bytes.size();
        gone.push_back(oldest->second.font->id);
        fonts.slots.erase(oldest);
    }
    return gone;
}
} // namespace

std::shared_ptr<const LoadedFont> AcquireFont(const FontEntry& entry)
{
    const std::string key = FontCacheKey(entry);
    {
        std::lock_guard<std::mutex> lock(gFontMutex);
        Fonts& fonts = TheFonts();
        auto it = fonts.slots.find(key);
        if (it != fonts.slots.end() && it->second.font)
        {
            it->second.lastUse = ++fonts.tick;
            return it->second.font;
        }
    }
    // Read and checked outside the lock, so that the render thread's lookups
    // never wait behind a file being read on the background worker.
    std::shared_ptr<LoadedFont> loaded = Load(entry);
    std::shared_ptr<const LoadedFont> result;
    std::vector<uint64_t> gone;
    {
        std::lock_guard<std::mutex> lock(gFontMutex);
        Fonts& fonts = TheFonts();
        Slot& slot = fonts.slots[key];
        slot.lastUse = ++fonts.tick;
        if (slot.font) return slot.font; // loaded meanwhile by another thread
        slot.font = std::move(loaded);
        slot.font->id = fonts.nextId++;
        fonts.bytes += slot.font->bytes.size();
        result = slot.font;
        gone = Evict(fonts, key);
    }
    for (uint64_t id : gone)
        ForgetGlyphs(id);
    return result;
}

std::shared_ptr<const LoadedFont> PeekFont(const FontEntry& entry)
{
    const std::string key = FontCacheKey(entry);
    std::lock_guard<std::mutex> lock(gFontMutex);
    Fonts& fonts = TheFonts();
    auto it = fonts.slots.find(key);
    if (it == fonts.slots.end() || !it->second.font) return nullptr;
    it->second.lastUse = ++fonts.tick;
    return it->second.font;
}

const LoadedFont& LoadFont(const FontEntry& entry)
{
    return *AcquireFont(entry);
}

FontCacheStats GetFontCacheStats()
{
    std::lock_guard<std::mutex> lock(gFontMutex);
    return {TheFonts().slots.size(), TheFonts().bytes};
}

void ForgetFont(const FontEntry& entry)
{
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(gFontMutex);
        Fonts& fonts = TheFonts();
        auto it = fonts.slots.find(FontCacheKey(entry));
        if (it == fonts.slots.end()) return;
        if (it->second.font)
        {
            id = it->second.font->id;
            fonts.bytes -= it->second.font->bytes.size();
        }
        fonts.slots.erase(it);
    }
    if (id) ForgetGlyphs(id);
}
} // namespace fxbrand
