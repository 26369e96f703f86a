/*
 * Rounds floating-point rectangles to half-open pixel spans and collects them in a fixed array.
 * Begin comes first because Span clips to its size, and Mark follows the Add calls because it only
 * changes regions already listed. ScopedScissor brackets drawing that moves the scissor box.
 */
#include "framework/MainRegions.h"

#include <algorithm>
#include <cmath>

namespace fx
{
void MainRegionList::Begin(int w, int h)
{
    count = 0;
    width = std::max(0, w);
    height = std::max(0, h);
}

namespace
{
// A rectangle with any NaN edge stands for the whole target.
void WholeIfNaN(double& x0, double& y0, double& x1, double& y1)
{
    // One NaN spreads to all four edges; otherwise a NaN in x alone would give a full-width band,
    // not the whole target.
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1))
        x0 = y0 = x1 = y1 = NAN;
}
} // namespace

bool MainRegionList::Span(double a, double b, double margin, int size, int& lo, int& hi)
{
    if (std::isnan(a) || std::isnan(b) || std::isnan(margin))
    {
        lo = 0;
        hi = size;
        return size > 0;
    }
    if (a > b) std::swap(a, b);
    // Pixel i covers its centre i + 0.5: the first centre at or after a - margin
    // and the last at or before b + margin.
    const double first = std::ceil(a - margin - 0.5);
    // With a = 10, b = 12.2 and margin 1, first is 9 and last is 12, giving [9, 13).
    const double last = std::floor(b + margin - 0.5);
    // Clamping as double before the cast keeps huge coordinates from overflowing int.
    lo = static_cast<int>(std::clamp(first, 0.0, static_cast<double>(size)));
    hi = static_cast<int>(std::clamp(last + 1.0, 0.0, static_cast<double>(size)));
    return lo < hi;
}

void MainRegionList::Add(double x0, double y0, double x1, double y1, double margin, uint32_t bits)
{
    WholeIfNaN(x0, y0, x1, y1);
    MainRegion r;
    if (!Span(x0, x1, margin, width, r.x0, r.x1) || !Span(y0, y1, margin, height, r.y0, r.y1))
        return;
    r.bits = bits;
    if (count == kMaxRegions)
    {
        // Full: one region over the whole target carrying every bit.
        MainRegion whole;
        whole.x1 = width;
        whole.y1 = height;
        // AllBits must run before count drops to 1, or the bits of the other regions are lost.
        whole.bits = AllBits() | bits;
        items[0] = whole;
        count = 1;
        return;
    }
    // After an overflow, later calls end here, so the list stays at one region.
    if (count == 1 && items[0].x0 == 0 && items[0].y0 == 0 && items[0].x1 == width &&
        items[0].y1 == height)
    {
        items[0].bits |= bits; // already the whole target
        return;
    }
    items[count++] = r;
}

void MainRegionList::Mark(double x0, double y0, double x1, double y1, double margin, uint32_t bits)
{
    WholeIfNaN(x0, y0, x1, y1);
    int ax0, ax1, ay0, ay1;
    if (!Span(x0, x1, margin, width, ax0, ax1) || !Span(y0, y1, margin, height, ay0, ay1)) return;
    for (int i = 0; i < count; ++i)
    {
        MainRegion& r = items[i];
        // Strict comparisons suit half-open spans: [0, 4) and [4, 8) only touch and don't overlap.
        if (r.x0 < ax1 && ax0 < r.x1 && r.y0 < ay1 && ay0 < r.y1) r.bits |= bits;
    }
}

uint32_t MainRegionList::AllBits() const
{
    uint32_t all = 0;
    for (int i = 0; i < count; ++i)
        all |= items[i].bits;
    return all;
}

ScopedScissor::ScopedScissor()
{
    enabled = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, box);
}

ScopedScissor::~ScopedScissor()
{
    glScissor(box[0], box[1], box[2], box[3]);
    if (enabled)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}
} // namespace fx
