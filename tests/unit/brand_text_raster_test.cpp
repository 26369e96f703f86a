// TrueType lines: placement on the baseline in every embedded font, the
// fallback font and kerning, shrinking of too wide lines, the glyph cache.
#include "brand_font_fixtures.h"

#include <cmath>

#include "framework/Brand/fonts/FontCache.h"
#include "framework/Brand/text/GlyphCache.h"
#include "framework/Brand/text/TextRaster.h"

using namespace fontfix;
using namespace fxbrand;

namespace
{
struct Ink
{
    int top = -1, bottom = -1, left = -1, right = -1;
    int full = 0; // texels at 255
};
Ink FindInk(const CoverageBitmap& b)
{
    Ink ink;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
        {
            const uint8_t v = b.At(x, y);
            if (v < 128) continue;
            if (ink.top < 0) ink.top = y;
            ink.bottom = y;
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.full += v == 255;
        }
    return ink;
}

// W = max(8, int(4 + sum of advances) + 8), summed as the renderer does.
int ExpectedWidth(const std::vector<float>& advances)
{
    float total = 0;
    for (float a : advances)
        total += a;
    return std::max(8, static_cast<int>(4.0f + total) + 8);
}

// Glyph 0 missing, 1 'A', 2 'V'; AV kerns by -150 units. Two more pairs would
// only matter to a renderer that kerned across fonts: A with the missing
// glyph, and A with the fallback font's glyph index of the test character.
FontEntry KernFont(const TempDir& dir, int fallbackGlyph)
{
    std::vector<Kern> kerns = {{1, 2, -150}, {1, 0, 400}};
    if (fallbackGlyph > 2) kerns.push_back({1, uint16_t(fallbackGlyph), 300});
    FontEntry e;
    e.displayName = "Kern Test";
    e.filePath = dir.Write("kern.ttf", TrueTypeFont({{0, 500, 50, 0, 450, 700},
                                                     {'A', 600, 50, 0, 550, 700},
                                                     {'V', 600, 50, 0, 550, 700}},
                                                    kerns));
    return e;
}
} // namespace

TEST(TextRaster, EveryEmbeddedFontSitsOnItsBaseline)
{
    const int P = TrueTypePixelHeight(64);
    ASSERT_EQ(P, 52);
    const auto fixed = FixedFontEntries();
    for (size_t i = 1; i < fixed.size(); ++i)
    {
        const FontEntry& e = fixed[i];
        const LoadedFont& f = LoadFont(e);
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
        const float s = stbtt_ScaleForPixelHeight(&f.info, float(P));
        const int baseline = int(float(ascent) * s) + 4;

        CoverageBitmap b;
        ASSERT_TRUE(RenderTrueTypeLine(e, "HH", P, b)) << e.displayName;
        EXPECT_EQ(b.height, int(float(ascent - descent) * s) + 8) << e.displayName;
        const Ink ink = FindInk(b);
        ASSERT_GT(ink.full, 50) << e.displayName;
        // H's outline box in font units, bottom and top, placed from the baseline.
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(stbtt_GetCodepointBox(&f.info, 'H', &x0, &y0, &x1, &y1));
        EXPECT_NEAR(ink.bottom, baseline - 1 - std::lround(y0 * s), 1) << e.displayName;
        EXPECT_NEAR(ink.top, baseline - std::lround(y1 * s), 1) << e.displayName;
        EXPECT_LE(ink.top, baseline - P / 3) << e.displayName;
        EXPECT_GE(ink.left, 3) << e.displayName;
        EXPECT_LT(ink.right, b.width - 4) << e.displayName;
    }
}

TEST(TextRaster, KerningOnlyBetweenCharactersOfOneFont)
{
    const LoadedFont& fb = LoadFont(FallbackFontEntry());
    const uint32_t wGrave = 0x1E80; // W with grave accent: in the fallback font only
    const int fbGlyph = stbtt_FindGlyphIndex(&fb.info, int(wGrave));
    ASSERT_NE(fbGlyph, 0);
    const int fbA = stbtt_FindGlyphIndex(&fb.info, 'A');

    TempDir dir;
    const FontEntry kern = KernFont(dir, fbGlyph);
    const float s = 52.0f / 1000.0f;
    const float sf = stbtt_ScaleForPixelHeight(&fb.info, 52 * 0.92f);
    int fbAdvance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&fb.info, fbGlyph, &fbAdvance, &lsb);

    CoverageBitmap b;
    ASSERT_TRUE(RenderTrueTypeLine(kern, "AV", 52, b));
    EXPECT_EQ(b.width, ExpectedWidth({600 * s + -150 * s, 600 * s})) << "kerned in one font";

    ASSERT_TRUE(RenderTrueTypeLine(kern, "A\xE1\xBA\x80", 52, b));
    EXPECT_EQ(b.width, ExpectedWidth({600 * s, fbAdvance * sf}));

    // Fallback character first: no kerning either, although the fallback font
    // itself kerns the pair.
    ASSERT_NE(stbtt_GetGlyphKernAdvance(&fb.info, fbGlyph, fbA), 0);
    ASSERT_TRUE(RenderTrueTypeLine(kern,
                                   "\xE1\xBA\x80"
                                   "A",
                                   52, b));
    EXPECT_EQ(b.width, ExpectedWidth({fbAdvance * sf, 600 * s}));

    // Below U+0080 the chosen font's missing glyph is drawn, not the fallback's.
    ASSERT_TRUE(RenderTrueTypeLine(kern, "A~", 52, b));
    EXPECT_EQ(b.width, ExpectedWidth({600 * s + 400 * s, 500 * s}));
}

TEST(TextRaster, ShrinksTooWideLinesToHalfHeightCentred)
{
    // 4096 x 60, a two-texel checkerboard on rows 10 to 49.
    CoverageBitmap wide;
    wide.Reset(4096, 60);
    for (int y = 10; y < 50; ++y)
        for (int x = 0; x < 4096; ++x)
            wide.pixels[y * 4096 + x] = ((x / 2 + y / 2) % 2) ? 255 : 0;
    wide.pixels[10 * 4096 + 0] = 7; // one texel of an inked 2 x 2 block

    const CoverageBitmap half = ShrinkToWidth(wide, 2048);
    ASSERT_EQ(half.width, 2048);
    ASSERT_EQ(half.height, 60);
    // The shrunk line is 30 rows tall starting at row 15; source rows 10..49
    // land on rows 20..39.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 2048; x += 97)
        {
            const int srcY = (y - 15) * 2;
            int expected = 0;
            if (y >= 15 && y < 45 && srcY >= 10 && srcY < 50)
                expected = ((x + srcY / 2) % 2) ? 255 : 0;
            if (x == 0 && y == 20) expected = (7 + 3 * 255) / 4;
            ASSERT_EQ(half.At(x, y), expected) << x << "," << y;
        }
    EXPECT_EQ(ShrinkToWidth(half, 4096).pixels, half.pixels) << "narrow bitmaps unchanged";

    // Through a row: a long line comes back exactly texture-wide.
    std::vector<uint8_t> row;
    const std::string text(400, 'W');
    const FontEntry anton = FixedFontEntries()[1];
    EXPECT_EQ(RenderRow(anton, text, 2048, 64, row), 2048);
    const auto inkRows = [&](int y)
    {
        return std::any_of(row.begin() + y * 2048, row.begin() + (y + 1) * 2048,
                           [](uint8_t v) { return v > 0; });
    };
    EXPECT_FALSE(inkRows(0));
    EXPECT_FALSE(inkRows(63));
    EXPECT_TRUE(inkRows(30));
}

TEST(TextRaster, RowsForEmptyBadAndPixelText)
{
    std::vector<uint8_t> row(10, 9);
    const FontEntry pixel = FixedFontEntries()[0];
    EXPECT_EQ(RenderRow(pixel, "", 2048, 64, row), 0);
    EXPECT_EQ(row.size(), 2048u * 64);
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](uint8_t v) { return v == 0; }));

    EXPECT_EQ(RenderRow(pixel, "AB", 2048, 64, row), 78);
    EXPECT_EQ(row[18 * 2048 + 6], 255); // A's second row starts at column 6

    FontEntry bad;
    bad.displayName = "Broken";
    bad.filePath = "/nonexistent/broken.ttf";
    CoverageBitmap b;
    EXPECT_FALSE(RenderTrueTypeLine(bad, "text", 52, b));
    EXPECT_EQ(RenderRow(bad, "text", 2048, 64, row), 0);
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](uint8_t v) { return v == 0; }));
    EXPECT_FALSE(RenderTrueTypeLine(FixedFontEntries()[1], "x", 0, b));
}

TEST(TextRaster, AnyBytesRenderWithinBounds)
{
    std::string junk;
    for (int i = 0; i < 100000; ++i)
        junk += char((i * 7919) & 0xFF);
    const FontEntry oswald = FixedFontEntries()[2];
    CoverageBitmap b;
    ASSERT_TRUE(RenderTrueTypeLine(oswald, junk, 52, b));
    EXPECT_LE(b.width, kMaxLineBitmapWidth);
    std::vector<uint8_t> row;
    EXPECT_EQ(RenderRow(oswald, junk, 2048, 64, row), 2048);
    EXPECT_EQ(RenderRow(FixedFontEntries()[0], junk, 2048, 64, row), 2048);
}

TEST(GlyphCache, SizesBitmapsFromTheOutlineNotADeclaredBox)
{
    // "B" is a compound glyph of "A" whose header declares a box 30 heights
    // wide: drawn into a box of that size, every character of it would cost
    // millions of empty pixels. It is drawn exactly like "A".
    const fontfix::Bytes bytes =
        fontfix::TrueTypeFont({{0, 500, 50, 0, 450, 700},
                               {'A', 600, 50, -100, 550, 700},
                               {'B', 600, -15000, -15000, 15000, 15000, 1}});
    FontEntry e;
    e.displayName = "memory: loose compound box";
    e.embeddedData = bytes.data();
    e.embeddedSize = bytes.size();
    const LoadedFont& f = LoadFont(e);
    ASSERT_TRUE(f.valid);
    const float s = stbtt_ScaleForPixelHeight(&f.info, 64);
    for (float shift : {0.0f, 0.375f})
    {
        const GlyphBitmap a = RenderGlyph(f, s, 'A', shift);
        const GlyphBitmap b = RenderGlyph(f, s, 'B', shift);
        EXPECT_EQ(b.x0, a.x0);
        EXPECT_EQ(b.y0, a.y0);
        EXPECT_EQ(b.width, a.width);
        EXPECT_EQ(b.height, a.height);
        EXPECT_EQ(b.pixels, a.pixels);
    }
    ForgetFont(e);
    ClearGlyphCache();
}

TEST(GlyphCache, ReturnsStoredGlyphs)
{
    ClearGlyphCache();
    const LoadedFont& f = LoadFont(FixedFontEntries()[4]);
    const float s = stbtt_ScaleForPixelHeight(&f.info, 52);
    const GlyphBitmap a = RenderGlyph(f, s, 'A', 0.0f);
    EXPECT_GT(a.width, 10);
    EXPECT_EQ(GetGlyphCacheStats().entries, 1u);
    EXPECT_EQ(GetGlyphCacheStats().bytes, a.pixels.size() + kGlyphEntryOverhead);
    EXPECT_EQ(RenderGlyph(f, s, 'A', 0.01f).pixels, a.pixels) << "same eighth";
    EXPECT_EQ(GetGlyphCacheStats().entries, 1u);
    RenderGlyph(f, s, 'A', 0.5f);
    RenderGlyph(f, s, 'A', 0.99f); // rounds to 8, clamped to the last step
    RenderGlyph(f, s, 'A', 0.875f);
    EXPECT_EQ(GetGlyphCacheStats().entries, 3u);
    EXPECT_EQ(RenderGlyph(f, s, ' ', 0.0f).width, 0) << "no outline";
    ClearGlyphCache();
}

// Fills the cache far past its bound with large glyphs ('A'..'Z', at one or
// at every eighth of a pixel), drawing one small glyph again after each insertion, as the glyphs
// of the lines on screen are drawn again while other texts come and go.
TEST(GlyphCache, EvictsTheLeastRecentlyUsedAndStaysNearItsBound)
{
    const LoadedFont& f = LoadFont(FixedFontEntries()[4]);
    const float small = stbtt_ScaleForPixelHeight(&f.info, 52);
    struct Case
    {
        int pixelHeight; // of the large glyphs: about ten fit, or about 100
        int shifts;
    };
    for (const Case c : {Case{2600, 1}, Case{1000, 8}})
    {
        SCOPED_TRACE(c.pixelHeight);
        ClearGlyphCache();
        const float big = stbtt_ScaleForPixelHeight(&f.info, float(c.pixelHeight));
        RenderGlyph(f, small, 'k', 0.0f);
        GlyphBitmap g;
        size_t largest = 0;
        bool full = false;
        for (uint32_t cp = 'A'; cp <= 'Z'; ++cp)
            for (int q = 0; q < c.shifts; ++q)
            {
                const GlyphCacheStats before = GetGlyphCacheStats();
                RenderGlyph(f, big, cp, q / 8.0f, g);
                ASSERT_LE(g.width, kMaxGlyphSide);
                const size_t stored = g.pixels.size() + kGlyphEntryOverhead;
                largest = std::max(largest, stored);
                GlyphCacheStats now = GetGlyphCacheStats();
                ASSERT_EQ(now.drawn, before.drawn + 1);
                ASSERT_LE(now.bytes, kGlyphCacheLimitBytes);
                full = full || now.bytes != before.bytes + stored;
                ASSERT_TRUE(!full || now.bytes + largest > kGlyphCacheLimitBytes) << "emptied";

                RenderGlyph(f, small, 'k', 0.0f);
                ASSERT_EQ(GetGlyphCacheStats().drawn, now.drawn) << "the glyph in use stays";
            }
        ASSERT_TRUE(full) << "the run passes the bound";

        // The last large glyph is kept; the first, unused since, is gone.
        const uint64_t drawn = GetGlyphCacheStats().drawn;
        RenderGlyph(f, big, 'Z', float(c.shifts - 1) / 8.0f, g);
        EXPECT_EQ(GetGlyphCacheStats().drawn, drawn);
        RenderGlyph(f, big, 'A', 0.0f, g);
        EXPECT_EQ(GetGlyphCacheStats().drawn, drawn + 1);
    }
    ClearGlyphCache();
}
