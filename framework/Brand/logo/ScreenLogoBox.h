#pragma once
// Where the screen-anchored logo (placements 2 to 6) lies, in P units (height
// 1, width aspect): the same box the shader's brandScreen draws into, so that
// the main pass can draw the logo only inside it.
namespace fxbrand
{
struct LogoBox
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// False when nothing is drawn on the screen: no logo loaded, or a placement
// below 2 (off, or beside the text). logoAspect is width / height of the
// picture; logoX, logoY and logoSize are the `Logo_X`, `Logo_Y` and
// `Logo_Size` values.
bool ScreenLogoBox(bool loaded, float logoAspect, int placement, float logoX, float logoY,
                   float logoSize, double aspect, LogoBox& out);
} // namespace fxbrand
