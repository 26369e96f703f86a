/*
 * Draws on the CPU into one RGBA8 buffer that every drawing method shares. Boxes overwrite pixels
 * through Fill, and lines work out a coverage per pixel and mix it in through Blend. Writes are
 * clipped to the picture, so callers may pass boxes that hang over its edges. Alpha is set to 255
 * once by the constructor and no drawing method touches it again, which keeps the picture opaque.
 */
#include "core/Canvas.h"

#include "core/Video.h"

#include <algorithm>
#include <cmath>

namespace fxhost
{
// Sizes below 1 become 1. The buffer is sized from the clamped members, which works because width
// and height are declared before pixels.
Canvas::Canvas(int w, int h, Rgb fill)
    : width(std::max(w, 1)), height(std::max(h, 1)),
      pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255)
{
    Fill(0, 0, width, height, fill);
}

Rgb Canvas::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
}

void Canvas::Blend(int x, int y, Rgb c, float coverage)
{
    // The negated test also turns away a NaN coverage.
    if (x < 0 || y < 0 || x >= width || y >= height || !(coverage > 0)) return;
    const float a = std::min(coverage, 1.0f);
    uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    const uint8_t in[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>(std::lround(p[k] + (in[k] - p[k]) * a));
}

void Canvas::Fill(int x, int y, int w, int h, Rgb c)
{
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx)
        {
            uint8_t* p = &pixels[(static_cast<size_t>(yy) * width + xx) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
}

void Canvas::Frame(int x, int y, int w, int h, Rgb c)
{
    Fill(x, y, w, 1, c);
    Fill(x, y + h - 1, w, 1, c);
    Fill(x, y, 1, h, c);
    Fill(x + w - 1, y, 1, h, c);
}

void Canvas::Line(float x0, float y0, float x1, float y1, Rgb c, float thickness)
{
    // Converting a NaN or infinite bound to int below would be undefined.
    if (!std::isfinite(x0 + y0 + x1 + y1 + thickness)) return;
    const float r = std::max(thickness, 0.5f) * 0.5f;
    // The box reaches one pixel past the half-width because the soft edge extends half a pixel
    // beyond r.
    const int bx0 = static_cast<int>(std::floor(std::min(x0, x1) - r - 1));
    const int bx1 = static_cast<int>(std::ceil(std::max(x0, x1) + r + 1));
    const int by0 = static_cast<int>(std::floor(std::min(y0, y1) - r - 1));
    const int by1 = static_cast<int>(std::ceil(std::max(y0, y1) + r + 1));
    const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = std::max(by0, 0); y <= std::min(by1, height - 1); ++y)
        for (int x = std::max(bx0, 0); x <= std::min(bx1, width - 1); ++x)
        {
            const float px = x + 0.5f - x0, py = y + 0.5f - y0;
            // Nearest point along the segment, clamped to its ends; a zero-length line becomes a
            // round dot.
            const float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0;
            const float d = std::hypot(px - t * dx, py - t * dy);
            // With thickness 2, r is 1: a pixel centre 0.5 away is fully covered, 1.0 away half,
            // 1.5 away not at all.
            Blend(x, y, c, std::clamp(r + 0.5f - d, 0.0f, 1.0f));
        }
}

void Canvas::Checker(int x, int y, int w, int h, int cell)
{
    cell = std::max(cell, 1);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx)
        {
            const uint8_t v = ((xx / cell + yy / cell) & 1) ? 0x66 : 0x99;
            Fill(x + xx, y + yy, 1, 1, {v, v, v});
        }
}

void Canvas::PastePremultiplied(const uint8_t* rgba, int w, int h, int x, int y)
{
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
        {
            // Source row 0 is the bottom one: with y = 10 and h = 4 it lands on row 13.
            const int tx = x + col, ty = y + (h - 1 - row);
            if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
            const uint8_t* s = &rgba[(static_cast<size_t>(row) * w + col) * 4];
            uint8_t* d = &pixels[(static_cast<size_t>(ty) * width + tx) * 4];
            const int keep = 255 - s[3];
            // Adding 127 rounds the division. For s = 100, alpha 128 and d = 200: keep is 127, the
            // backdrop adds 100, the result is 200. The cap stops colour larger than its alpha
            // from wrapping.
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<uint8_t>(std::min(255, s[k] + (d[k] * keep + 127) / 255));
        }
}

bool Canvas::WritePng(const std::string& path) const
{
    return WritePngTopDown(path, pixels.data(), width, height);
}
} // namespace fxhost
