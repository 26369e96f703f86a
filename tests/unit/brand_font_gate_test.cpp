// The gate in front of stb_truetype. Every font in tests/fixtures/fonts/ makes
// stb_truetype crash or hang when handed to it directly (the file names say
// what it reads out of bounds); through the font cache each loads as an
// invalid font that draws nothing. The fonts of Debian's font packages, where
// installed, all pass the gate and render.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "brand_font_fixtures.h"
#include "framework/Brand/fontgate/FontValidate.h"
#include "framework/Brand/fonts/FontCache.h"
#include "framework/Brand/text/GlyphCache.h"
#include "framework/Brand/text/TextRaster.h"

using namespace fxbrand;
namespace fs = std::filesystem;

namespace
{
const std::string kFixtures = std::string(FX_TEST_FIXTURES) + "/fonts";

fontfix::Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return fontfix::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

FontEntry FileEntry(const std::string& path, int face = 0)
{
    FontEntry e;
    e.displayName = fs::path(path).filename().string();
    e.filePath = path;
    e.faceIndex = face;
    return e;
}

bool HasInk(const CoverageBitmap& bmp)
{
    for (uint8_t v : bmp.pixels)
        if (v) return true;
    return false;
}

// Up to `count` code points the face maps to glyphs with an outline.
std::string InkedText(const LoadedFont& font, int count)
{
    std::string text;
    for (uint32_t cp = 0x21; cp < 0x30000 && count > 0; ++cp)
    {
        const int g = stbtt_FindGlyphIndex(&font.info, static_cast<int>(cp));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (g <= 0 || g >= font.info.numGlyphs ||
            !stbtt_GetGlyphBox(&font.info, g, &x0, &y0, &x1, &y1) || x1 <= x0 || y1 <= y0)
            continue;
        // UTF-8
        if (cp < 0x80)
            text += char(cp);
        else if (cp < 0x800)
            text += {char(0xC0 | cp >> 6), char(0x80 | (cp & 0x3F))};
        else if (cp < 0x10000)
            text +=
                {char(0xE0 | cp >> 12), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
        else
            text += {char(0xF0 | cp >> 18), char(0x80 | ((cp >> 12) & 0x3F)),
                     char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
        --count;
    }
    return text;
}
} // namespace

TEST(FontGate, FontsThatBreakStbTruetypeLoadAsInvalid)
{
    // What stb_truetype does with each file, and the check that refuses it.
    const struct
    {
        const char* file;
        const char* refusal;
    } cases[] = {
        // heap overflow in stbtt__find_table: table records past the end
        {"directory-past-end.ttf", "directory: table records outside the file"},
        // heap overflow in stbtt_InitFont: tables past the end
        {"init-tables-past-end.ttf", "directory: table outside the file"},
        // heap overflow in stbtt_GetGlyphBox: glyph header past the end
        {"glyph-header-past-end.ttf", "directory: table outside the file"},
        // heap overflow in stbtt_GetGlyphHMetrics
        {"hmtx-past-end.otf", "directory: table outside the file"},
        // heap overflow in stbtt_FindGlyphIndex: format 4 segments past the end
        {"cmap-segments-past-end.ttf", "cmap format 4: segment arrays outside cmap"},
        // wild read in stbtt_FindGlyphIndex
        {"cmap-lookup-wild-read.otf", "directory: table outside the file"},
        // stack overflow in stbtt__GetGlyphShapeTT: a compound glyph made of itself
        {"glyf-compound-cycle.ttf", "glyf: compound glyph refers to itself"},
        // heap overflow in stbtt__GetGlyphShapeTT: a contour of one off-curve point last
        {"glyf-offcurve-last-point.ttf", "glyf: contour starts off curve at the end"},
        // wild read in stbtt__GetGlyphKernInfoAdvance: 65535 kerning pairs
        {"kern-pairs-past-end.ttf", "kern: pairs outside the table"},
        // wild read in stbtt__GetCoverageIndex (GPOS pair adjustment)
        {"gpos-coverage-past-end.ttf", "GPOS: coverage outside the table"},
        // heap overflow in stbtt__buf_peek8: a CFF DICT past the end
        {"cff-dict-past-end.otf", "directory: table outside the file"},
        // wild read in stbtt__buf_get8: CFF offsets into its 512 MiB window
        {"cff-read-outside-table.otf", "CFF: read outside the table"},
        // endless stbtt__run_charstring: subroutines calling 40 more, ten deep
        {"cff-subroutine-bomb.otf", "CFF: charstring runs too long"},
    };
    std::set<std::string> listed;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        listed.insert(c.file);
        const std::string path = kFixtures + "/" + c.file;
        const fontfix::Bytes bytes = ReadAll(path);
        ASSERT_FALSE(bytes.empty());
        const FontGateReport report = CheckFontFile(bytes.data(), bytes.size(), 0);
        EXPECT_FALSE(report.ok);
        EXPECT_STREQ(report.failure, c.refusal);

        const FontEntry entry = FileEntry(path);
        EXPECT_FALSE(LoadFont(entry).valid);
        CoverageBitmap bmp;
        EXPECT_FALSE(RenderTrueTypeLine(entry, "AVTo g\xC3\xA9", 52, bmp));
        std::vector<uint8_t> row;
        EXPECT_EQ(RenderRow(entry, "AVTo g\xC3\xA9", 2048, 64, row), 0);
        EXPECT_EQ(std::count(row.begin(), row.end(), 0), std::ptrdiff_t(row.size()));
    }
    // Every fixture has its row above.
    for (const auto& f : fs::directory_iterator(kFixtures))
    {
        if (f.path().extension() == ".md") continue;
        EXPECT_TRUE(listed.count(f.path().filename().string())) << f.path();
    }
}

TEST(FontGate, FontsInMemoryPassTheGateUnlessTheyAreTheModulesOwn)
{
    // A font from memory that is not one of the eight embedded ones is outside
    // input like a file: the damaged one loads as invalid, the sound one loads.
    const fontfix::Bytes cycle = ReadAll(kFixtures + "/glyf-compound-cycle.ttf");
    const fontfix::Bytes sound =
        fontfix::TrueTypeFont({{0, 500, 50, 0, 450, 700}, {'A', 600, 50, 0, 550, 700}});
    for (const auto* bytes : {&cycle, &sound})
    {
        FontEntry e;
        e.displayName = bytes == &cycle ? "memory: damaged" : "memory: sound";
        e.embeddedData = bytes->data();
        e.embeddedSize = bytes->size();
        EXPECT_EQ(LoadFont(e).valid, bytes == &sound) << e.displayName;
        ForgetFont(e);
    }
    ClearGlyphCache();
}

TEST(FontGate, MeasuresOutlinesAgainstItsLimits)
{
    const fontfix::Bytes font =
        fontfix::TrueTypeFont({{0, 500, 50, 0, 450, 700}, {'A', 600, 50, -100, 550, 700}});
    const FontGateReport r = CheckFontFile(font.data(), font.size(), 0);
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(r.glyphs, 2u);
    EXPECT_FALSE(r.cff);
    EXPECT_EQ(r.maxOutlineVertices, 4u + 2u); // 4 points + 2 per contour
    EXPECT_DOUBLE_EQ(r.maxCoordinateRatio, 700.0 / 1000.0);

    // A glyph drawn far outside the font's height would make the rasteriser
    // subdivide its curves without end; the limit is 16 heights.
    const fontfix::Bytes far =
        fontfix::TrueTypeFont({{0, 500, 50, 0, 450, 700}, {'A', 600, 50, 0, 550, 17000}});
    EXPECT_STREQ(CheckFontFile(far.data(), far.size(), 0).failure,
                 "outline coordinate too far out");
}

// Every face of every font in Debian's fonts-dejavu, fonts-liberation,
// fonts-noto-core and fonts-freefont-otf that is installed here loads and
// draws a line of its own characters.
TEST(FontGate, InstalledFontPackagesLoadAndRender)
{
    const char* const folders[] = {
        "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation",
        "/usr/share/fonts/truetype/noto", "/usr/share/fonts/opentype/freefont"};
    int files = 0, faces = 0;
    for (const char* folder : folders)
    {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) continue;
        for (const auto& f : fs::recursive_directory_iterator(folder, ec))
        {
            std::string ext = f.path().extension().string();
            for (char& ch : ext)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            if (!f.is_regular_file() || (ext != ".ttf" && ext != ".otf" && ext != ".ttc")) continue;
            ++files;
            const std::string path = f.path().string();
            const fontfix::Bytes bytes = ReadAll(path);
            int count = 1;
            if (bytes.size() >= 12 && std::memcmp(bytes.data(), "ttcf", 4) == 0)
                count =
                    std::min(8, int(bytes[8] << 24 | bytes[9] << 16 | bytes[10] << 8 | bytes[11]));
            for (int face = 0; face < count; ++face, ++faces)
            {
                SCOPED_TRACE(path + "#" + std::to_string(face));
                const FontGateReport r = CheckFontFile(bytes.data(), bytes.size(), face);
                EXPECT_TRUE(r.ok) << r.failure;
                const FontEntry entry = FileEntry(path, face);
                const LoadedFont& font = LoadFont(entry);
                ASSERT_TRUE(font.valid);
                const std::string text = InkedText(font, 8);
                ASSERT_FALSE(text.empty());
                CoverageBitmap bmp;
                EXPECT_TRUE(RenderTrueTypeLine(entry, text, 52, bmp));
                EXPECT_TRUE(HasInk(bmp));
                ForgetFont(entry);
                ClearGlyphCache();
            }
        }
    }
    if (files == 0) GTEST_SKIP() << "none of the font packages is installed";
    std::printf("[ font gate ] %d font files, %d faces loaded and rendered\n", files, faces);
}
