#pragma once
// Regions of the main pass. An effect whose marks cover only small parts of
// the picture (HeatSweep's HUD) names, per frame, the rectangles they can
// touch; the main pass then draws the program without those marks over the
// whole target and the program with them only inside the rectangles, each
// draw limited by the scissor box to its rectangle. Both draws use the same
// full-target quad, so every pixel is computed exactly as in a single draw.
//
// A region carries a bit set the program reads as fxRegionBits (HeatSweep:
// the tracked people whose marks may reach it). The list has a fixed size
// and allocates nothing; when it overflows it becomes one region over the
// whole target with every bit given so far.
#include "ffgl/ffglex.h"

#include <cstdint>

namespace fx
{
struct MainRegion
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // pixels of the target, x1 and y1 excluded
    uint32_t bits = 0;
};

class MainRegionList
{
  public:
    static constexpr int kMaxRegions = 192;

    // Empties the list for a target of w x h pixels.
    void Begin(int w, int h);
    // Adds the pixels whose centres lie within [x0, x1] x [y0, y1] (pixel
    // units, the centre of pixel i at i + 0.5) and `margin` pixels more on
    // every side, clipped to the target. A rectangle with a NaN edge covers
    // the whole target (nothing can be said about where it draws).
    void Add(double x0, double y0, double x1, double y1, double margin, uint32_t bits);
    // Adds `bits` to every region that overlaps [x0, x1] x [y0, y1] (same
    // units, with the margin), the whole target included after an overflow.
    void Mark(double x0, double y0, double x1, double y1, double margin, uint32_t bits);

    int Count() const { return count; }
    const MainRegion& operator[](int i) const { return items[i]; }
    // Every bit of every region.
    uint32_t AllBits() const;
    int Width() const { return width; }
    int Height() const { return height; }

  private:
    // The pixel span [lo, hi) of one axis, clipped to [0, size).
    static bool Span(double a, double b, double margin, int size, int& lo, int& hi);

    MainRegion items[kMaxRegions];
    int count = 0;
    int width = 0, height = 0;
};

// Saves the scissor test and box, and puts both back on destruction.
class ScopedScissor : ffglex::Guard
{
  public:
    ScopedScissor();
    ~ScopedScissor();

  private:
    GLboolean enabled;
    GLint box[4];
};
} // namespace fx
