/*
 * Turns a line of text into a buffer of texel rows. RenderRow clears the buffer, picks the
 * TrueType or pixel font renderer, shrinks a too wide result and copies it to the top left.
 * RenderTrueTypeLine works in passes: it assigns each character a font, sums the advances to size
 * the bitmap, then draws each glyph at the running pen position.
 */
#include "framework/Brand/text/TextRaster.h"

#include <algorithm>
#include <cstring>

#include "framework/Brand/fonts/FontCache.h"
#include "framework/Brand/text/GlyphCache.h"
#include "framework/Brand/text/PixelFont.h"
#include "framework/Brand/text/TextUtf8.h"

namespace fxbrand
{
namespace
{
constexpr float kFallbackSize = 0.92f;

// Borrows its font, which must outlive it; a null font marks a fallback that cannot be used.
struct Face
{
    const LoadedFont* font = nullptr;
    float scale = 0.0f;
};

// One character of the line: its face and glyph in that face.
struct Placed
{
    uint32_t codePoint;
    // Points at a Face local to RenderTrueTypeLine; comparing these pointers tells whether two
    // neighbours share a font.
    const Face* face;
    int glyph;
};

// Glyph index of a code point; 0 (the missing glyph) for an index the font
// does not have, which a damaged character map could name.
int FindGlyph(const LoadedFont& font, uint32_t codePoint)
{
    const int g = stbtt_FindGlyphIndex(&font.info, static_cast<int>(codePoint));
    return g > 0 && g < font.info.numGlyphs ? g : 0;
}

// Descent is normally negative, so the difference is the full height. stbtt_ScaleForPixelHeight
// divides by it, hence the check before scaling.
bool VerticalExtent(const LoadedFont& font, int& ascent, int& descent)
{
    int gap = 0;
    stbtt_GetFontVMetrics(&font.info, &ascent, &descent, &gap);
    return ascent - descent > 0;
}

// Clips the glyph to the bitmap; the source index still counts from the unclipped left and top.
// Taking the maximum keeps overlapping glyphs from overflowing a byte or erasing each other's ink.
void Blit(CoverageBitmap& bmp, const GlyphBitmap& g, int left, int top)
{
    const int xa = std::max(0, left), xb = std::min(bmp.width, left + g.width);
    const int ya = std::max(0, top), yb = std::min(bmp.height, top + g.height);
    for (int y = ya; y < yb; ++y)
    {
        uint8_t* dst = bmp.pixels.data() + static_cast<size_t>(y) * bmp.width;
        const uint8_t* src = g.pixels.data() + static_cast<size_t>(y - top) * g.width;
        for (int x = xa; x < xb; ++x)
            dst[x] = std::max(dst[x], src[x - left]);
    }
}
} // namespace

bool RenderTrueTypeLine(const FontEntry& entry, std::string_view text, int pixelHeight,
                        CoverageBitmap& out)
{
    if (pixelHeight < 1) return false;
    const float P = static_cast<float>(std::min(pixelHeight, kMaxRowHeight));
    // Both fonts are held for the whole line, so no eviction can take them.
    const std::shared_ptr<const LoadedFont> chosenFont = AcquireFont(entry);
    const LoadedFont& chosen = *chosenFont;
    int ascent = 0, descent = 0;
    if (!chosen.valid || !VerticalExtent(chosen, ascent, descent)) return false;
    Face main{&chosen, stbtt_ScaleForPixelHeight(&chosen.info, P)};

    Face fallback;
    const std::shared_ptr<const LoadedFont> fallbackFont = AcquireFont(FallbackFontEntry());
    const LoadedFont& fb = *fallbackFont;
    int fbAscent = 0, fbDescent = 0;
    if (fb.valid && VerticalExtent(fb, fbAscent, fbDescent))
        fallback = {&fb, stbtt_ScaleForPixelHeight(&fb.info, P * kFallbackSize)};

    const float s = main.scale;
    // Leaves 4 spare rows above and below. With ascent 800, descent -200 and P = 100, s is 0.1,
    // the baseline is row 84 and H is 108.
    const int baseline = static_cast<int>(static_cast<float>(ascent) * s) + 4;
    const int H = static_cast<int>(static_cast<float>(ascent - descent) * s) + 8;

    std::vector<Placed> chars;
    for (uint32_t cp : DecodeUtf8(text))
    {
        const int own = FindGlyph(chosen, cp);
        // ASCII stays in the chosen font even when its glyph is missing. Other characters move to
        // the fallback only if it has them; otherwise the chosen font's glyph 0 is drawn.
        if (cp >= 128 && own == 0 && fallback.font)
        {
            const int other = FindGlyph(*fallback.font, cp);
            if (other != 0)
            {
                chars.push_back({cp, &fallback, other});
                continue;
            }
        }
        chars.push_back({cp, &main, own});
    }

    // Advances, until the line is as wide as a bitmap may be; later characters
    // would fall outside it.
    std::vector<float> advance;
    advance.reserve(chars.size());
    float total = 0.0f;
    bool capped = false;
    for (size_t i = 0; i < chars.size() && !capped; ++i)
    {
        const Placed& c = chars[i];
        const stbtt_fontinfo* info = &c.face->font->info;
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(info, c.glyph, &adv, &lsb);
        float a = static_cast<float>(adv) * c.face->scale;
        // Kerning takes two glyph indices of one font, so a pair split between fonts gets none.
        if (i + 1 < chars.size() && chars[i + 1].face == c.face)
            a += static_cast<float>(stbtt_GetGlyphKernAdvance(info, c.glyph, chars[i + 1].glyph)) *
                 c.face->scale;
        advance.push_back(a);
        total += a;
        // Once capped, advance is shorter than chars, which is why the drawing loop runs to
        // advance.size().
        capped = 4.0f + total + 8.0f >= static_cast<float>(kMaxLineBitmapWidth);
    }
    // The last advance may overshoot the limit, and negative advances or kerning could take the
    // total below zero. Holding back 8 keeps W within kMaxLineBitmapWidth after the margin is
    // added.
    const float widthF =
        std::clamp(4.0f + total, 0.0f, static_cast<float>(kMaxLineBitmapWidth - 8));
    const int W = std::max(8, static_cast<int>(widthF) + 8);

    out.Reset(W, H);
    float pen = 4.0f;
    GlyphBitmap g; // one buffer for every character
    for (size_t i = 0; i < advance.size(); ++i)
    {
        const Placed& c = chars[i];
        const int penX = static_cast<int>(pen);
        // The whole part of the pen picks the column and the fraction goes into the glyph's
        // rendering: a pen at 12.25 draws from column 12 with shift 0.25.
        RenderGlyph(*c.face->font, c.face->scale, c.codePoint, pen - static_cast<float>(penX), g);
        // A space has no pixels but still moves the pen.
        if (!g.pixels.empty()) Blit(out, g, penX + g.x0, baseline + g.y0);
        pen += advance[i];
    }
    return true;
}

// Leaves room for the 8 padding rows: a row of 128 asks for 104, giving a bitmap about 112 tall. A
// row of 1 gives 0, which RenderTrueTypeLine refuses.
int TrueTypePixelHeight(int rowHeight)
{
    return static_cast<int>(rowHeight * 0.82);
}

int RenderRow(const FontEntry& font, std::string_view text, int width, int rowHeight,
              std::vector<uint8_t>& row)
{
    // Negative sizes become 0 first, as their cast to size_t would ask for a huge buffer. Every
    // return of 0 leaves the row blank.
    width = std::max(0, width);
    rowHeight = std::max(0, rowHeight);
    row.assign(static_cast<size_t>(width) * static_cast<size_t>(rowHeight), 0);
    if (text.empty() || width == 0 || rowHeight == 0) return 0;

    CoverageBitmap bmp;
    if (font.IsTrueType())
    {
        if (!RenderTrueTypeLine(font, text, TrueTypePixelHeight(rowHeight), bmp)) return 0;
    }
    else
        bmp = RenderPixelLine(text, rowHeight);
    if (bmp.width > width) bmp = ShrinkToWidth(bmp, width);

    // A bitmap taller than the row loses its bottom rows. Texels right of w stay 0, and the
    // returned w tells how many columns the line takes.
    const int w = std::min(bmp.width, width);
    const int h = std::min(bmp.height, rowHeight);
    for (int y = 0; y < h; ++y)
        std::memcpy(&row[static_cast<size_t>(y) * width],
                    &bmp.pixels[static_cast<size_t>(y) * bmp.width], static_cast<size_t>(w));
    return w;
}
} // namespace fxbrand
