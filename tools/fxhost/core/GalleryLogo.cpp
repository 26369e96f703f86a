// The logo the gallery's logo rows show when none is given: a warm pill with
// "LOGO" cut in dark, on a transparent ground, so its placement, size and
// opacity are plain to see.
#include "core/Gallery.h"

#include "core/Canvas.h"
#include "core/LabelFont.h"
#include "core/Video.h"

#include <algorithm>
#include <cmath>

namespace fxhost
{
bool WriteGalleryLogo(const std::string& path)
{
    const int w = 320, h = 128, r = 52;
    Canvas ink(w, h, {0, 0, 0}); // the word, white on black: its coverage
    const float size = 84;
    DrawText(ink, (w - TextWidth("LOGO", size)) / 2, 16, size, "LOGO", {255, 255, 255});
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Distance outside a rounded box 8 pixels in from the edges.
            const float qx = std::max(std::fabs(x + 0.5f - w / 2.0f) - (w / 2.0f - 8 - r), 0.0f);
            const float qy = std::max(std::fabs(y + 0.5f - h / 2.0f) - (h / 2.0f - 8 - r), 0.0f);
            const float a = std::clamp(r + 0.5f - std::hypot(qx, qy), 0.0f, 1.0f);
            const float t = static_cast<float>(x) / w, word = ink.At(x, y).r / 255.0f;
            const float rgb[3] = {1.0f, 0.45f + 0.45f * t, 0.1f + 0.15f * t};
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8_t>(std::lround(255 * rgb[k] * (1 - 0.85f * word)));
            p[3] = static_cast<uint8_t>(std::lround(255 * a));
        }
    std::string error;
    return MakeParentDirs(path, error) && WritePngTopDown(path, rgba.data(), w, h);
}
} // namespace fxhost
