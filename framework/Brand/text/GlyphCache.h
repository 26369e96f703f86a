#pragma once
// Process-wide cache of rendered glyph bitmaps, keyed by font (LoadedFont::id,
// drawn from its bytes), scale, code point and one of 8 horizontal subpixel
// positions. Guarded by its own mutex, held for the whole of a
// lookup-render-insert.
//
// Bounded: the stored bytes (pixels + 104 per entry) never pass 48 MiB. An
// insertion that would pass the bound first evicts the least recently used
// glyphs, one at a time, until the new one fits, so a warm cache stays near
// its bound instead of swinging between empty and full, and the glyphs of the
// lines drawn last (the ones on screen) are the last to go. A hit moves the
// glyph to the front of the use order without allocating.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fxbrand
{
struct LoadedFont;

constexpr size_t kGlyphCacheLimitBytes = 48u << 20;
constexpr size_t kGlyphEntryOverhead = 104;
constexpr int kMaxGlyphSide = 4095;

// A glyph's coverage, placed relative to the pen on the baseline.
struct GlyphBitmap
{
    int x0 = 0; // left column offset
    int y0 = 0; // top row offset (negative above the baseline)
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The glyph of `codePoint` at `scale` with a horizontal shift of `shift` pixels
// (0 <= shift < 1, quantised to eighths), copied into `out` (whose storage is
// reused: no allocation once it has grown). Empty (all fields 0) for glyphs
// without outline or with a box side outside 1 .. 4095.
void RenderGlyph(const LoadedFont& font, float scale, uint32_t codePoint, float shift,
                 GlyphBitmap& out);
// The same, returned by value.
GlyphBitmap RenderGlyph(const LoadedFont& font, float scale, uint32_t codePoint, float shift);

struct GlyphCacheStats
{
    size_t entries = 0;
    size_t bytes = 0;
    uint64_t drawn = 0; // glyphs rendered since the process started (misses)
};
GlyphCacheStats GetGlyphCacheStats();
void ClearGlyphCache();
} // namespace fxbrand
