// The brand texture's row bookkeeping, against a recording stand-in for GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "framework/Brand/BrandTexture.h"
#include "framework/Brand/text/TextRaster.h"

using namespace fxbrand;

namespace
{
// Plays the GL side in memory, with one byte per texel, counters for creates and uploads and a
// list of deleted names, so the tests can tell a skipped upload from a repeated one.
class RecordingGpu : public BrandTextureGpu
{
  public:
    unsigned Create(int width, int height) override
    {
        ++creates;
        // A new texture starts all zero, so a row drawn into the old one has to be uploaded again
        // to appear here.
        texels.assign(size_t(width) * height, 0);
        texWidth = width;
        return nextName++;
    }
    void UploadRows(unsigned texture, int y, int width, int height, const uint8_t* pixels) override
    {
        ++uploads;
        lastTexture = texture;
        // The pixels are copied as one run, which lands correctly only when width equals the
        // texture width. Row 3 of a texture 2048 wide with rows 64 high starts at byte 3 * 64 *
        // 2048 = 393216.
        std::copy(pixels, pixels + size_t(width) * height, texels.begin() + size_t(y) * texWidth);
    }
    void Delete(unsigned texture) override { deleted.push_back(texture); }

    int creates = 0, uploads = 0, texWidth = 0;
    unsigned nextName = 7, lastTexture = 0;
    std::vector<unsigned> deleted;
    std::vector<uint8_t> texels;
};

// The row height 64 and width 2048 are fixed here, so this fits only a texture made with those
// sizes.
bool RowIsBlank(const RecordingGpu& gpu, int row)
{
    const auto begin = gpu.texels.begin() + size_t(row) * 64 * 2048;
    return std::all_of(begin, begin + 64 * 2048, [](uint8_t v) { return v == 0; });
}
} // namespace

TEST(BrandTexture, SetsRowsOnlyWhenFontOrTextChanges)
{
    RecordingGpu gpu;
    BrandTexture tex(gpu);
    EXPECT_EQ(tex.SetLine(0, FixedFontEntries()[0], "AB"), 0.0f) << "no texture yet";
    tex.EnsureTexture(2048, 64, 16);
    // Asking again for the same sizes must keep the texture, since a second one would start
    // without the rows already drawn.
    tex.EnsureTexture(2048, 64, 16);
    EXPECT_EQ(gpu.creates, 1);
    ASSERT_EQ(tex.Texture(), 7u);

    const auto fonts = FixedFontEntries();
    // This font's line is 36 wide per character plus 6, so two characters give 2 * 36 + 6 = 78.
    EXPECT_EQ(tex.SetLine(3, fonts[0], "AB"), 78.0f);
    EXPECT_EQ(gpu.uploads, 1);
    EXPECT_EQ(gpu.texels[(3 * 64 + 18) * 2048 + 6], 255);
    EXPECT_EQ(tex.SetLine(3, fonts[0], "AB"), 78.0f);
    EXPECT_EQ(gpu.uploads, 1) << "unchanged line: no upload";

    // A new font re-renders the same text.
    const float w = tex.SetLine(3, fonts[2], "AB");
    EXPECT_GT(w, 10.0f);
    EXPECT_EQ(gpu.uploads, 2);
    // Font and text are compared apart: moving a unit separator from the
    // text into the font name is still a change.
    FontEntry shifted = fonts[0];
    // The literal is split because a hex escape takes in every hex digit that follows: written as
    // one piece, the A would become part of the escape.
    shifted.displayName += "\x1F"
                           "A";
    // Name, separator and text joined into one string would be equal for this call and the next,
    // so a single joined key would wrongly skip the second upload.
    EXPECT_EQ(tex.SetLine(5, fonts[0],
                          "A\x1F"
                          "B"),
              6.0f * 6 * 3 + 6);
    EXPECT_EQ(tex.SetLine(5, shifted, "B"), 6.0f * 6 * 1 + 6);
    EXPECT_EQ(gpu.uploads, 4);
    // So is another font of the same name.
    tex.SetLine(5, fonts[0], "B");
    FontEntry namesake = fonts[2];
    namesake.displayName = fonts[0].displayName;
    // One character of fonts[0] is 42 wide, so any other width shows that the font data was used
    // and not just its name.
    EXPECT_NE(tex.SetLine(5, namesake, "B"), 42.0f);
    EXPECT_EQ(gpu.uploads, 6);

    // Emptied text clears its row.
    EXPECT_FALSE(RowIsBlank(gpu, 3));
    // The seventh upload: the texture keeps its old pixels until zeros are written over them.
    EXPECT_EQ(tex.SetLine(3, fonts[2], ""), 0.0f);
    EXPECT_TRUE(RowIsBlank(gpu, 3));
    EXPECT_EQ(tex.RowWidth(3), 0.0f);

    // Valid rows are 0 to 15, so -1 and 16 sit just outside. They return 0 and upload nothing.
    for (int bad : {-1, 16, 1000})
        EXPECT_EQ(tex.SetLine(bad, fonts[0], "AB"), 0.0f) << bad;
    EXPECT_EQ(gpu.uploads, 7);
}

TEST(BrandTexture, ResizeAndReleaseForgetRows)
{
    RecordingGpu gpu;
    BrandTexture tex(gpu);
    const FontEntry pixel = FixedFontEntries()[0];
    tex.EnsureTexture(2048, 64, 16);
    tex.SetLine(0, pixel, "A");
    tex.EnsureTexture(1024, 64, 16); // size change: new texture, rows re-rendered
    EXPECT_EQ(gpu.creates, 2);
    EXPECT_EQ(gpu.deleted, std::vector<unsigned>{7});
    // Font and text are the same as before the resize, so this uploads only if the row records
    // were dropped with the old texture.
    tex.SetLine(0, pixel, "A");
    EXPECT_EQ(gpu.uploads, 2);

    tex.Release();
    // The second call finds no texture and must not delete name 8 again.
    tex.Release();
    EXPECT_EQ(gpu.deleted, (std::vector<unsigned>{7, 8}));
    EXPECT_EQ(tex.Texture(), 0u);
    EXPECT_EQ(tex.RowCount(), 0);
    tex.EnsureTexture(2048, 64, 16);
    tex.SetLine(0, pixel, "A");
    EXPECT_EQ(gpu.uploads, 3);

    // Unusable sizes leave it without a texture.
    for (auto size : {std::array<int, 3>{0, 64, 16},
                      {2048, 0, 16},
                      {2048, 64, 0},
                      {100000, 64, 16},
                      {2048, 4096, 16},
                      {2048, 64, -3}})
    {
        // The first pass starts with a live texture, so a refused size must also drop the one
        // already held.
        tex.EnsureTexture(size[0], size[1], size[2]);
        EXPECT_EQ(tex.Texture(), 0u);
        EXPECT_EQ(tex.SetLine(0, pixel, "A"), 0.0f);
    }
}

TEST(BrandTexture, RowTableValues)
{
    const struct
    {
        int row;
        float width;
        // In order: used width over 2048 but at least one texel, top edge, bottom edge, and width
        // over row height. Row 2 at width 78 gives 78/2048, 2/16, 3/16 and 78/64; at width 0.5
        // only x is raised to 1/2048, while w stays 0.5/64.
        BrandRow expected;
    } cases[] = {
        {0, 0.0f, {1.0f / 2048, 0.0f, 1.0f / 16, 0.0f}},
        {5, 0.0f, {1.0f / 2048, 5.0f / 16, 6.0f / 16, 0.0f}},
        {15, 2048.0f, {1.0f, 15.0f / 16, 1.0f, 32.0f}},
        {2, 78.0f, {78.0f / 2048, 2.0f / 16, 3.0f / 16, 78.0f / 64}},
        {1, 0.5f, {1.0f / 2048, 1.0f / 16, 2.0f / 16, 0.5f / 64}},
    };
    for (const auto& c : cases)
    {
        const BrandRow r = MakeBrandRow(c.row, c.width, 2048, 64, 16);
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.row;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.row;
        EXPECT_FLOAT_EQ(r.z, c.expected.z) << c.row;
        EXPECT_FLOAT_EQ(r.w, c.expected.w) << c.row;
    }
}
