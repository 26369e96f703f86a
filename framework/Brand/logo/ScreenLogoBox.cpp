/*
 * Fixes the logo's size first, since the right, far and centre anchors need the final w and h,
 * then adds the offsets, which may push the box off the screen.
 */
#include "framework/Brand/logo/ScreenLogoBox.h"

#include <algorithm>

namespace fxbrand
{
bool ScreenLogoBox(bool loaded, float logoAspect, int placement, float logoX, float logoY,
                   float logoSize, double aspect, LogoBox& out)
{
    if (!loaded || placement < 2) return false;
    const double asp = std::max(static_cast<double>(logoAspect), 0.05);
    double h = 0.16 * logoSize;
    double w = h * asp;
    // At aspect 1, size 1 and logoAspect 10, w is 1.6, so h drops from 0.16 to 0.092 and w to
    // 0.92.
    if (w > aspect * 0.92)
    {
        h *= aspect * 0.92 / w;
        w = aspect * 0.92;
    }
    const double m = 0.045;
    double x = (aspect - w) * 0.5, y = (1.0 - h) * 0.5; // 6: centre
    if (placement == 2 || placement == 4) x = m;
    if (placement == 3 || placement == 5) x = aspect - m - w;
    if (placement == 2 || placement == 3) y = 1.0 - m - h;
    if (placement == 4 || placement == 5) y = m;
    x += logoX * aspect;
    y += logoY;
    out = {x, y, x + h * asp, y + h};
    return true;
}
} // namespace fxbrand
