/*
 * Turns viewport sizes and scale options into the pixel sizes of the fields and targets. The
 * functions are pure and share RoundHalfAway, and each result has a lower bound, so no side
 * becomes zero through scaling.
 */
#include "framework/Sizes.h"

#include <algorithm>
#include <cmath>

namespace fx
{
int RoundHalfAway(double v)
{
    // Infinity and NaN become 0, and the clamp keeps the rest inside the int range, where the cast
    // is defined. For example, -2.5 gives -3.
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -2147483000.0, 2147483000.0);
    return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

int AnalysisFieldHeight(int viewportW, int viewportH)
{
    double w = std::max(1, viewportW), h = std::max(1, viewportH);
    // Keep absurd aspect ratios (a 16 x 10000 output) at a field that fits a
    // texture and stays cheap; real outputs up to 9:32 portrait are not capped.
    return std::clamp(RoundHalfAway(h * kFieldWidth / w), 16, kMaxFieldHeight);
}

float RenderScale(float option, int W, int H)
{
    switch (RoundHalfAway(option))
    {
    case 1:
        return 1.0f;
    case 2:
        return 0.75f;
    case 3:
        return 0.5f;
    default:
        break;
    }
    double px = static_cast<double>(W) * static_cast<double>(H);
    if (px > 1.0)
    {
        // The square root turns a ratio of areas into a scale per side: 7680 x 4320 gives 0.5. A
        // reduction of 8 percent or less is skipped, so 4096 x 2160 (about 0.97) stays at 1.
        double a = std::sqrt(kAutoScalePixels / px);
        if (a < 0.92) return static_cast<float>(a);
    }
    return 1.0f;
}

Size RenderSize(int W, int H, float s)
{
    float w = static_cast<float>(W) * s, h = static_cast<float>(H) * s;
    return {std::max(16, RoundHalfAway(w)), std::max(16, RoundHalfAway(h))};
}
Size CappedSize(int viewportW, int viewportH, float scale)
{
    int w = std::max(8, RoundHalfAway(viewportW * static_cast<double>(scale)));
    int h = std::max(8, RoundHalfAway(viewportH * static_cast<double>(scale)));
    const double area = static_cast<double>(w) * h;
    if (area > kTemporalMaxPixels)
    {
        // 3840 x 2160 at scale 1 has four times the allowed area, so f is 0.5 and the result 1920
        // x 1080. The casts round down to stay under the cap.
        const double f = 1.0 / std::sqrt(area / kTemporalMaxPixels);
        w = std::max(8, static_cast<int>(w * f));
        h = std::max(8, static_cast<int>(h * f));
    }
    return {w, h};
}

Size PreSize(Size render, float scale, double pixelBudget, int fixedW, int fixedH)
{
    if (fixedW > 0 && fixedH > 0) return {fixedW, fixedH};
    const double rw = render.w, rh = render.h;
    double k = scale, h = rh * scale;
    // With scale 0.5, 1920 x 1080 would give 540 rows, so k rises to 2/3 and the size is 1280 x
    // 720. A 600-row render keeps its full size.
    if (rh > 720.0)
    {
        if (h < 720.0)
        {
            k = 720.0 / rh;
            h = rh * k;
        }
    }
    else if (rh > h)
    {
        k = 1.0;
        h = rh;
    }
    int w = std::max(8, RoundHalfAway(k * rw));
    int hh = std::max(8, RoundHalfAway(h));
    const double budget = std::max(4096.0, pixelBudget);
    const double area = static_cast<double>(w) * hh;
    if (area / budget > 1.0)
    {
        const double f = 1.0 / std::sqrt(area / budget);
        hh = std::max(8, static_cast<int>(hh * f));
        w = std::max(8, static_cast<int>(w * f));
    }
    return {w, hh};
}
} // namespace fx
