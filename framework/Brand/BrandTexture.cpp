/*
 * Keeps one GL texture with a text line per row and redraws a row only when its font or text
 * changes. EnsureTexture must succeed before SetLine has any effect; SetLine compares the request
 * with the row's record, renders into a shared buffer and uploads just that strip. GL work goes
 * through a small interface, and MakeBrandRow converts a row and its width to texture coordinates.
 */
#include "framework/Brand/BrandTexture.h"

#include <GL/glew.h>

#include <algorithm>

#include "framework/Brand/UnpackScope.h"
#include "framework/Brand/fonts/FontCache.h"
#include "framework/Brand/text/TextRaster.h"

namespace fxbrand
{
namespace
{
class GLGpu final : public BrandTextureGpu
{
  public:
    unsigned Create(int width, int height) override
    {
        UnpackScope scope;
        // Zero coverage everywhere, so rows not yet written hold no stray pixels.
        const std::vector<uint8_t> zeros(static_cast<size_t>(width) * static_cast<size_t>(height));
        ffglex::Texture2DDesc desc;
        desc.width = width;
        desc.height = height;
        desc.internalFormat = GL_R8;
        desc.format = GL_RED;
        desc.pixels = zeros.data();
        desc.maxLevel = 0;
        return ffglex::CreateTexture2D(desc);
    }
    void UploadRows(unsigned texture, int y, int width, int height, const uint8_t* pixels) override
    {
        UnpackScope scope(texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, height, GL_RED, GL_UNSIGNED_BYTE, pixels);
    }
    void Delete(unsigned texture) override
    {
        GLuint tex = texture;
        glDeleteTextures(1, &tex);
    }
};
} // namespace

BrandTextureGpu& GLBrandTextureGpu()
{
    static GLGpu gpu;
    return gpu;
}

void BrandTexture::EnsureTexture(int wantWidth, int wantRowHeight, int wantRowCount)
{
    if (texture && wantWidth == width && wantRowHeight == rowHeight && wantRowCount == rowCount)
        return;
    // The old texture goes before the new size is checked, so a refused size or a failed creation
    // leaves no texture and zero sizes, and the next call tries again.
    Release();
    // Both factors are bounded before they are multiplied, as && stops at the first failure. 64 x
    // 16 gives a height of 1024, well within the limit.
    const bool sane = wantWidth >= 1 && wantWidth <= kMaxBrandTextureWidth && wantRowHeight >= 1 &&
                      wantRowHeight <= kMaxRowHeight && wantRowCount >= 1 &&
                      wantRowCount <= kMaxBrandRows &&
                      wantRowHeight * wantRowCount <= kMaxBrandTextureWidth;
    if (!sane) return;
    texture = gpu->Create(wantWidth, wantRowHeight * wantRowCount);
    if (!texture) return;
    width = wantWidth;
    rowHeight = wantRowHeight;
    rowCount = wantRowCount;
    // Fresh rows match nothing, so every line is rendered again into the new texture.
    rows.assign(static_cast<size_t>(wantRowCount), Row());
    rowBuffer.reserve(static_cast<size_t>(wantWidth) * static_cast<size_t>(wantRowHeight));
}

bool BrandTexture::Row::Shows(const FontEntry& font, std::string_view line) const
{
    // The cheap pointer and index tests come first, the string comparisons last.
    return written && fontData == font.embeddedData && fontFace == font.faceIndex && text == line &&
           fontName == font.displayName && fontPath == font.filePath;
}

void BrandTexture::Row::Set(const FontEntry& font, std::string_view line, float w)
{
    fontName = font.displayName;
    fontPath = font.filePath;
    fontFace = font.faceIndex;
    fontData = font.embeddedData;
    text.assign(line.data(), line.size());
    width = w;
    written = true;
}

float BrandTexture::SetLine(int row, const FontEntry& font, std::string_view text)
{
    if (row < 0 || row >= rowCount || !texture) return 0.0f;
    Row& state = rows[static_cast<size_t>(row)];
    if (state.Shows(font, text)) return state.width;

    // Reached only when a row must be redrawn; the font is held before rendering starts, and a
    // font that is not TrueType drops the previous hold.
    if (font.IsTrueType())
        heldFont = AcquireFont(font);
    else
        heldFont.reset();
    const int w = RenderRow(font, text, width, rowHeight, rowBuffer);
    // Row 3 at height 64 starts at texel row 192. The record is updated after the upload, so it
    // describes what was sent.
    gpu->UploadRows(texture, row * rowHeight, width, rowHeight, rowBuffer.data());
    state.Set(font, text, static_cast<float>(w));
    return state.width;
}

void BrandTexture::Release()
{
    if (texture) gpu->Delete(texture);
    texture = 0;
    // A zero rowCount makes SetLine and RowWidth return 0 until a texture exists again.
    width = rowHeight = rowCount = 0;
    rows.clear();
    heldFont.reset();
}

float BrandTexture::RowWidth(int row) const
{
    return row >= 0 && row < rowCount ? rows[static_cast<size_t>(row)].width : 0.0f;
}

size_t BrandTexture::HeldBytes() const
{
    size_t bytes = rowBuffer.capacity() + rows.capacity() * sizeof(Row);
    for (const Row& r : rows)
        bytes += r.fontName.capacity() + r.fontPath.capacity() + r.text.capacity();
    return bytes;
}

BrandRow MakeBrandRow(int row, float width, int textureWidth, int rowHeight, int rowCount)
{
    BrandRow r;
    // Sizes below 1 give all zeros instead of a division by zero.
    if (textureWidth < 1 || rowHeight < 1 || rowCount < 1) return r;
    const float texW = static_cast<float>(textureWidth);
    const float texH = static_cast<float>(rowHeight) * static_cast<float>(rowCount);
    // At least one texel wide, so x stays above zero for an empty line while w is 0. Row 1 with
    // width 512 in a 2048 texture of 16 rows of 64 gives x 0.25, y 0.0625, z 0.125 and w 8.
    r.x = width < 1.0f ? 1.0f / texW : width / texW;
    r.y = static_cast<float>(row) * rowHeight / texH;
    r.z = (static_cast<float>(row) * rowHeight + rowHeight) / texH;
    r.w = width > 0.0f ? width / static_cast<float>(rowHeight) : 0.0f;
    return r;
}
} // namespace fxbrand
