#pragma once
// The brand texture: one single-channel GL texture holding every text line of
// the branding overlay, one line per row, as 8-bit coverage. Row k covers
// texel rows k * rowHeight .. (k + 1) * rowHeight - 1; a line's bitmap starts
// at the row's top-left texel.
//
// Per instance, on the render thread with the GL context current:
//
//   tex.EnsureTexture(2048, 64, 16);                   // every frame
//   float w = tex.SetLine(k, font, line);              // re-renders row k only
//                                                      // when font or text changed
//   BrandRow r = MakeBrandRow(k, w, 2048, 64, 16);     // brandRow[k]
//   tex.Release();                                     // in ReleaseGL only
//
// The font catalogue (labels of the `Font` options) is FontCatalogue() in
// FontCatalogue.h. Every GL call restores the state it touches: the 2D binding
// of the active unit, the pixel-unpack buffer binding and the unpack alignment,
// row length and skips. The destructor does no GL work; Release() must run
// first while the context is current.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Brand/fonts/FontCatalogue.h"
#include "framework/Brand/text/CoverageBitmap.h"

namespace fxbrand
{
struct LoadedFont;

// The GL operations the brand texture needs, so that its row bookkeeping can
// be exercised without a context.
class BrandTextureGpu
{
  public:
    virtual ~BrandTextureGpu() = default;
    // A zero-filled R8 texture, linear filtering, clamp to edge; 0 on failure.
    virtual unsigned Create(int width, int height) = 0;
    // Replaces texel rows y .. y + height - 1 with `pixels` (width x height bytes).
    virtual void UploadRows(unsigned texture, int y, int width, int height,
                            const uint8_t* pixels) = 0;
    virtual void Delete(unsigned texture) = 0;
};

// The GL 4.1 implementation.
BrandTextureGpu& GLBrandTextureGpu();

// Sizes the brand texture accepts (width and total height up to 16384, rows up
// to kMaxRowHeight tall); others leave it without a texture.
constexpr int kMaxBrandTextureWidth = 16384;
constexpr int kMaxBrandRows = 256;

class BrandTexture
{
  public:
    explicit BrandTexture(BrandTextureGpu& gpu = GLBrandTextureGpu()) : gpu(&gpu) {}
    BrandTexture(const BrandTexture&) = delete;
    BrandTexture& operator=(const BrandTexture&) = delete;

    // Creates the texture when there is none or a size differs (dropping every
    // row's contents); does nothing otherwise.
    void EnsureTexture(int width, int rowHeight, int rowCount);

    // Makes row k show `text` in `font`; returns the used width in texels
    // (0 .. width). Unchanged font and text return the stored width without
    // any GL work. Row indices outside 0 .. rowCount - 1 return 0.
    float SetLine(int row, const FontEntry& font, std::string_view text);

    // Deletes the texture and forgets every row (idempotent).
    void Release();

    unsigned Texture() const { return texture; }
    int Width() const { return width; }
    int RowHeight() const { return rowHeight; }
    int RowCount() const { return rowCount; }
    float RowWidth(int row) const;
    // Bytes of memory held for the rows (their texts and the row buffer), for
    // memory censuses.
    size_t HeldBytes() const;

  private:
    // What a row last showed: the font (its name and where its data comes
    // from) and the text, compared field by field so that no text can pass for
    // another font's, and the width returned for it.
    struct Row
    {
        std::string fontName;
        std::string fontPath;
        int32_t fontFace = 0;
        const uint8_t* fontData = nullptr;
        std::string text;
        float width = 0.0f;
        bool written = false; // a fresh row matches nothing

        bool Shows(const FontEntry& font, std::string_view line) const;
        void Set(const FontEntry& font, std::string_view line, float w);
    };

    BrandTextureGpu* gpu;
    int width = 0;
    int rowHeight = 0;
    int rowCount = 0;
    unsigned texture = 0;
    std::vector<Row> rows;
    std::vector<uint8_t> rowBuffer;
    // The font the rows were last rendered in, held so that the font cache
    // keeps it while this texture shows it (released with the texture).
    std::shared_ptr<const LoadedFont> heldFont;
};

// One entry of the `brandRow` uniform: used u width, v of the row's top and
// bottom edges, width in line heights.
struct BrandRow
{
    float x = 0, y = 0, z = 0, w = 0;
};
BrandRow MakeBrandRow(int row, float width, int textureWidth, int rowHeight, int rowCount);
} // namespace fxbrand
