/*
 * Draws glyphs with stb_truetype and keeps the bitmaps in one map behind a mutex. RenderGlyph
 * rounds the shift to a step, looks up font address, scale, code point and step, and draws only on
 * a miss. The byte total drives eviction: once it is over the limit, the next miss empties the
 * whole map.
 */
#include "framework/Brand/GlyphCache.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "framework/Brand/FontCache.h"

namespace fxbrand
{
namespace
{
using GlyphKey = std::tuple<const LoadedFont*, float, uint32_t, int>;

struct Cache
{
    std::mutex mutex;
    std::map<GlyphKey, GlyphBitmap> glyphs;
    size_t bytes = 0;
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

int SubpixelStep(float shift)
{
    // Rounds to the nearest eighth of a pixel: 0.3 gives 2.9, so step 2, and 0.97 gives 8.26, held
    // to step 7.
    const float q = 8.0f * shift + 0.5f;
    if (!(q >= 0.0f)) return 0; // negative or NaN
    return std::min(7, static_cast<int>(q));
}
} // namespace

GlyphBitmap RenderGlyph(const LoadedFont& font, float scale, uint32_t codePoint, float shift)
{
    const int q = SubpixelStep(shift);
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    const GlyphKey key{&font, scale, codePoint, q};
    auto hit = cache.glyphs.find(key);
    // Callers get a copy, so a later clear does not touch their bitmap.
    if (hit != cache.glyphs.end()) return hit->second;

    if (cache.bytes > kGlyphCacheLimitBytes)
    {
        cache.glyphs.clear();
        cache.bytes = 0;
    }
    GlyphBitmap g;
    if (font.valid)
    {
        const float sub = static_cast<float>(q) / 8.0f;
        int glyph = stbtt_FindGlyphIndex(&font.info, static_cast<int>(codePoint));
        // Glyph 0 is the missing-glyph shape.
        if (glyph < 0 || glyph >= font.info.numGlyphs) glyph = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&font.info, glyph, scale, scale, sub, 0.0f, &x0, &y0, &x1,
                                        &y1);
        const int64_t w = int64_t(x1) - x0, h = int64_t(y1) - y0;
        // A blank such as a space, or an oversized box, skips the drawing and is cached without
        // pixels.
        if (w >= 1 && w <= kMaxGlyphSide && h >= 1 && h <= kMaxGlyphSide)
        {
            g.x0 = x0;
            g.y0 = y0;
            g.width = static_cast<int>(w);
            g.height = static_cast<int>(h);
            g.pixels.assign(static_cast<size_t>(w * h), 0);
            stbtt_MakeGlyphBitmapSubpixel(&font.info, g.pixels.data(), g.width, g.height, g.width,
                                          scale, scale, sub, 0.0f, glyph);
        }
    }
    cache.bytes += g.pixels.size() + kGlyphEntryOverhead;
    return cache.glyphs.emplace(key, std::move(g)).first->second;
}

GlyphCacheStats GetGlyphCacheStats()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return {cache.glyphs.size(), cache.bytes};
}

void ClearGlyphCache()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.glyphs.clear();
    cache.bytes = 0;
}
} // namespace fxbrand
