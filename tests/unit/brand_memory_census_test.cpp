// The memory census a host reads through FF_FX_MEMORY_CENSUS: lines add up by
// name within the fixed table, and the brand layer reports its caches' running
// totals with their bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ffgl/MemoryCensus.h"
#include "framework/Brand/BrandMemory.h"
#include "framework/Brand/fonts/FontCache.h"
#include "framework/Brand/text/GlyphCache.h"

using namespace fxbrand;

namespace
{
// Returns a pointer into c's own table, good only as long as c is, or null if no line has that
// name. Callers assert it is not null before reading it.
const FxMemoryLine* Find(const FxMemoryCensus& c, const char* name)
{
    for (FFUInt32 i = 0; i < c.count; ++i)
        if (std::strcmp(c.lines[i].name, name) == 0) return &c.lines[i];
    return nullptr;
}
} // namespace

TEST(MemoryCensus, LinesOfOneNameAddUpAndTheTableNeverOverflows)
{
    FxMemoryCensus c{};
    ffgl::AddMemoryLine(c, "brand rows", 100, 1);
    ffgl::AddMemoryLine(c, "brand rows", 50, 1);
    // The name is cut after 23 characters, which leaves the space after "the" at its end. The last
    // argument is the line's limit.
    ffgl::AddMemoryLine(c, "a name longer than the line keeps", 7, 1, 9);
    // With the two names above this makes 42 different ones, more than the table takes; the
    // surplus must leave the earlier lines intact.
    for (int i = 0; i < 40; ++i)
        ffgl::AddMemoryLine(c, ("extra " + std::to_string(i)).c_str(), 1, 1);
    ASSERT_EQ(c.count, kFxMemoryLines);
    const FxMemoryLine* rows = Find(c, "brand rows");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->bytes, 150u);
    EXPECT_EQ(rows->entries, 2u);
    EXPECT_STREQ(c.lines[1].name, "a name longer than the ");
    EXPECT_EQ(c.lines[1].limit, 9u);
}

TEST(MemoryCensus, BrandCachesReportTheirBytesAndBounds)
{
    // The cache is shared by the whole process. Without this, glyphs drawn by other tests would be
    // counted and the single entry expected below would be wrong.
    ClearGlyphCache();
    const LoadedFont& f = LoadFont(FixedFontEntries()[4]);
    RenderGlyph(f, stbtt_ScaleForPixelHeight(&f.info, 52), 'A', 0.0f);
    FxMemoryCensus c{};
    CountBrandMemory(c);
    const FxMemoryLine* glyphs = Find(c, "glyph cache");
    const FxMemoryLine* fonts = Find(c, "font cache");
    ASSERT_NE(glyphs, nullptr);
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(glyphs->bytes, GetGlyphCacheStats().bytes);
    EXPECT_EQ(glyphs->entries, 1u);
    EXPECT_EQ(glyphs->limit, kGlyphCacheLimitBytes);
    // The font cache is not emptied here, so its bytes depend on what was loaded before and are
    // compared with its own statistics, not with a fixed number.
    EXPECT_EQ(fonts->bytes, GetFontCacheStats().bytes);
    EXPECT_EQ(fonts->limit, kFontCacheLimitBytes);
    ClearGlyphCache();
}
