#pragma once
// Loading catalogue fonts for rendering, through one process-wide cache.
//
// A font is loaded once per process and key (the display name for embedded
// fonts, "<path>#<face>" for installed ones) and kept until the process ends,
// so references handed out stay valid. Fonts that fail to load are cached too:
// a bad file is read only once. Loading holds the cache's mutex throughout,
// file reading included.
#include <stb_truetype.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Brand/fonts/FontCatalogue.h"

namespace fxbrand
{
constexpr uint64_t kMaxLoadFontBytes = (64ull << 20) - 1;

struct LoadedFont
{
    std::vector<uint8_t> bytes; // the whole file for installed fonts; empty for embedded ones
    stbtt_fontinfo info{};
    bool valid = false;
};

std::string FontCacheKey(const FontEntry& entry);

// The loaded font for a TrueType entry (valid may be false). The pixel font
// entry yields an invalid font. Every font but the module's own eight (file
// fonts and fonts in memory alike) passes the gate of FontValidate.h first.
const LoadedFont& LoadFont(const FontEntry& entry);

// For tests and fuzzing only: drops the entry's loaded font, so the next
// LoadFont loads it afresh. References to the dropped font become invalid, and
// glyphs cached for it must be cleared too (ClearGlyphCache).
void ForgetFont(const FontEntry& entry);
} // namespace fxbrand
