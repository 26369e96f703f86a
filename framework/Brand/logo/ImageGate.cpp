#include "framework/Brand/logo/ImageGate.h"

#include <vector>

namespace fxbrand
{
namespace
{
// Reads the way the decoder reads a memory buffer: past the end every byte is
// 0 and the position stays put, so the gate sees what the decoder would see.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    bool AtEnd() const { return pos >= size; }
    uint32_t U8() { return pos < size ? data[pos++] : 0; }
    uint32_t U16be()
    {
        uint32_t hi = U8();
        return (hi << 8) | U8();
    }
    uint32_t U16le()
    {
        uint32_t lo = U8();
        return lo | (U8() << 8);
    }
    uint32_t U32be()
    {
        uint32_t hi = U16be();
        return (hi << 16) | U16be();
    }
    uint32_t U32le()
    {
        uint32_t lo = U16le();
        return lo | (U16le() << 16);
    }
    // False when the skip would leave the data.
    bool Skip(uint64_t n)
    {
        if (n > size - pos) return false;
        pos += static_cast<size_t>(n);
        return true;
    }
};

ImageCheck Refuse(ImageFormat f, const char* why)
{
    ImageCheck c;
    c.format = f;
    c.reason = why;
    return c;
}

// --- recognition: the decoder's own tests, in its order -----------------------

bool IsPng(const uint8_t* d, size_t n)
{
    static const uint8_t sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (n < 8) return false;
    for (int i = 0; i < 8; ++i)
        if (d[i] != sig[i]) return false;
    return true;
}

bool IsBmp(const uint8_t* d, size_t n)
{
    Reader r{d, n};
    if (r.U8() != 'B' || r.U8() != 'M') return false;
    r.U32le(); // file size
    r.U16le(); // reserved
    r.U16le();
    r.U32le(); // pixel data offset
    uint32_t hsz = r.U32le();
    return hsz == 12 || hsz == 40 || hsz == 56 || hsz == 108 || hsz == 124;
}

bool IsGif(const uint8_t* d, size_t n)
{
    Reader r{d, n};
    if (r.U8() != 'G' || r.U8() != 'I' || r.U8() != 'F' || r.U8() != '8') return false;
    uint32_t v = r.U8();
    if (v != '9' && v != '7') return false;
    return r.U8() == 'a';
}

constexpr uint32_t kNoMarker = 0xff;

// The next JPEG marker as the decoder finds it: one byte that must be 0xff,
// then any run of 0xff fill bytes, then the marker code.
uint32_t NextMarker(Reader& r)
{
    uint32_t x = r.U8();
    if (x != 0xff) return kNoMarker;
    while (x == 0xff)
        x = r.U8();
    return x;
}

bool IsJpeg(const uint8_t* d, size_t n)
{
    Reader r{d, n};
    return NextMarker(r) == 0xd8;
}

bool IsTga(const uint8_t* d, size_t n)
{
    Reader r{d, n};
    r.U8(); // id length
    uint32_t mapType = r.U8();
    if (mapType > 1) return false;
    uint32_t type = r.U8();
    if (mapType == 1)
    {
        if (type != 1 && type != 9) return false;
        r.Skip(4);
        uint32_t entryBits = r.U8();
        if (entryBits != 8 && entryBits != 15 && entryBits != 16 && entryBits != 24 &&
            entryBits != 32)
            return false;
        r.Skip(4);
    }
    else
    {
        if (type != 2 && type != 3 && type != 10 && type != 11) return false;
        r.Skip(9);
    }
    if (r.U16le() < 1) return false;
    if (r.U16le() < 1) return false;
    uint32_t bpp = r.U8();
    if (mapType == 1 && bpp != 8 && bpp != 16) return false;
    return bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32;
}

// --- declared sizes --------------------------------------------------------------

ImageCheck PngSize(const uint8_t* d, size_t n)
{
    Reader r{d, n};
    r.Skip(8);
    // The decoder accepts Apple's CgBI chunks ahead of IHDR; IHDR must follow.
    for (;;)
    {
        if (n - r.pos < 8) return Refuse(ImageFormat::Png, "truncated");
        uint32_t length = r.U32be();
        uint32_t type = r.U32be();
        if (type == 0x43674249u) // "CgBI"
        {
            if (!r.Skip(length)) return Refuse(ImageFormat::Png, "truncated");
            continue;
        }
        if (type != 0x49484452u || length != 13) // "IHDR"
            return Refuse(ImageFormat::Png, "no IHDR first");
        if (n - r.pos < 8) return Refuse(ImageFormat::Png, "truncated");
        ImageCheck c;
        c.format = ImageFormat::Png;
        c.width = r.U32be();
        c.height = r.U32be();
        return c;
    }
}

ImageCheck BmpSize(const uint8_t* d, size_t n)
{
    Reader r{d, n};
    r.Skip(14);
    uint32_t hsz = r.U32le();
    ImageCheck c;
    c.format = ImageFormat::Bmp;
    if (n < 14 + (hsz == 12 ? 8u : 12u)) return Refuse(ImageFormat::Bmp, "truncated");
    if (hsz == 12)
    {
        c.width = r.U16le();
        c.height = r.U16le();
        return c;
    }
    c.width = r.U32le();
    // A negative height means top-down rows; the decoder takes its magnitude.
    int64_t h = static_cast<int32_t>(r.U32le());
    c.height = static_cast<uint32_t>(h < 0 ? -h : h);
    return c;
}

ImageCheck GifSize(const uint8_t* d, size_t n)
{
    if (n < 10) return Refuse(ImageFormat::Gif, "truncated");
    Reader r{d, n};
    r.Skip(6);
    ImageCheck c;
    c.format = ImageFormat::Gif;
    c.width = r.U16le();
    c.height = r.U16le();
    return c;
}

ImageCheck TgaSize(const uint8_t* d, size_t n)
{
    if (n < 18) return Refuse(ImageFormat::Tga, "truncated");
    Reader r{d, n};
    r.Skip(12);
    ImageCheck c;
    c.format = ImageFormat::Tga;
    c.width = r.U16le();
    c.height = r.U16le();
    return c;
}

bool IsJpegFrameMarker(uint32_t m)
{
    return m == 0xc0 || m == 0xc1 || m == 0xc2;
}

// Walks the markers ahead of the frame header exactly as the decoder does
// (stray bytes between segments are skipped one by one) and reads the size
// from the first baseline, extended or progressive frame header.
ImageCheck JpegSize(const uint8_t* d, size_t n)
{
    Reader r{d, n};
    NextMarker(r); // start of image, already recognised
    uint32_t m = NextMarker(r);
    while (!IsJpegFrameMarker(m))
    {
        if (m == 0xdd) // restart interval: fixed length
        {
            if (r.U16be() != 4) return Refuse(ImageFormat::Jpeg, "bad marker");
            r.U16be();
        }
        else if (m == 0xdb || m == 0xc4 || (m >= 0xe0 && m <= 0xef) || m == 0xfe)
        {
            uint32_t length = r.U16be();
            if (length < 2 || !r.Skip(length - 2)) return Refuse(ImageFormat::Jpeg, "truncated");
        }
        else
        {
            return Refuse(ImageFormat::Jpeg, "unsupported marker");
        }
        m = NextMarker(r);
        while (m == kNoMarker)
        {
            if (r.AtEnd()) return Refuse(ImageFormat::Jpeg, "no frame header");
            m = NextMarker(r);
        }
    }
    if (n - r.pos < 7) return Refuse(ImageFormat::Jpeg, "truncated");
    r.U16be(); // length
    r.U8();    // precision
    ImageCheck c;
    c.format = ImageFormat::Jpeg;
    c.height = r.U16be();
    c.width = r.U16be();
    return c;
}
} // namespace

bool JpegHasBadHuffmanTable(const uint8_t* data, size_t size)
{
    if (!data || size < 2) return false;
    // The decoder reaches a Huffman table segment only through the two bytes
    // ff c4 in a row, wherever its marker search lands; every such pair is
    // therefore read as a table segment. A segment is a chain of tables, each
    // a class/slot byte, 16 code-length counts and as many values as the
    // counts add up to. The chain is followed past the segment's stated length
    // (a real segment is followed by a marker, whose 0xff ends the chain), so
    // whether a chain starting at t meets a bad table depends on t alone and
    // is worked out for all t in one backward pass.
    bool anyMarker = false;
    for (size_t i = 0; i + 1 < size && !anyMarker; ++i)
        anyMarker = data[i] == 0xff && data[i + 1] == 0xc4;
    if (!anyMarker) return false;

    auto at = [&](size_t i) -> uint32_t { return i < size ? data[i] : 0; };
    std::vector<uint8_t> bad(size, 0);
    uint32_t counts = 0; // at(t + 1) + ... + at(t + 16)
    for (size_t k = 1; k <= 16; ++k)
        counts += at(size + k);
    for (size_t t = size; t-- > 0;)
    {
        counts = counts + at(t + 1) - at(t + 17);
        uint32_t q = data[t];
        if ((q >> 4) > 1 || (q & 15) > 3) continue; // the decoder stops here
        if (counts > 256)
        {
            bad[t] = 1;
            continue;
        }
        size_t next = t + 17 + counts;
        bad[t] = next < size ? bad[next] : 0; // past the end every byte reads 0
    }
    for (size_t i = 0; i + 1 < size; ++i)
    {
        if (data[i] != 0xff || data[i + 1] != 0xc4) continue;
        if ((at(i + 2) << 8 | at(i + 3)) <= 2) continue; // no table in the segment
        if (i + 4 < size && bad[i + 4]) return true;
    }
    return false;
}

ImageCheck CheckImage(const uint8_t* data, size_t size)
{
    if (!data || size == 0) return Refuse(ImageFormat::Unknown, "empty");
    if (size > kMaxImageFileBytes) return Refuse(ImageFormat::Unknown, "file too large");

    ImageCheck c;
    if (IsPng(data, size))
        c = PngSize(data, size);
    else if (IsBmp(data, size))
        c = BmpSize(data, size);
    else if (IsGif(data, size))
        c = GifSize(data, size);
    else if (IsJpeg(data, size))
        c = JpegSize(data, size);
    else if (IsTga(data, size))
        c = TgaSize(data, size);
    else
        return Refuse(ImageFormat::Unknown, "unknown format");
    if (*c.reason) return c;

    if (c.width == 0 || c.height == 0) return Refuse(c.format, "empty picture");
    if (c.width > kMaxImageSide || c.height > kMaxImageSide)
        return Refuse(c.format, "picture too large");
    if (uint64_t(c.width) * c.height > kMaxImagePixels)
        return Refuse(c.format, "picture too large");
    if (c.format == ImageFormat::Jpeg && JpegHasBadHuffmanTable(data, size))
        return Refuse(c.format, "bad Huffman table");
    c.ok = true;
    return c;
}
} // namespace fxbrand
