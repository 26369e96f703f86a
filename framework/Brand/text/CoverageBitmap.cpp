/*
 * Shrinks a line by giving each output texel the mean of the source rectangle it covers, leaving
 * blank rows above and below.
 */
#include "framework/Brand/text/CoverageBitmap.h"

#include <algorithm>

namespace fxbrand
{
CoverageBitmap ShrinkToWidth(const CoverageBitmap& src, int width)
{
    if (width < 1 || src.width <= width || src.height < 1) return src;
    const int W = src.width, H = src.height;
    const float f = static_cast<float>(width) / static_cast<float>(W);
    // For 4096 x 64 shrunk to 2048, f is 0.5, hNew 32 and d 16, so the line fills rows 16 to 47.
    const int hNew = std::max(1, static_cast<int>(static_cast<float>(H) * f));
    const int d = (H - hNew) / 2;

    CoverageBitmap out;
    out.Reset(width, H);
    for (int r = 0; r < hNew; ++r)
    {
        const int r0 = static_cast<int>(static_cast<float>(r) / f);
        // Truncation could make both ends equal; r0 + 1 keeps at least one source row, and H
        // bounds the read.
        const int r1 =
            std::min(H, std::max(r0 + 1, static_cast<int>(static_cast<float>(r + 1) / f)));
        uint8_t* dst = &out.pixels[static_cast<size_t>(d + r) * width];
        for (int i = 0; i < width; ++i)
        {
            const int c0 = static_cast<int>(static_cast<float>(i) / f);
            const int c1 =
                std::min(W, std::max(c0 + 1, static_cast<int>(static_cast<float>(i + 1) / f)));
            uint64_t sum = 0, count = 0;
            for (int y = r0; y < r1; ++y)
            {
                const uint8_t* row = &src.pixels[static_cast<size_t>(y) * W];
                for (int x = c0; x < c1; ++x)
                    sum += row[x];
                count += c1 > c0 ? static_cast<uint64_t>(c1 - c0) : 0;
            }
            // A rectangle left empty by float rounding at the far edge gives 0, not a division by
            // zero.
            dst[i] = count ? static_cast<uint8_t>(sum / count) : 0;
        }
    }
    return out;
}
} // namespace fxbrand
