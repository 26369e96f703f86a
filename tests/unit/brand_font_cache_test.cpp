// The font cache's bound: fonts nobody holds are evicted, least recently used
// first, once the cache holds more than its entries or file bytes; fonts in
// use stay, and a font that comes back finds the glyphs it drew before.
#include "brand_font_fixtures.h"
#include "framework/Brand/fonts/FontCache.h"
#include "framework/Brand/text/GlyphCache.h"

using namespace fontfix;
using namespace fxbrand;

namespace
{
// A valid font file of about `padding` bytes (the padding trails the tables).
Bytes PaddedFont(size_t padding)
{
    Bytes b = TrueTypeFont({{0, 500, 50, 0, 450, 700}, {'A', 600, 50, 0, 550, 700}});
    b.resize(b.size() + padding, 0);
    return b;
}

FontEntry FileEntry(const std::string& path)
{
    FontEntry e;
    e.displayName = "Cache Test";
    e.filePath = path;
    return e;
}

// Drops every font the test loaded, so later tests start from the usual cache.
struct Forget
{
    std::vector<FontEntry> entries;
    ~Forget()
    {
        for (const FontEntry& e : entries)
            ForgetFont(e);
    }
};
} // namespace

TEST(FontCacheBound, EntriesAndBytesStayBoundedAfterManyFontChanges)
{
    TempDir dir;
    Forget forget;
    const size_t padding = 6u << 20; // 24 such fonts are more than twice the byte bound
    const Bytes font = PaddedFont(padding);
    for (int i = 0; i < 3 * int(kFontCacheLimitEntries); ++i)
    {
        const std::string path = dir.Write("f" + std::to_string(i % 24) + ".ttf", font);
        forget.entries.push_back(FileEntry(path));
        ASSERT_TRUE(AcquireFont(forget.entries.back())->valid) << i;
        const FontCacheStats stats = GetFontCacheStats();
        EXPECT_LE(stats.entries, kFontCacheLimitEntries) << "after change " << i;
        EXPECT_LE(stats.bytes, kFontCacheLimitBytes) << "after change " << i;
    }
}

TEST(FontCacheBound, FontsInUseAreKeptAndInvalidFontsKeepNoBytes)
{
    TempDir dir;
    Forget forget;
    const Bytes font = PaddedFont(1u << 20);
    const std::string held = dir.Write("held.ttf", font);
    forget.entries.push_back(FileEntry(held));
    const std::shared_ptr<const LoadedFont> pinned = AcquireFont(forget.entries.back());
    ASSERT_TRUE(pinned->valid);

    for (int i = 0; i < 2 * int(kFontCacheLimitEntries) + 100; ++i)
    {
        forget.entries.push_back(FileEntry(dir.Write("o" + std::to_string(i) + ".ttf", font)));
        AcquireFont(forget.entries.back());
    }
    EXPECT_EQ(AcquireFont(FileEntry(held)).get(), pinned.get()) << "a held font is never evicted";
    EXPECT_EQ(pinned->bytes.size(), font.size());

    // A file that is not a font is cached as invalid, without its bytes.
    forget.entries.push_back(FileEntry(dir.Write("junk.ttf", Bytes(3u << 20, 0x41))));
    const std::shared_ptr<const LoadedFont> junk = AcquireFont(forget.entries.back());
    EXPECT_FALSE(junk->valid);
    EXPECT_TRUE(junk->bytes.empty());
}

TEST(FontCacheBound, AFontThatComesBackFindsItsGlyphs)
{
    TempDir dir;
    Forget forget;
    ClearGlyphCache();
    const std::string path = dir.Write("first.ttf", PaddedFont(0));
    forget.entries.push_back(FileEntry(path));
    auto draw = [](const FontEntry& e)
    {
        const std::shared_ptr<const LoadedFont> f = AcquireFont(e);
        EXPECT_TRUE(f->valid);
        return RenderGlyph(*f, stbtt_ScaleForPixelHeight(&f->info, 52), 'A', 0.0f);
    };
    const GlyphBitmap first = draw(forget.entries.back());
    const uint64_t drawn = GetGlyphCacheStats().drawn;

    // Evicted by fonts of other bytes, then loaded again: nothing is drawn anew.
    for (int i = 0; i < int(kFontCacheLimitEntries) + 2; ++i)
    {
        forget.entries.push_back(
            FileEntry(dir.Write("n" + std::to_string(i) + ".ttf", PaddedFont(size_t(i) + 1))));
        AcquireFont(forget.entries.back());
    }
    ASSERT_EQ(PeekFont(FileEntry(path)), nullptr) << "the first font was evicted";
    const GlyphBitmap again = draw(FileEntry(path));
    EXPECT_EQ(GetGlyphCacheStats().drawn, drawn);
    EXPECT_EQ(again.pixels, first.pixels);

    // Other bytes under the same path are another font, drawn afresh.
    ForgetFont(FileEntry(path));
    dir.Write("first.ttf", TrueTypeFont({{0, 500, 50, 0, 450, 700}, {'A', 600, 100, 0, 300, 400}}));
    const GlyphBitmap changed = draw(FileEntry(path));
    EXPECT_EQ(GetGlyphCacheStats().drawn, drawn + 1);
    EXPECT_NE(changed.width, first.width);
    EXPECT_LE(GetGlyphCacheStats().bytes, kGlyphCacheLimitBytes);
}
