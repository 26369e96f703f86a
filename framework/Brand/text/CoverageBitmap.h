#pragma once
// Coverage bitmaps of rendered text lines, and the shrink that fits a too wide
// line into the brand texture.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fxbrand
{
// W x H bytes, row 0 at the top; 0 = no ink, 255 = full ink.
struct CoverageBitmap
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    void Reset(int w, int h)
    {
        width = w;
        height = h;
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    }
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Widest bitmap a line renders into; ink past it is dropped. At 64 texture
// widths a shrunk line is a single texel row tall, so nothing visible is lost,
// and a 100,000-character text costs a few megabytes instead of hundreds.
constexpr int kMaxLineBitmapWidth = 64 * 2048;

// Tallest row the renderers draw for (taller requests are clamped), which
// bounds a line bitmap to kMaxLineBitmapWidth x about kMaxRowHeight bytes.
constexpr int kMaxRowHeight = 256;

// Shrinks a bitmap wider than `width` by f = width / W in both directions:
// the result is `width` columns by the original H rows, the shrunk line
// centred vertically (box filter, integer mean). A bitmap that already fits,
// or a `width` below 1, comes back unchanged.
CoverageBitmap ShrinkToWidth(const CoverageBitmap& src, int width);
} // namespace fxbrand
