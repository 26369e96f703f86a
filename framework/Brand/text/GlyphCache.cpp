#include "framework/Brand/text/GlyphCache.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "framework/Brand/fonts/FontCache.h"

namespace fxbrand
{
namespace
{
using GlyphKey = std::tuple<uint64_t, float, uint32_t, int>;

struct Entry;
using Slot = std::pair<const GlyphKey, Entry>;

// A cached glyph and its neighbours in the use order. Nodes of a std::map
// never move, so the order links them directly.
struct Entry
{
    GlyphBitmap glyph;
    Slot* newer = nullptr;
    Slot* older = nullptr;
};

size_t StoredBytes(const GlyphBitmap& g)
{
    return g.pixels.size() + kGlyphEntryOverhead;
}

struct Cache
{
    std::mutex mutex;
    std::map<GlyphKey, Entry> glyphs;
    Slot* newest = nullptr;
    Slot* oldest = nullptr;
    size_t bytes = 0;
    uint64_t drawn = 0;

    void Unlink(Slot& s)
    {
        Entry& e = s.second;
        (e.newer ? e.newer->second.older : newest) = e.older;
        (e.older ? e.older->second.newer : oldest) = e.newer;
        e.newer = e.older = nullptr;
    }
    void MakeNewest(Slot& s)
    {
        s.second.older = newest;
        s.second.newer = nullptr;
        (newest ? newest->second.newer : oldest) = &s;
        newest = &s;
    }
    void Touch(Slot& s)
    {
        if (newest == &s) return;
        Unlink(s);
        MakeNewest(s);
    }
    std::map<GlyphKey, Entry>::iterator Erase(std::map<GlyphKey, Entry>::iterator it)
    {
        Unlink(*it);
        bytes -= StoredBytes(it->second.glyph);
        return glyphs.erase(it);
    }
    // Evicts the least recently used glyphs until `incoming` more bytes fit
    // within the bound.
    void MakeRoom(size_t incoming)
    {
        while (oldest && bytes + incoming > kGlyphCacheLimitBytes)
        {
            auto it = glyphs.find(oldest->first);
            if (it == glyphs.end())
            {
                Clear(); // a key that cannot be found again (a NaN scale): start afresh
                return;
            }
            Erase(it);
        }
    }
    void Clear()
    {
        glyphs.clear();
        newest = oldest = nullptr;
        bytes = 0;
    }
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

int SubpixelStep(float shift)
{
    const float q = 8.0f * shift + 0.5f;
    if (!(q >= 0.0f)) return 0; // negative or NaN
    return std::min(7, static_cast<int>(q));
}

// The pixel box of an outline, rounded outwards the way stb_truetype rounds a
// glyph box; false for an outline without points.
bool OutlineBox(const stbtt_vertex* v, int n, float scale, float shift, int box[4])
{
    if (n <= 0) return false;
    float x0 = v[0].x, y0 = v[0].y, x1 = x0, y1 = y0;
    auto add = [&](float x, float y)
    {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    };
    for (int i = 0; i < n; ++i)
    {
        add(v[i].x, v[i].y);
        if (v[i].type == STBTT_vcurve || v[i].type == STBTT_vcubic) add(v[i].cx, v[i].cy);
        if (v[i].type == STBTT_vcubic) add(v[i].cx1, v[i].cy1);
    }
    box[0] = static_cast<int>(std::floor(x0 * scale + shift));
    box[1] = static_cast<int>(std::floor(-y1 * scale));
    box[2] = static_cast<int>(std::ceil(x1 * scale + shift));
    box[3] = static_cast<int>(std::ceil(-y0 * scale));
    return true;
}

// Draws `glyph` into `g`. The bitmap is the box the font declares for the
// glyph, shrunk to its outline: a compound glyph's declared box need not fit
// its outline, and a loose one would cost millions of empty pixels per
// character.
void Draw(const stbtt_fontinfo& info, int glyph, float scale, float shift, GlyphBitmap& g)
{
    stbtt_vertex* vertices = nullptr;
    const int n = stbtt_GetGlyphShape(&info, glyph, &vertices);
    int box[4] = {0, 0, 0, 0};
    if (OutlineBox(vertices, n, scale, shift, box))
    {
        int d[4] = {0, 0, 0, 0};
        stbtt_GetGlyphBitmapBoxSubpixel(&info, glyph, scale, scale, shift, 0.0f, &d[0], &d[1],
                                        &d[2], &d[3]);
        const int x0 = std::max(box[0], d[0]), y0 = std::max(box[1], d[1]);
        const int64_t w = int64_t(std::min(box[2], d[2])) - x0;
        const int64_t h = int64_t(std::min(box[3], d[3])) - y0;
        if (w >= 1 && w <= kMaxGlyphSide && h >= 1 && h <= kMaxGlyphSide)
        {
            g.x0 = x0;
            g.y0 = y0;
            g.width = static_cast<int>(w);
            g.height = static_cast<int>(h);
            g.pixels.assign(static_cast<size_t>(w * h), 0);
            stbtt__bitmap bitmap{g.width, g.height, g.width, g.pixels.data()};
            stbtt_Rasterize(&bitmap, 0.35f, vertices, n, scale, scale, shift, 0.0f, x0, y0, 1,
                            info.userdata);
        }
    }
    stbtt_FreeShape(&info, vertices);
}
} // namespace

void RenderGlyph(const LoadedFont& font, float scale, uint32_t codePoint, float shift,
                 GlyphBitmap& out)
{
    const int q = SubpixelStep(shift);
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    const GlyphKey key{font.id, scale, codePoint, q};
    auto hit = cache.glyphs.find(key);
    if (hit == cache.glyphs.end())
    {
        GlyphBitmap g;
        if (font.valid)
        {
            int glyph = stbtt_FindGlyphIndex(&font.info, static_cast<int>(codePoint));
            if (glyph < 0 || glyph >= font.info.numGlyphs) glyph = 0;
            Draw(font.info, glyph, scale, static_cast<float>(q) / 8.0f, g);
        }
        ++cache.drawn;
        cache.MakeRoom(StoredBytes(g));
        cache.bytes += StoredBytes(g);
        hit = cache.glyphs.emplace(key, Entry{std::move(g)}).first;
        cache.MakeNewest(*hit);
    }
    else
        cache.Touch(*hit);
    const GlyphBitmap& g = hit->second.glyph;
    out.x0 = g.x0;
    out.y0 = g.y0;
    out.width = g.width;
    out.height = g.height;
    out.pixels.assign(g.pixels.begin(), g.pixels.end());
}

GlyphBitmap RenderGlyph(const LoadedFont& font, float scale, uint32_t codePoint, float shift)
{
    GlyphBitmap g;
    RenderGlyph(font, scale, codePoint, shift, g);
    return g;
}

GlyphCacheStats GetGlyphCacheStats()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return {cache.glyphs.size(), cache.bytes, cache.drawn};
}

void ClearGlyphCache()
{
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.Clear();
}
} // namespace fxbrand
