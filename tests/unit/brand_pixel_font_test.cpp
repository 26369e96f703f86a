// UTF-8 decoding, the pixel font's character mapping and its line bitmaps.
#include <gtest/gtest.h>

#include "framework/Brand/text/PixelFont.h"
#include "framework/Brand/text/TextUtf8.h"
#include "framework/Brand/text/TranslitTable.h"

using namespace fxbrand;

TEST(Utf8, DecodesLeniently)
{
    const struct
    {
        const char* what;
        // A std::string, not a char pointer, so that the NUL case can give its length of 3 and
        // keep the bytes after the zero.
        std::string bytes;
        // A lead byte with too few bytes left is read in the longest form that still fits. E9 41
        // is read as two bytes: (0xE9 & 0x1F) << 6 is 0x240, plus 0x41 & 0x3F = 1, gives 0x241.
        // With nothing left, the byte stands for itself, so E9 becomes 0xE9.
        std::vector<uint32_t> expected;
    } cases[] = {
        {"empty", "", {}},
        {"ASCII", "Ab", {0x41, 0x62}},
        {"NUL is a character", std::string("a\0b", 3), {0x61, 0, 0x62}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
        {"lone Latin-1 byte at the end", "caf\xE9", {0x63, 0x61, 0x66, 0xE9}},
        {"stray continuation byte", "\x80x", {0x80, 0x78}},
        {"three-byte lead with one byte left", "\xE9\x41", {0x241}},
        {"four-byte lead with two bytes left", "\xF0\x9F\x98", {0x7D8}},
        {"four-byte lead with one byte left", "\xF0\x9F", {0x41F}},
        {"continuation bits taken as they come", "\xC3\x41", {0xC1}},
        {"highest lead bytes", "\xFF\xFF\xFF\xFF", {0x1FFFFF}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeUtf8(c.bytes), c.expected) << c.what;
}

TEST(PixelFont, MapsCodePointsToGlyphs)
{
    // The cases include both sides of the edges: 0x1EF9 is the last entry of the transliteration
    // table and 0x1EFA falls just past it. 0x131 and 0x152 lie within its range but have no entry,
    // so they show '?'. 0x1FFFFF is the highest value four bytes can decode to.
    const struct
    {
        uint32_t cp;
        char shownAs; // the ASCII glyph, or 0 for the degree glyph
    } cases[] = {
        {' ', ' '},      {'A', 'A'},    {'~', '~'},    {0x7F, '?'},   {0x0A, '?'},
        {0x00, '?'},     {0xB0, 0},     {0xBA, 0},     {0xB5, 'u'},   {0x3BC, 'u'},
        {0xB7, '.'},     {0x2022, '.'}, {0x2013, '-'}, {0x2014, '-'}, {0x2018, '\''},
        {0x2019, '\''},  {0x201C, '"'}, {0x201D, '"'}, {0xC9, 'E'},   {0xDF, 's'},
        {0x152, '?'},    {0xE9, 'e'},   {0xC6, 'A'},   {0xF8, 'o'},   {0x110, 'D'},
        {0x1EC7, 'e'},   {0x1EF9, 'y'}, {0x1EFA, '?'}, {0x131, '?'},  {0x1F600, '?'},
        {0x1FFFFF, '?'},
    };
    for (const auto& c : cases)
    {
        // Glyphs are numbered from the space, so 'A' (65) is glyph 33.
        const int expected = c.shownAs ? c.shownAs - 32 : kPixelDegreeGlyph;
        EXPECT_EQ(PixelGlyphIndex(c.cp), expected) << std::hex << c.cp;
    }
}

TEST(PixelFont, TranslitTableIsSortedAsciiLetters)
{
    for (int i = 0; i < kTranslitCount; ++i)
    {
        const char l = kTranslitTable[i].letter;
        EXPECT_TRUE((l >= 'A' && l <= 'Z') || (l >= 'a' && l <= 'z')) << i;
        if (i > 0)
        {
            // Strictly less, so a code point listed twice fails as well as one out of order.
            EXPECT_LT(kTranslitTable[i - 1].codePoint, kTranslitTable[i].codePoint) << i;
        }
    }
    EXPECT_EQ(kTranslitTable[0].codePoint, 0xC0);
    EXPECT_EQ(kTranslitTable[kTranslitCount - 1].codePoint, 0x1EF9);
}

TEST(PixelFont, LineOfTwoLettersAtRowHeight64)
{
    const CoverageBitmap b = RenderPixelLine("AB", 64);
    // Blocks are 6 texels at this height and a cell is 6 blocks wide: one block of margin plus two
    // cells is 6 + 2 * 36 = 78.
    ASSERT_EQ(b.width, 78);
    ASSERT_EQ(b.height, 60);
    // The starting values lie outside the bitmap, so a line without ink would fail the checks
    // below.
    int firstCol = b.width, firstRow = b.height, lastRow = -1;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
        {
            const uint8_t v = b.At(x, y);
            ASSERT_TRUE(v == 0 || v == 255);
            if (!v) continue;
            firstCol = std::min(firstCol, x);
            firstRow = std::min(firstRow, y);
            lastRow = std::max(lastRow, y);
        }
    EXPECT_EQ(firstCol, 6);
    EXPECT_EQ(firstRow, 12);
    // Glyphs are 7 blocks tall and start two blocks down: 12 + 7 * 6 - 1 = 53.
    EXPECT_EQ(lastRow, 53);
    // A's top row 0x0E: columns 1 to 3 as 6 x 6 blocks.
    EXPECT_EQ(b.At(11, 12), 0);
    EXPECT_EQ(b.At(12, 12), 255);
    EXPECT_EQ(b.At(29, 17), 255);
    EXPECT_EQ(b.At(30, 12), 0);
    // B starts one cell (36 texels) later with a full left column.
    EXPECT_EQ(b.At(42, 12), 255);
    // Texel 41 is the last of A's cell, in the empty column that separates the letters.
    EXPECT_EQ(b.At(41, 30), 0);
}

TEST(PixelFont, SmallRowsAndEdgeTexts)
{
    const CoverageBitmap small = RenderPixelLine("A", 12); // block size 1
    // One block of margin and one cell make 7 texels, which is raised to the minimum width of 8.
    // The empty line below, with 6 texels of margin, is raised in the same way.
    EXPECT_EQ(small.width, 8);
    EXPECT_EQ(small.height, 10);

    const CoverageBitmap empty = RenderPixelLine("", 64);
    EXPECT_EQ(empty.width, 8);
    EXPECT_EQ(empty.height, 60);
    EXPECT_EQ(std::count(empty.pixels.begin(), empty.pixels.end(), 0), 8 * 60);

    // A lone Latin-1 byte at the end shows as its letter.
    EXPECT_EQ(RenderPixelLine("x\xE9", 64).pixels, RenderPixelLine("xe", 64).pixels);
    // The two-byte forms of É and é go through the transliteration table and must give the same
    // pixels as plain letters.
    EXPECT_EQ(RenderPixelLine("\xC3\x89t\xC3\xA9", 64).pixels, RenderPixelLine("Ete", 64).pixels);

    // 100,000 characters: the bitmap stops at its widest, ink up to its end.
    const CoverageBitmap longLine = RenderPixelLine(std::string(100000, 'H'), 64);
    // Unclipped, the line would be 6 + 36 * 100000 = 3600006 texels wide.
    EXPECT_EQ(longLine.width, kMaxLineBitmapWidth);
    EXPECT_EQ(longLine.height, 60);
    // Cell 3640 starts at 131046 and the next would start at 131082, past the end. Row 30 is the
    // crossbar of the H, so there is ink across the letter's full width.
    EXPECT_EQ(longLine.At(6 + 36 * 3640, 30), 255);           // last cell that starts inside
    EXPECT_EQ(longLine.At(kMaxLineBitmapWidth - 1, 30), 255); // its clipped right column
}
