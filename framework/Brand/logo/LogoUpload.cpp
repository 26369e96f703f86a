/*
 * Fills a logo texture over several calls. MakeLogoMips halves the picture down to 1 x 1, and Step
 * sends those levels to GL. Step keeps its place in level and nextRow, so it needs the same pixels
 * and mips on each call until it returns true; Take then hands the name over. Bad pixels or a
 * refused name set failed, which blocks Step until Release clears it.
 */
#include "framework/Brand/logo/LogoUpload.h"

#include "framework/Brand/UnpackScope.h"
#include "framework/Brand/logo/LogoRegistry.h"

#include <GL/glew.h>

#include <algorithm>

namespace fxbrand
{
namespace
{
int LevelSide(int side, int level)
{
    return std::max(1, side >> level);
}
} // namespace

void MakeLogoMips(const LogoPixels& pixels, std::vector<fxplat::LargeBytes>& mips)
{
    mips.clear();
    int w = pixels.width, h = pixels.height;
    // Too small a buffer leaves mips empty. The size_t cast keeps the product from overflowing
    // int.
    if (w < 1 || h < 1 || pixels.rgba.size() < size_t(w) * h * 4) return;
    const uint8_t* above = pixels.rgba.data();
    while (w > 1 || h > 1)
    {
        const int W = std::max(1, w / 2), H = std::max(1, h / 2);
        fxplat::LargeBytes level(size_t(W) * H * 4);
        for (int y = 0; y < H; ++y)
        {
            // The clamp matters for a side of 1, where both samples are row 0. An odd side drops
            // its last row: 5 rows become 2, read from rows 0 to 3.
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int x = 0; x < W; ++x)
            {
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                const uint8_t* a = above + (size_t(y0) * w + x0) * 4;
                const uint8_t* b = above + (size_t(y0) * w + x1) * 4;
                const uint8_t* c = above + (size_t(y1) * w + x0) * 4;
                const uint8_t* d = above + (size_t(y1) * w + x1) * 4;
                uint8_t* o = level.data() + (size_t(y) * W + x) * 4;
                // Adding 2 rounds to nearest: 1, 2, 2, 2 sum to 7 and give 2, where plain
                // truncation would give 1.
                for (int k = 0; k < 4; ++k)
                    o[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) >> 2);
            }
        }
        mips.push_back(std::move(level));
        above = mips.back().data();
        w = W;
        h = H;
    }
}

bool LogoUpload::Step(const LogoPixels& pixels, const std::vector<fxplat::LargeBytes>& mips,
                      size_t maxTexels)
{
    if (failed) return false;
    const int w = pixels.width, h = pixels.height;
    if (w < 1 || h < 1 || pixels.rgba.size() < size_t(w) * h * 4)
    {
        failed = true;
        return false;
    }
    const int levels = 1 + static_cast<int>(mips.size());
    // Through the logo unit, so the units the frame has bound stay as they are.
    ffglex::ScopedSamplerActivation unit(kLogoTextureUnit);
    if (!texture)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        if (!name)
        {
            failed = true;
            return false;
        }
        UnpackScope scope(name);
        // Without mips only level 0 gets storage here; glGenerateMipmap makes the others at the
        // end.
        for (int l = 0; l < levels; ++l)
            glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, LevelSide(w, l), LevelSide(h, l), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
        texture = name;
        level = 0;
        nextRow = 0;
    }
    UnpackScope scope(texture);
    size_t budget = std::max<size_t>(1, maxTexels);
    while (level < levels)
    {
        const int lw = LevelSide(w, level), lh = LevelSide(h, level);
        const uint8_t* data = level == 0 ? pixels.rgba.data() : mips[size_t(level) - 1].data();
        const size_t perRow = size_t(lw);
        // At width 1024 a budget of 262144 gives 256 rows. The inner max sends one row even when
        // it is wider than the budget, so each call makes progress.
        const int rows =
            int(std::min<size_t>(size_t(lh - nextRow), std::max<size_t>(1, budget / perRow)));
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, nextRow, lw, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                        data + size_t(nextRow) * lw * 4);
        nextRow += rows;
        const size_t used = size_t(rows) * perRow;
        // One forced row can cost more than is left, and the unsigned subtraction would then wrap.
        budget = used >= budget ? 0 : budget - used;
        if (nextRow >= lh)
        {
            ++level;
            nextRow = 0;
        }
        if (budget == 0) break;
    }
    // False with failed unset means only that rows remain.
    if (level < levels) return false;
    if (mips.empty() && (w > 1 || h > 1)) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

// Call this after Step has returned true. The caller then owns the name, and a later Release finds
// nothing to delete.
unsigned LogoUpload::Take()
{
    unsigned t = texture;
    texture = 0;
    level = 0;
    nextRow = 0;
    return t;
}

void LogoUpload::Release()
{
    if (texture)
    {
        GLuint name = texture;
        glDeleteTextures(1, &name);
    }
    texture = 0;
    level = 0;
    nextRow = 0;
    failed = false;
}
} // namespace fxbrand
