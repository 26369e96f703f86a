// Loading fonts through the process-wide cache, and the bounds gate in front
// of stb_truetype for font files.
#include "brand_font_fixtures.h"
#include "framework/Brand/fontgate/FontValidate.h"
#include "framework/Brand/fonts/FontCache.h"

using namespace fontfix;
using namespace fxbrand;

namespace
{
// Glyph 0 is the missing glyph with an advance of 500 units, glyph 1 is 'A' with 600. The last
// four numbers are the outline box: 'A' runs from (50, 0) to (550, 700).
Bytes SmallFont()
{
    return TrueTypeFont({{0, 500, 50, 0, 450, 700}, {'A', 600, 50, 0, 550, 700}});
}

// Path and face index decide which cached font an entry gets: face 3 of a path has the key path +
// "#3". The shared display name plays no part in that key.
FontEntry FileEntry(const std::string& path, int face = 0)
{
    FontEntry e;
    e.displayName = "File Font";
    e.filePath = path;
    e.faceIndex = face;
    return e;
}
} // namespace

TEST(FontLoad, EmbeddedFontsLoadAndPassTheGate)
{
    for (const FontEntry& e : FixedFontEntries())
    {
        const LoadedFont& f = LoadFont(e);
        // Pixel entries give stb no outlines to read, so an invalid result is the right one, and
        // the checks below, which need a usable f.info, are skipped.
        if (e.IsPixelFont())
        {
            EXPECT_FALSE(f.valid);
            continue;
        }
        EXPECT_TRUE(f.valid) << e.displayName;
        EXPECT_TRUE(f.bytes.empty()) << "embedded data is not copied";
        EXPECT_NE(stbtt_FindGlyphIndex(&f.info, 'H'), 0) << e.displayName;
        EXPECT_TRUE(ValidateFontFile(e.embeddedData, e.embeddedSize, 0)) << e.displayName;
        // Comparing addresses shows that the second call returned the stored object and not an
        // equal new one.
        EXPECT_EQ(&LoadFont(e), &f) << "cached";
    }
    // The fallback entry shares the catalogue entry's cache slot.
    EXPECT_EQ(&LoadFont(FallbackFontEntry()), &LoadFont(FixedFontEntries()[kFallbackFontIndex]));
}

TEST(FontLoad, FileFontsAndCollectionFaces)
{
    TempDir dir;
    const std::string single = dir.Write("a.ttf", SmallFont());
    EXPECT_TRUE(LoadFont(FileEntry(single)).valid);
    EXPECT_FALSE(LoadFont(FileEntry(single, 1)).valid) << "a single font has face 0 only";
    EXPECT_FALSE(LoadFont(FileEntry(single, -1)).valid);

    // The collection's second face is a real font; its first has no tables stb needs.
    std::vector<std::vector<TableData>> faces(2);
    faces[0] = {{"name", NameTable({Win(1, u"Nameonly")})}};
    const Bytes font = SmallFont();
    const Bytes ttc = [&]
    {
        // Re-home the small font's tables into face 1 of a collection.
        std::vector<TableData> tables;
        // Font files are big-endian: the table count is the 16-bit number at byte 4, and the
        // 16-byte table records start at byte 12.
        const uint16_t n = uint16_t(font[4] << 8 | font[5]);
        for (uint16_t i = 0; i < n; ++i)
        {
            // In a record the tag takes bytes 0 to 3, the offset 8 to 11 and the length 12 to 15.
            // The offset counts from the start of the file, so it holds in the single font but not
            // in the collection; that is why the table's bytes are copied out.
            const uint8_t* r = &font[12 + 16 * i];
            const uint32_t off = uint32_t(r[8]) << 24 | r[9] << 16 | r[10] << 8 | r[11];
            const uint32_t len = uint32_t(r[12]) << 24 | r[13] << 16 | r[14] << 8 | r[15];
            tables.push_back({std::string(reinterpret_cast<const char*>(r), 4),
                              Bytes(font.begin() + off, font.begin() + off + len)});
        }
        faces[1] = tables;
        return Collection(faces);
    }();
    const std::string coll = dir.Write("c.ttc", ttc);
    EXPECT_FALSE(LoadFont(FileEntry(coll, 0)).valid);
    EXPECT_TRUE(LoadFont(FileEntry(coll, 1)).valid);
    EXPECT_FALSE(LoadFont(FileEntry(coll, 2)).valid);
    EXPECT_FALSE(LoadFont(FileEntry(dir.Str("missing.ttf"))).valid);
}

TEST(FontLoad, InvalidLoadsAreCachedToo)
{
    TempDir dir;
    const std::string path = dir.Write("late.ttf", Bytes(300, 0x11));
    // This load has to come before the rewrite below. Loaded for the first time afterwards, the
    // file would be a good font and the test would show nothing about the cache.
    const LoadedFont& first = LoadFont(FileEntry(path));
    EXPECT_FALSE(first.valid);
    dir.Write("late.ttf", SmallFont()); // repaired later: the process keeps its answer
    const LoadedFont& second = LoadFont(FileEntry(path));
    EXPECT_EQ(&second, &first);
    EXPECT_FALSE(second.valid);
    EXPECT_EQ(FontCacheKey(FileEntry(path, 3)), path + "#3");
}

TEST(FontValidate, RejectsWhatWouldSendStbOutOfBounds)
{
    const Bytes good = SmallFont();
    ASSERT_TRUE(ValidateFontFile(good.data(), good.size(), 0));
    // The whole file passed just above, so a rejection here is due to the length alone. Steps of 3
    // bytes keep the run short and still cut inside headers, records and tables.
    for (size_t len = 0; len < good.size(); len += 3)
        EXPECT_FALSE(ValidateFontFile(good.data(), len, 0)) << len;

    // Finds a table through the font's own records, so the damage list keeps working if the
    // fixture lays tables out differently. A tag that is not found gives 0, the start of the file.
    auto tableOffset = [&](const char* tag)
    {
        for (size_t i = 0; i < 8; ++i)
            if (std::memcmp(&good[12 + 16 * i], tag, 4) == 0)
                return size_t(good[12 + 16 * i + 8]) << 24 | good[12 + 16 * i + 9] << 16 |
                       good[12 + 16 * i + 10] << 8 | good[12 + 16 * i + 11];
        return size_t(0);
    };
    const struct
    {
        const char* what;
        // One byte is enough because numbers are stored high byte first. 0x7F in the top byte of a
        // 32-bit offset gives at least 0x7F000000, far past the end; in maxp it declares at least
        // 0x7F00 = 32512 glyphs.
        size_t at;
        uint8_t value;
    } damage[] = {
        {"table record past the end", 12 + 16 * 1 + 8, 0x7F},      // glyf offset
        {"no vertical extent", tableOffset("hhea") + 4, 0xFF},     // ascent -> negative
        {"too many long metrics", tableOffset("hhea") + 34, 0x40}, // numberOfHMetrics
        {"glyph location outside glyf", tableOffset("loca") + 4, 0x7F},
        {"character map record past cmap", tableOffset("cmap") + 8, 0x7F},
        {"unknown location format", tableOffset("head") + 51, 7},
        {"too many glyphs for loca", tableOffset("maxp") + 4, 0x7F},
    };
    for (const auto& d : damage)
    {
        // Each case damages a fresh copy, so a rejection can't come from an earlier case.
        Bytes bad = good;
        bad[d.at] = d.value;
        EXPECT_FALSE(ValidateFontFile(bad.data(), bad.size(), 0)) << d.what;
    }
    // The size claims 100 bytes, so a length check alone would not stop a read through the null
    // pointer.
    EXPECT_FALSE(ValidateFontFile(nullptr, 100, 0));
}

TEST(FontValidate, AcceptsInstalledSystemFont)
{
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::ifstream in(path, std::ios::binary);
    // The font is not part of the test data, so a machine without it skips the test. Where it
    // exists, it shows that the gate does not turn away a real font.
    if (!in) GTEST_SKIP() << "no DejaVu Sans installed";
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(ValidateFontFile(data.data(), data.size(), 0));
    EXPECT_TRUE(LoadFont(FileEntry(path)).valid);
}
