/*
 * Returns the fixed list of font labels, built once on the first call and handed out by reference
 * to every later caller.
 */
#include "framework/Brand/BrandFonts.h"

namespace fxbrand
{
const std::vector<std::string>& BrandFontNames()
{
    static const std::vector<std::string> names = {
        "Built-in Pixel",         "Anton (Veyra)",          "Oswald (Veyra)",
        "Bebas Neue (Veyra)",     "Be Vietnam Pro Black (Veyra)", "Archivo Black (Veyra)",
        "Share Tech Mono (Veyra)", "VT323 (Veyra)",         "Press Start 2P (Veyra)"};
    return names;
}
} // namespace fxbrand
