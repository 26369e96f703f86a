/*
 * Measures how far two RGBA8 pictures differ, writes the evidence as PNGs and loads reference
 * pictures. ExpectImagesNear measures first and touches the disk only beyond the tolerance. Both
 * readers share one decoder, and ReadPng turns its rows over to match GL's order. The stb_image
 * implementation is compiled in here as static, so its symbols stay private to this source.
 */
#include "ImageDiff.h"

#include "core/Video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace gputest
{
int MaxChannelDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // One more than two bytes can differ, so a size mismatch fails any tolerance up to 255.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

size_t PixelsOver(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance)
{
    // Sizes are in bytes, four to a pixel.
    if (a.size() != b.size()) return std::max(a.size(), b.size()) / 4;
    size_t n = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4)
    {
        bool over = false;
        // A pixel counts once, however many of its channels exceed the tolerance.
        for (size_t c = 0; c < 4; ++c)
            over = over || std::abs(int(a[i + c]) - int(b[i + c])) > tolerance;
        n += over ? 1 : 0;
    }
    return n;
}

std::string WriteComparison(const std::string& name, const std::vector<uint8_t>& actual,
                            const std::vector<uint8_t>& expected, int w, int h)
{
    const char* env = std::getenv("FX_TEST_OUTPUT_DIR");
    // An empty variable counts as unset.
    const std::string dir = env && *env ? env : "test-output";
    const std::string stem = dir + "/" + name;
    std::string err;
    fxhost::MakeParentDirs(stem + "-actual.png", err);
    const size_t n = static_cast<size_t>(w) * h * 4;
    // The size checks keep the writer from reading past a short buffer; a picture of another size
    // is left out, and the diff needs both.
    if (actual.size() == n) fxhost::WritePng(stem + "-actual.png", actual.data(), w, h);
    if (expected.size() == n) fxhost::WritePng(stem + "-expected.png", expected.data(), w, h);
    if (actual.size() == n && expected.size() == n)
    {
        std::vector<uint8_t> diff(n);
        // A difference of 3 shows as 48, and from 16 up the channel saturates at 255. Alpha is
        // fixed at 255, since a zero alpha difference would make the pixel invisible.
        for (size_t i = 0; i < n; ++i)
            diff[i] = (i % 4 == 3) ? 255
                                   : static_cast<uint8_t>(std::min(
                                         255, 16 * std::abs(int(actual[i]) - int(expected[i]))));
        fxhost::WritePng(stem + "-diff.png", diff.data(), w, h);
    }
    return dir;
}

void ExpectImagesNear(const std::string& name, const std::vector<uint8_t>& actual,
                      const std::vector<uint8_t>& expected, int w, int h, int tolerance)
{
    const int worst = MaxChannelDiff(actual, expected);
    if (worst <= tolerance) return;
    const std::string dir = WriteComparison(name, actual, expected, w, h);
    ADD_FAILURE() << name << ": largest channel difference " << worst << " > " << tolerance
                  << "; actual, expected and diff PNGs in " << dir << "/" << name << "-*.png";
}

std::vector<uint8_t> ReadPngAsStored(const std::string& path, int& w, int& h)
{
    int n = 0;
    // The final 4 asks for RGBA whatever the file holds; n receives the file's own channel count
    // and isn't used.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) return {};
    // Copied so that the decoder's buffer can be freed here and the caller owns a plain vector.
    std::vector<uint8_t> out(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return out;
}

std::vector<uint8_t> ReadPng(const std::string& path, int& w, int& h)
{
    std::vector<uint8_t> stored = ReadPngAsStored(path, w, h);
    if (stored.empty()) return {};
    std::vector<uint8_t> out(stored.size());
    const size_t row = static_cast<size_t>(w) * 4;
    // With h = 180, output row 0 comes from stored row 179 and row 179 from stored row 0.
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[y * row], &stored[(h - 1 - y) * row], row);
    return out;
}
} // namespace gputest
