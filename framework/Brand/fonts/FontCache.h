#pragma once
// Loading catalogue fonts for rendering, through one process-wide cache.
//
// A font is loaded once per key (the display name for embedded fonts,
// "<path>#<face>" for installed ones) and kept while it is in use or the cache
// has room. Fonts that fail to load are cached too, so a bad file is not read
// again while its entry stays.
//
// Bound: besides the fonts in use (held through AcquireFont, as each brand
// texture holds its current font), the cache keeps at most
// kFontCacheLimitEntries fonts and kFontCacheLimitBytes of font file bytes.
// Loading a new font past either limit evicts the least recently used fonts
// that nobody holds. Their glyphs stay in the glyph cache (which has its own
// bound): a font is known there by its bytes, so when it comes back it finds
// them.
//
// Threads: the cache may be used from any thread. A font file is read and
// checked outside the lock; when two threads load the same font at once, the
// first to finish is kept and the other's copy is dropped.
#include <stb_truetype.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Brand/fonts/FontCatalogue.h"
#include "platform/LargeBytes.h"

namespace fxbrand
{
constexpr uint64_t kMaxLoadFontBytes = (64ull << 20) - 1;
constexpr size_t kFontCacheLimitEntries = 24;
constexpr size_t kFontCacheLimitBytes = 64u << 20;

struct LoadedFont
{
    fxplat::LargeBytes bytes; // the whole file for installed fonts; empty for embedded ones
    stbtt_fontinfo info{};
    bool valid = false;
    uint64_t id = 0; // from the bytes, face and validity; the glyph cache keys on it
};

std::string FontCacheKey(const FontEntry& entry);

// The loaded font for a TrueType entry (valid may be false), held for as long
// as the pointer lives. The pixel font entry yields an invalid font. Every
// font but the module's own eight (file fonts and fonts in memory alike)
// passes the gate of FontValidate.h first. A miss reads the file on the
// calling thread: the brand layer has installed fonts loaded in the background
// (FontLoad.h) and renders only with fonts already here.
std::shared_ptr<const LoadedFont> AcquireFont(const FontEntry& entry);

// The cached font for the entry, held, without loading it: null on a miss.
std::shared_ptr<const LoadedFont> PeekFont(const FontEntry& entry);

// The same without holding it: the reference stays valid until the font is
// evicted, that is until other fonts are loaded past the cache's bound. For
// tests and tools that look at one font at a time.
const LoadedFont& LoadFont(const FontEntry& entry);

struct FontCacheStats
{
    size_t entries = 0;
    size_t bytes = 0; // font file bytes held
};
FontCacheStats GetFontCacheStats();

// For tests and fuzzing only: drops the entry's loaded font, so the next
// LoadFont loads it afresh. References to the dropped font become invalid.
void ForgetFont(const FontEntry& entry);
} // namespace fxbrand
