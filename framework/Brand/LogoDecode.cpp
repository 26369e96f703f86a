#include "framework/Brand/LogoDecode.h"

#include "ffgl/HostLog.h"
#include "framework/Brand/ImageGate.h"

#include <algorithm>

namespace fxbrand
{
int LogoShrinkFactor(int w, int h)
{
    if (w < 1 || h < 1) return 1;
    // w / j <= 2048 holds exactly when j > w / 2049.
    return std::max(w / (kMaxLogoSide + 1), h / (kMaxLogoSide + 1)) + 1;
}

bool ShrinkPremultiply(const uint8_t* rgba, int w, int h, LogoPixels& out)
{
    out.rgba.clear();
    out.width = out.height = out.sourceWidth = out.sourceHeight = 0;
    out.shrink = 1;
    out.aspect = 1.0f;
    if (!rgba || w < 1 || h < 1) return false;

    const int j = LogoShrinkFactor(w, h);
    const int W = std::max(1, w / j);
    const int H = std::max(1, h / j);
    out.rgba.resize(size_t(W) * H * 4);
    for (int y = 0; y < H; ++y)
    {
        // A block reaches past the picture only when a side is shorter than j;
        // it then averages the pixels that exist.
        const int y0 = y * j, y1 = std::min(h, y0 + j);
        for (int x = 0; x < W; ++x)
        {
            const int x0 = x * j, x1 = std::min(w, x0 + j);
            float sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
            {
                const uint8_t* p = rgba + (size_t(sy) * w + x0) * 4;
                for (int sx = x0; sx < x1; ++sx, p += 4)
                {
                    const float a = p[3];
                    sum[0] += p[0] * a / 255.0f;
                    sum[1] += p[1] * a / 255.0f;
                    sum[2] += p[2] * a / 255.0f;
                    sum[3] += a;
                }
            }
            const float n = float((y1 - y0) * (x1 - x0));
            uint8_t* o = out.rgba.data() + (size_t(y) * W + x) * 4;
            for (int c = 0; c < 4; ++c)
                o[c] = static_cast<uint8_t>(std::min(255, int(sum[c] / n + 0.5f)));
        }
    }
    out.width = W;
    out.height = H;
    out.sourceWidth = w;
    out.sourceHeight = h;
    out.shrink = j;
    out.aspect = float(w) / float(h);
    return true;
}

bool DecodeLogoBytes(const uint8_t* data, size_t size, LogoPixels& out)
{
    out = LogoPixels();
    const ImageCheck check = CheckImage(data, size);
    if (!check.ok)
    {
        ffgl::HostLog("logo picture refused: %s", check.reason);
        return false;
    }

    // No buffer a picture of this size needs is larger than its 16-bit RGBA
    // rows with block padding, or than the file's own compressed data doubled.
    const size_t limit =
        size_t(8) * (check.width + 64) * (check.height + 64) + 2 * size + (size_t(1) << 20);
    int w = 0, h = 0;
    uint8_t* pixels = detail::DecodeRgba8(data, size, limit, &w, &h);
    if (!pixels) return false;
    bool ok = uint32_t(w) == check.width && uint32_t(h) == check.height &&
              ShrinkPremultiply(pixels, w, h, out);
    detail::FreeDecoded(pixels);
    if (!ok) out = LogoPixels();
    return ok;
}
} // namespace fxbrand
