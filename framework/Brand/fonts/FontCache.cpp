#include "framework/Brand/fonts/FontCache.h"

#include <algorithm>
#include <cstring>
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

uint64_t Avalanche(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

// What the glyph cache keys a font on: a hash of its bytes, face and whether
// it loaded, never 0. The same file loaded again (after an eviction, or from
// another path) finds the glyphs it drew before; a changed file draws anew.
// Two fonts of equal hash would share glyph bitmaps, which are plain pixels:
// wrong letters at worst, never a bad read.
uint64_t Identity(const uint8_t* data, size_t size, int face, bool valid)
{
    uint64_t h = Avalanche(size ^ 0x9e3779b97f4a7c15ull);
    size_t i = 0;
    for (; i + 8 <= size; i += 8)
    {
        uint64_t w;
        std::memcpy(&w, data + i, 8);
        h = (h ^ Avalanche(w)) * 0x100000001b3ull;
    }
    uint64_t tail = 0;
    if (i < size) std::memcpy(&tail, data + i, size - i);
    h = (h ^ Avalanche(tail)) * 0x100000001b3ull;
    h = Avalanche(h ^ (uint64_t(uint32_t(face)) << 1) ^ (valid ? 1u : 0u));
    return h ? h : 1;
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
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (entry.embeddedData)
    {
        data = entry.embeddedData;
        size = static_cast<size_t>(entry.embeddedSize);
    }
    else if (!entry.filePath.empty())
    {
        if (!fxplat::ReadFileBounded(entry.filePath, kMaxLoadFontBytes, font->bytes))
            font->bytes.clear();
        font->bytes.shrink_to_fit();
        data = font->bytes.data();
        size = font->bytes.size();
    }
    Initialise(*font, data, size, entry.faceIndex);
    font->id = Identity(data, size, entry.faceIndex, font->valid);
    if (!font->valid) fxplat::LargeBytes().swap(font->bytes); // nothing reads them
    return font;
}

// Evicts the least recently used fonts nobody holds, other than `keep`, until
// the cache is within its bound. Their glyphs stay in the glyph cache, which
// has its own bound, for when the font comes back.
void Evict(Fonts& fonts, const std::string& keep)
{
    while (fonts.slots.size() > kFontCacheLimitEntries || fonts.bytes > kFontCacheLimitBytes)
    {
        auto oldest = fonts.slots.end();
        for (auto it = fonts.slots.begin(); it != fonts.slots.end(); ++it)
            if (it->first != keep && it->second.font.use_count() == 1 &&
                (oldest == fonts.slots.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        if (oldest == fonts.slots.end()) break; // everything left is in use
        fonts.bytes -= oldest->second.font->bytes.size();
        fonts.slots.erase(oldest);
    }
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
    std::lock_guard<std::mutex> lock(gFontMutex);
    Fonts& fonts = TheFonts();
    Slot& slot = fonts.slots[key];
    slot.lastUse = ++fonts.tick;
    if (slot.font) return slot.font; // loaded meanwhile by another thread
    slot.font = std::move(loaded);
    fonts.bytes += slot.font->bytes.size();
    std::shared_ptr<const LoadedFont> result = slot.font;
    Evict(fonts, key);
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
    std::lock_guard<std::mutex> lock(gFontMutex);
    Fonts& fonts = TheFonts();
    auto it = fonts.slots.find(FontCacheKey(entry));
    if (it == fonts.slots.end()) return;
    if (it->second.font) fonts.bytes -= it->second.font->bytes.size();
    fonts.slots.erase(it);
}
} // namespace fxbrand
