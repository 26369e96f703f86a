#pragma once
// A small opaque RGB picture the host draws its own charts and contact
// sheets on: filled boxes, antialiased lines, labels (LabelFont.h), and
// plug-in output pasted over a checkerboard so transparent parts show.
// Rows are top-down, as stored in a PNG.
#include <cstdint>
#include <string>
#include <vector>

namespace fxhost
{
struct Rgb
{
    uint8_t r = 0, g = 0, b = 0;
};

class Canvas
{
  public:
    Canvas(int width, int height, Rgb fill);

    int Width() const { return width; }
    int Height() const { return height; }
    Rgb At(int x, int y) const;

    // Mixes `c` into one pixel by `coverage` (0..1); outside the picture
    // nothing happens.
    void Blend(int x, int y, Rgb c, float coverage);
    void Fill(int x, int y, int w, int h, Rgb c);
    // A one-pixel outline just inside the box.
    void Frame(int x, int y, int w, int h, Rgb c);
    // A line of `thickness` pixels between two points (pixel centres at +0.5).
    void Line(float x0, float y0, float x1, float y1, Rgb c, float thickness);
    // A grey checkerboard of `cell`-pixel squares over the box.
    void Checker(int x, int y, int w, int h, int cell);
    // Premultiplied RGBA8 with rows bottom-up (as GL reads it), composited
    // over what the box holds, its lower-left corner at (x, y + h - 1).
    void PastePremultiplied(const uint8_t* rgba, int w, int h, int x, int y);

    // Top-down RGBA8, alpha 255.
    const std::vector<uint8_t>& Pixels() const { return pixels; }
    bool WritePng(const std::string& path) const;

  private:
    int width, height;
    std::vector<uint8_t> pixels;
};
} // namespace fxhost
