#pragma once
// The gate every logo file passes before the picture decoder sees it.
//
// The logo is outside input: whatever file the user names or drops into a
// VeyraFX folder. The decoder trusts its input more than a live show can, so
// this gate reads the file's header itself and refuses, before any pixel
// buffer exists:
//   - anything but PNG, JPEG, BMP, GIF and TGA, recognised the way the decoder
//     recognises them (same tests, same order);
//   - files above kMaxImageFileBytes;
//   - a declared width or height of 0 or above kMaxImageSide, or more than
//     kMaxImagePixels in all (a decompression bomb in a tiny file);
//   - a JPEG holding any Huffman table whose code-length counts add up past
//     256 (the decoder would write past its code tables).
// The check reads only the bytes it is given; its cost is linear in their size.
#include <cstddef>
#include <cstdint>

namespace fxbrand
{
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = 64000000;
constexpr size_t kMaxImageFileBytes = 67108863;

enum class ImageFormat
{
    Unknown,
    Png,
    Jpeg,
    Bmp,
    Gif,
    Tga
};

struct ImageCheck
{
    bool ok = false;
    ImageFormat format = ImageFormat::Unknown;
    uint32_t width = 0; // as declared by the header
    uint32_t height = 0;
    const char* reason = "";
};

// Decides whether `data` may be handed to the decoder.
ImageCheck CheckImage(const uint8_t* data, size_t size);

// True when the JPEG data holds a Huffman table the decoder cannot hold safely.
// Every place the decoder could read a table from is examined, so this may be
// used on any bytes.
bool JpegHasBadHuffmanTable(const uint8_t* data, size_t size);
} // namespace fxbrand
