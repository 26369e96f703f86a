#include "framework/Sizes.h"

#include <algorithm>
#include <cmath>

namespace fx
{
int RoundHalfAway(double v)
{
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
} // namespace fx
