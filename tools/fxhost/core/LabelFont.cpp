/*
 * Measures, draws and shortens UTF-8 label text with stb_truetype, using font bytes linked into
 * the program. The public functions share one Face, parsed on first use, and the text runs through
 * Walk, which decodes code points and moves the pen. TextWidth gives Walk a callback that does
 * nothing and DrawText one that rasterises, so measured and drawn widths agree. If the font does
 * not parse, widths are 0 and DrawText draws nothing.
 */
#include "core/LabelFont.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#include "core/Stb.h"

namespace fxhost
{
extern const unsigned char kLabelFontBytes[];
extern const size_t kLabelFontBytes_size;

namespace
{
struct Face
{
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
    bool ok = false;
    Face()
    {
        ok = stbtt_InitFont(&info, kLabelFontBytes, 0) != 0;
        if (ok) stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    }
    float Scale(float pixelHeight) const
    {
        return ok ? stbtt_ScaleForPixelHeight(&info, pixelHeight) : 0.0f;
    }
};

const Face& TheFace()
{
    // Built on the first call and kept until the program ends; stb_truetype keeps pointing into
    // the font bytes, so those must stay in place as long as this does.
    static const Face face;
    return face;
}

// The next code point of UTF-8 text; a broken sequence gives U+FFFD.
uint32_t NextCodePoint(const std::string& s, size_t& i)
{
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0) return 0xFFFD;
    // Keeps the payload bits of the lead byte. For E2 82 AC, more is 2 and the mask 0x0F, so cp
    // goes 0x2, 0x82, 0x20AC.
    uint32_t cp = b & (0x3F >> more);
    for (; more > 0; --more)
    {
        // The byte that breaks the sequence is not consumed, so the next call starts on it. The
        // lead byte is already behind i, so Walk still moves forward.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// Walks the glyphs of `text`, calling fn(glyph, penX) for each; returns the
// final pen position.
template <typename Fn> float Walk(const Face& f, const std::string& text, float scale, Fn fn)
{
    float pen = 0;
    int previous = 0;
    for (size_t i = 0; i < text.size();)
    {
        const int glyph = stbtt_FindGlyphIndex(&f.info, static_cast<int>(NextCodePoint(text, i)));
        // Glyph 0 stands both for "no previous glyph" and for a missing character, so neither is
        // kerned against.
        if (previous) pen += scale * stbtt_GetGlyphKernAdvance(&f.info, previous, glyph);
        fn(glyph, pen);
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&f.info, glyph, &advance, &bearing);
        pen += scale * advance;
        previous = glyph;
    }
    return pen;
}
} // namespace

float TextWidth(const std::string& text, float pixelHeight)
{
    const Face& f = TheFace();
    if (!f.ok) return 0;
    return Walk(f, text, f.Scale(pixelHeight), [](int, float) {});
}

float DrawText(Canvas& canvas, float x, float top, float pixelHeight, const std::string& text,
               Rgb colour)
{
    const Face& f = TheFace();
    if (!f.ok) return x;
    const float scale = f.Scale(pixelHeight);
    const float baseline = top + std::round(f.ascent * scale);
    std::vector<unsigned char> bitmap;
    const float end =
        Walk(f, text, scale,
             [&](int glyph, float pen)
             {
                 // The fraction of the pen position goes into both the box and the bitmap call,
                 // which must agree. At gx 12.25 the glyph is rendered shifted by 0.25 and placed
                 // from column 12.
                 const float gx = x + pen, shift = gx - std::floor(gx);
                 int x0, y0, x1, y1;
                 stbtt_GetGlyphBitmapBoxSubpixel(&f.info, glyph, scale, scale, shift, 0, &x0, &y0,
                                                 &x1, &y1);
                 const int w = x1 - x0, h = y1 - y0;
                 // A space has an empty box: nothing to blend, but Walk still adds its advance.
                 if (w <= 0 || h <= 0) return;
                 bitmap.assign(static_cast<size_t>(w) * h, 0);
                 stbtt_MakeGlyphBitmapSubpixel(&f.info, bitmap.data(), w, h, w, scale, scale, shift,
                                               0, glyph);
                 const int ox = static_cast<int>(std::floor(gx)) + x0;
                 const int oy = static_cast<int>(baseline) + y0;
                 for (int yy = 0; yy < h; ++yy)
                     for (int xx = 0; xx < w; ++xx)
                         canvas.Blend(ox + xx, oy + yy, colour,
                                      bitmap[static_cast<size_t>(yy) * w + xx] / 255.0f);
             });
    return x + end;
}

std::string FitText(const std::string& text, float pixelHeight, float maxWidth)
{
    if (TextWidth(text, pixelHeight) <= maxWidth) return text;
    std::string cut = text;
    // Continuation bytes go first, then their lead byte, so a character is never split. The last
    // try is "..." alone; if even that is too wide the result is empty.
    while (!cut.empty())
    {
        // Drop one whole UTF-8 character from the end.
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80)
            cut.pop_back();
        if (!cut.empty()) cut.pop_back();
        if (TextWidth(cut + "...", pixelHeight) <= maxWidth) return cut + "...";
    }
    return "";
}
} // namespace fxhost
