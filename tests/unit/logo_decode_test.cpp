// Logo pictures from bytes to texels: the gate in front of the decoder, the
// five formats, row order, premultiplication and the integer shrink, and the
// bad files a user (or an attacker) can put where the logo is looked for.
#include "framework/Brand/logo/ImageGate.h"
#include "framework/Brand/logo/LogoDecode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A decoded picture's bytes, to compare with a list.
static Bytes Of(const fxplat::LargeBytes& b)
{
    return Bytes(b.begin(), b.end());
}
using fxbrand::DecodeLogoBytes;
using fxbrand::ImageFormat;
using fxbrand::LogoPixels;

namespace
{
// --- pictures made on the spot ----------------------------------------------------

void Put16le(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32le(Bytes& b, uint32_t v)
{
    Put16le(b, v & 0xffff);
    Put16le(b, v >> 16);
}
void Put32be(Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}

uint32_t Crc32(const uint8_t* p, size_t n)
{
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i)
    {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

void PngChunk(Bytes& png, const char* type, const Bytes& data, uint32_t length)
{
    Put32be(png, length);
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    Put32be(png, Crc32(png.data() + start, png.size() - start));
}

Bytes PngHeader(uint32_t w, uint32_t h)
{
    Bytes png = {137, 80, 78, 71, 13, 10, 26, 10};
    Bytes ihdr;
    Put32be(ihdr, w);
    Put32be(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA
    PngChunk(png, "IHDR", ihdr, 13);
    return png;
}

// zlib stream of stored blocks.
Bytes ZlibStored(const Bytes& raw)
{
    Bytes z = {0x78, 0x01};
    size_t pos = 0;
    do
    {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        Put16le(z, uint32_t(n));
        Put16le(z, uint32_t(~n & 0xffff));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw)
        a = (a + v) % 65521, b = (b + a) % 65521;
    Put32be(z, (b << 16) | a);
    return z;
}

// w x h straight RGBA8, row 0 on top.
Bytes Png(int w, int h, const Bytes& rgba)
{
    Bytes raw;
    for (int y = 0; y < h; ++y)
    {
        raw.push_back(0); // no filter
        raw.insert(raw.end(), rgba.begin() + y * w * 4, rgba.begin() + (y + 1) * w * 4);
    }
    Bytes png = PngHeader(w, h);
    const Bytes z = ZlibStored(raw);
    PngChunk(png, "IDAT", z, uint32_t(z.size()));
    PngChunk(png, "IEND", {}, 0);
    return png;
}

// 24-bit BMP, stored bottom-up as usual.
Bytes Bmp24(int w, int h, const Bytes& rgba)
{
    const int stride = (w * 3 + 3) & ~3;
    Bytes b = {'B', 'M'};
    Put32le(b, 54 + stride * h);
    Put32le(b, 0);
    Put32le(b, 54);
    Put32le(b, 40);
    Put32le(b, w);
    Put32le(b, h);
    Put16le(b, 1);
    Put16le(b, 24);
    for (int i = 0; i < 6; ++i)
        Put32le(b, 0);
    for (int y = h - 1; y >= 0; --y)
    {
        for (int x = 0; x < w; ++x)
        {
            const uint8_t* p = &rgba[(y * w + x) * 4];
            b.insert(b.end(), {p[2], p[1], p[0]});
        }
        b.resize(b.size() + (stride - w * 3), 0);
    }
    return b;
}

// 32-bit uncompressed TGA with its origin at the top left.
Bytes Tga32(int w, int h, const Bytes& rgba)
{
    Bytes t = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16le(t, w);
    Put16le(t, h);
    t.push_back(32);
    t.push_back(0x28); // 8 alpha bits, top-left origin
    for (int i = 0; i < w * h; ++i)
    {
        const uint8_t* p = &rgba[i * 4];
        t.insert(t.end(), {p[2], p[1], p[0], p[3]});
    }
    return t;
}

// A 1 x 1 GIF whose only pixel is colour 0 of a red/black palette.
Bytes Gif1x1()
{
    return {'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0,    0, 0,   0,
            0,   0x2c, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 0x01, 0, 0x3b};
}

Bytes Fixture(const char* name)
{
    std::ifstream f(std::string(FX_TEST_FIXTURES) + "/logo/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Offset of the first segment with marker `m` in a JPEG, or 0.
size_t JpegSegment(const Bytes& j, uint8_t m)
{
    for (size_t i = 2; i + 3 < j.size();)
    {
        if (j[i] != 0xff) return 0;
        if (j[i + 1] == m) return i;
        i += 2 + (size_t(j[i + 2]) << 8 | j[i + 3]);
    }
    return 0;
}

// A 2 x 2 picture: opaque red, half-covered red, transparent green, opaque grey.
const Bytes kQuad = {255, 0, 0, 255, 255, 0, 0, 128, 0, 255, 0, 0, 100, 100, 100, 255};

bool Decode(const Bytes& b, LogoPixels& out)
{
    return DecodeLogoBytes(b.data(), b.size(), out);
}
} // namespace

// --- shrink and premultiply -------------------------------------------------------------

TEST(LogoShrink, FactorAndSizes)
{
    struct Case
    {
        int w, h, j;
    } cases[] = {{1, 1, 1},      {2048, 2048, 1}, {2049, 10, 2},     {4096, 1000, 2},
                 {5000, 100, 3}, {6147, 1, 4},    {16384, 16384, 8}, {3, 16384, 8}};
    for (const Case& c : cases)
    {
        const int j = fxbrand::LogoShrinkFactor(c.w, c.h);
        EXPECT_EQ(j, c.j) << c.w << "x" << c.h;
        EXPECT_LE(c.w / j, 2048);
        EXPECT_LE(c.h / j, 2048);
        if (j > 1)
        {
            EXPECT_TRUE(c.w / (j - 1) > 2048 || c.h / (j - 1) > 2048);
        }
    }
}

TEST(LogoShrink, LargePicturesAndAspect)
{
    LogoPixels out;
    Bytes wide(size_t(4096) * 1000 * 4, 255);
    ASSERT_TRUE(fxbrand::ShrinkPremultiply(wide.data(), 4096, 1000, out));
    EXPECT_EQ(out.width, 2048);
    EXPECT_EQ(out.height, 500);
    EXPECT_EQ(out.shrink, 2);
    EXPECT_FLOAT_EQ(out.aspect, 4.096f);
    EXPECT_EQ(out.rgba.size(), size_t(2048) * 500 * 4);

    Bytes strip(size_t(5000) * 100 * 4, 255);
    ASSERT_TRUE(fxbrand::ShrinkPremultiply(strip.data(), 5000, 100, out));
    EXPECT_EQ(out.shrink, 3);
    EXPECT_EQ(out.width, 1666);
    EXPECT_EQ(out.height, 33);
    EXPECT_FLOAT_EQ(out.aspect, 50.0f);

    // Fewer rows than the factor: the block averages only rows that exist.
    Bytes line(size_t(7000) * 4);
    for (int x = 0; x < 7000; ++x)
    {
        uint8_t v = x % 4 == 0 ? 200 : 100;
        line[x * 4 + 0] = line[x * 4 + 1] = line[x * 4 + 2] = v;
        line[x * 4 + 3] = 255;
    }
    ASSERT_TRUE(fxbrand::ShrinkPremultiply(line.data(), 7000, 1, out));
    EXPECT_EQ(out.shrink, 4);
    EXPECT_EQ(out.width, 1750);
    EXPECT_EQ(out.height, 1);
    EXPECT_EQ(out.rgba[0], 125); // (200 + 3 * 100) / 4
    EXPECT_EQ(out.rgba[3], 255);
}

TEST(LogoShrink, PremultipliedAverages)
{
    LogoPixels out;
    ASSERT_TRUE(fxbrand::ShrinkPremultiply(kQuad.data(), 2, 2, out));
    EXPECT_EQ(Of(out.rgba),
              (Bytes{255, 0, 0, 255, 128, 0, 0, 128, 0, 0, 0, 0, 100, 100, 100, 255}));

    // Averaging happens on premultiplied values: a 4100 x 2 picture of one
    // opaque white and one transparent white column pair per block.
    Bytes two(size_t(4100) * 2 * 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4100; ++x)
        {
            uint8_t* p = &two[(size_t(y) * 4100 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = x % 2 ? 0 : 255;
        }
    ASSERT_TRUE(fxbrand::ShrinkPremultiply(two.data(), 4100, 2, out));
    EXPECT_EQ(out.shrink, 3);
    // Block 0 covers columns 0..2 of rows 0..1 (two of three opaque) but the
    // picture has only 2 rows: 4 of 6 pixels opaque -> 170.
    EXPECT_EQ(Bytes(out.rgba.begin(), out.rgba.begin() + 4), (Bytes{170, 170, 170, 170}));

    EXPECT_FALSE(fxbrand::ShrinkPremultiply(nullptr, 1, 1, out));
    EXPECT_FALSE(fxbrand::ShrinkPremultiply(kQuad.data(), 0, 2, out));
    EXPECT_TRUE(out.rgba.empty());
}

// --- the five formats ---------------------------------------------------------------------

TEST(LogoDecode, EveryFormatTopRowFirstPremultiplied)
{
    const Bytes expected = {255, 0, 0, 255, 128, 0, 0, 128, 0, 0, 0, 0, 100, 100, 100, 255};
    LogoPixels out;
    ASSERT_TRUE(Decode(Png(2, 2, kQuad), out));
    EXPECT_EQ(Of(out.rgba), expected);
    EXPECT_FLOAT_EQ(out.aspect, 1.0f);

    ASSERT_TRUE(Decode(Tga32(2, 2, kQuad), out));
    EXPECT_EQ(Of(out.rgba), expected);

    // BMP without alpha: every pixel opaque, rows still top first.
    ASSERT_TRUE(Decode(Bmp24(2, 2, kQuad), out));
    EXPECT_EQ(Of(out.rgba),
              (Bytes{255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 100, 100, 100, 255}));

    ASSERT_TRUE(Decode(Gif1x1(), out));
    EXPECT_EQ(Of(out.rgba), (Bytes{255, 0, 0, 255}));

    for (const char* name : {"tiny.jpg", "progressive.jpg"})
    {
        ASSERT_TRUE(Decode(Fixture(name), out)) << name;
        EXPECT_EQ(out.width, 13);
        EXPECT_EQ(out.height, 7);
        EXPECT_EQ(out.rgba[3], 255);
    }

    // Files written by a common encoder: grey, palette and 16-bit PNG, 32-bit
    // BMP, a palette GIF, RLE TGA.
    for (const char* name : {"seeds/gray.png", "seeds/palette.png", "seeds/rgba16.png",
                             "seeds/rgba32.bmp", "seeds/palette.gif", "seeds/rle.tga"})
    {
        const Bytes b = Fixture(name);
        ASSERT_TRUE(Decode(b, out)) << name;
        EXPECT_EQ(out.rgba.size(), size_t(out.width) * out.height * 4) << name;
        EXPECT_GE(out.width, 13) << name;
    }

    // A wide PNG keeps its aspect through the gate and the decoder.
    const Bytes row(size_t(300) * 7 * 4, 200);
    ASSERT_TRUE(Decode(Png(300, 7, row), out));
    EXPECT_FLOAT_EQ(out.aspect, 300.0f / 7.0f);
}

// --- bad files ---------------------------------------------------------------------------

TEST(LogoGate, RefusesBeforeTheDecoderAllocates)
{
    Bytes bigJpeg = Fixture("tiny.jpg");
    const size_t sof = JpegSegment(bigJpeg, 0xc0);
    ASSERT_NE(sof, 0u);
    bigJpeg[sof + 5] = bigJpeg[sof + 6] = bigJpeg[sof + 7] = bigJpeg[sof + 8] = 0xff;

    Bytes bmpTall = Bmp24(1, 1, {1, 2, 3, 255});
    bmpTall[22] = 0, bmpTall[23] = 0, bmpTall[24] = 0, bmpTall[25] = 0x80; // height INT_MIN
    Bytes bmpWide = Bmp24(1, 1, {1, 2, 3, 255});
    bmpWide[18] = 0x01, bmpWide[19] = 0x40; // width 16385
    Bytes gifHuge = Gif1x1();
    gifHuge[6] = gifHuge[7] = gifHuge[8] = gifHuge[9] = 0xff;
    Bytes tgaHuge = Tga32(1, 1, {1, 2, 3, 4});
    tgaHuge[12] = tgaHuge[13] = 0xff;
    Bytes cgbi = {137, 80, 78, 71, 13, 10, 26, 10};
    PngChunk(cgbi, "CgBI", {0, 0, 0, 0}, 4);
    {
        Bytes tail = PngHeader(20000, 20000);
        cgbi.insert(cgbi.end(), tail.begin() + 8, tail.end());
    }

    struct Case
    {
        const char* name;
        Bytes bytes;
        ImageFormat format;
    } cases[] = {
        {"empty", {}, ImageFormat::Unknown},
        {"one byte", {0x89}, ImageFormat::Unknown},
        {"text", {'h', 'e', 'l', 'l', 'o'}, ImageFormat::Unknown},
        {"png signature only", {137, 80, 78, 71, 13, 10, 26, 10}, ImageFormat::Png},
        {"png 16385 wide", PngHeader(16385, 1), ImageFormat::Png},
        {"png 16384 x 16384", PngHeader(16384, 16384), ImageFormat::Png},
        {"png 8000 x 8001", PngHeader(8000, 8001), ImageFormat::Png},
        {"png 0 x 5", PngHeader(0, 5), ImageFormat::Png},
        {"png 4G wide", PngHeader(0xffffffffu, 1), ImageFormat::Png},
        {"png behind CgBI", cgbi, ImageFormat::Png},
        {"jpeg 65535 x 65535", bigJpeg, ImageFormat::Jpeg},
        {"jpeg soi only", {0xff, 0xd8}, ImageFormat::Jpeg},
        {"bmp height INT_MIN", bmpTall, ImageFormat::Bmp},
        {"bmp 16385 wide", bmpWide, ImageFormat::Bmp},
        {"gif 65535 x 65535", gifHuge, ImageFormat::Gif},
        {"tga 65535 wide", tgaHuge, ImageFormat::Tga},
    };
    for (const Case& c : cases)
    {
        const fxbrand::ImageCheck check = fxbrand::CheckImage(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(check.ok) << c.name;
        EXPECT_EQ(check.format, c.format) << c.name;
        fxbrand::detail::ResetLargestDecoderAllocation();
        LogoPixels out;
        EXPECT_FALSE(Decode(c.bytes, out)) << c.name;
        EXPECT_TRUE(out.rgba.empty());
        EXPECT_EQ(fxbrand::detail::LargestDecoderAllocation(), 0u) << c.name;
    }

    // The limits themselves pass: 16384 on a side, 64 million pixels in all.
    EXPECT_TRUE(fxbrand::CheckImage(PngHeader(16384, 3906).data(), 33).ok);
    EXPECT_TRUE(fxbrand::CheckImage(PngHeader(8000, 8000).data(), 33).ok);
    EXPECT_TRUE(fxbrand::CheckImage(PngHeader(1, 16384).data(), 33).ok);
}

TEST(LogoGate, JpegHuffmanCountsPast256AreRefused)
{
    const Bytes good = Fixture("tiny.jpg");
    ASSERT_TRUE(fxbrand::CheckImage(good.data(), good.size()).ok);
    EXPECT_FALSE(fxbrand::JpegHasBadHuffmanTable(good.data(), good.size()));

    // Counts of the first table raised to 255 + 255: the decoder would write
    // 510 code sizes into a table of 257.
    Bytes bad = good;
    const size_t dht = JpegSegment(bad, 0xc4);
    ASSERT_NE(dht, 0u);
    bad[dht + 5] = 255;
    bad[dht + 6] = 255;
    EXPECT_TRUE(fxbrand::JpegHasBadHuffmanTable(bad.data(), bad.size()));
    const fxbrand::ImageCheck check = fxbrand::CheckImage(bad.data(), bad.size());
    EXPECT_FALSE(check.ok);
    EXPECT_STREQ(check.reason, "bad Huffman table");

    // One table: class/slot byte, counts for lengths 1 and 2 (the other 14
    // are 0), then `values` value bytes.
    auto table = [](Bytes& b, uint8_t q, uint8_t c1, uint8_t c2, size_t values)
    {
        b.insert(b.end(), {q, c1, c2});
        b.insert(b.end(), 14 + values, 0);
    };
    auto segment = [](Bytes body, bool fill)
    {
        Bytes s = fill ? Bytes{0xff, 0xff, 0xc4} : Bytes{0xff, 0xc4};
        Put16le(s, 0); // placeholder for the big-endian length
        const uint32_t length = uint32_t(body.size() + 2);
        s[s.size() - 2] = uint8_t(length >> 8);
        s[s.size() - 1] = uint8_t(length);
        s.insert(s.end(), body.begin(), body.end());
        return s;
    };

    // The same table behind the frame header (as between progressive scans),
    // reached through fill bytes.
    Bytes body;
    table(body, 0x10, 200, 200, 0);
    Bytes late = good;
    const Bytes lateSegment = segment(body, true);
    late.insert(late.end() - 2, lateSegment.begin(), lateSegment.end());
    EXPECT_TRUE(fxbrand::JpegHasBadHuffmanTable(late.data(), late.size()));

    // A second table in the same segment, after a valid first one.
    body.clear();
    table(body, 0x00, 1, 0, 1);
    table(body, 0x10, 130, 130, 0);
    const Bytes second = segment(body, false);
    EXPECT_TRUE(fxbrand::JpegHasBadHuffmanTable(second.data(), second.size()));

    // Exactly 256 values is a full table, not an overflow.
    body.clear();
    table(body, 0x11, 128, 128, 256);
    const Bytes full = segment(body, false);
    EXPECT_FALSE(fxbrand::JpegHasBadHuffmanTable(full.data(), full.size()));
}

TEST(LogoGate, CompressedDataCannotReserveHugeBuffers)
{
    // A 1 x 1 PNG whose zlib stream inflates to 64 MiB: a literal, then
    // length-258 distance-1 copies in a fixed-Huffman block.
    struct Bits
    {
        Bytes out;
        uint32_t acc = 0;
        int n = 0;
        void Put(uint32_t v, int count) // least significant bit first
        {
            for (int i = 0; i < count; ++i)
            {
                acc |= ((v >> i) & 1u) << n;
                if (++n == 8) out.push_back(uint8_t(acc)), acc = 0, n = 0;
            }
        }
        void Code(uint32_t code, int len) // Huffman codes go most significant bit first
        {
            for (int i = len - 1; i >= 0; --i)
                Put((code >> i) & 1u, 1);
        }
    } bits;
    bits.out = {0x78, 0x01};
    bits.Put(1, 1);     // final block
    bits.Put(1, 2);     // fixed Huffman
    bits.Code(0x30, 8); // literal 0
    for (int i = 0; i < (64 << 20) / 258; ++i)
    {
        bits.Code(0xc5, 8); // length 258
        bits.Code(0, 5);    // distance 1
    }
    bits.Code(0, 7); // end of block
    bits.Put(0, 8);
    Bytes bomb = PngHeader(1, 1);
    PngChunk(bomb, "IDAT", bits.out, uint32_t(bits.out.size()));
    PngChunk(bomb, "IEND", {}, 0);

    // A 1 x 1 PNG whose data chunk claims a gigabyte it does not have.
    Bytes liar = PngHeader(1, 1);
    PngChunk(liar, "IDAT", {0x78, 0x01, 1, 0, 0, 0xff, 0xff}, 0x3fffffff);

    for (const Bytes* b : {&bomb, &liar})
    {
        ASSERT_TRUE(fxbrand::CheckImage(b->data(), b->size()).ok);
        fxbrand::detail::ResetLargestDecoderAllocation();
        LogoPixels out;
        EXPECT_FALSE(Decode(*b, out));
        EXPECT_LT(fxbrand::detail::LargestDecoderAllocation(), b->size() * 2 + (2u << 20));
    }
}

TEST(LogoGate, DamagedPicturesFailOrDecodeWhole)
{
    // Cut pictures of every format, at every length: never a crash, and a
    // picture that does decode has all its texels.
    const Bytes pictures[] = {Png(2, 2, kQuad), Bmp24(2, 2, kQuad),  Tga32(2, 2, kQuad),
                              Gif1x1(),         Fixture("tiny.jpg"), Fixture("progressive.jpg")};
    for (const Bytes& full : pictures)
    {
        for (size_t n = 0; n < full.size(); ++n)
        {
            LogoPixels out;
            const Bytes cut(full.begin(), full.begin() + n);
            if (Decode(cut, out))
            {
                EXPECT_EQ(out.rgba.size(), size_t(out.width) * out.height * 4);
            }
        }
    }
    LogoPixels out;
    const Bytes png = Png(2, 2, kQuad);
    EXPECT_FALSE(Decode(Bytes(png.begin(), png.begin() + 40), out)); // cut inside IDAT

    // Scans that name Huffman tables the file never defines (found by
    // fuzzing): they decode from zeroed tables instead of stale memory.
    // The heap is first left full of 0xff where the decoder's state will be
    // placed (a plain allocator hands the same block back), as a host's
    // long-used heap would be.
    for (const char* name :
         {"crash-jpeg-undefined-huffman.jpg", "jpeg-scan-names-undefined-table.jpg"})
    {
        const Bytes b = Fixture(name);
        ASSERT_FALSE(b.empty()) << name;
        fxbrand::detail::ResetLargestDecoderAllocation();
        Decode(Fixture("tiny.jpg"), out);
        const size_t stateSize = fxbrand::detail::LargestDecoderAllocation();
        void* stale = std::malloc(stateSize);
        std::memset(stale, 0xff, stateSize);
        std::free(stale);
        if (Decode(b, out))
        {
            EXPECT_EQ(out.rgba.size(), size_t(out.width) * out.height * 4);
        }
    }
}

TEST(LogoFile, ReadsOnlyWholeFilesWithinTheLimit)
{
    const fs::path dir = fs::temp_directory_path() / ("logo_file_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto path = [&](const char* n) { return (dir / n).string(); };
    const Bytes png = Png(2, 2, kQuad);
    std::ofstream(path("ok.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::ofstream(path("empty.png"), std::ios::binary);
    {
        // One byte over the limit, sparse: refused from its size alone.
        std::ofstream big(path("big.png"), std::ios::binary);
        big.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    fs::resize_file(path("big.png"), fxbrand::kMaxImageFileBytes + 1);
    fs::create_directories(path("folder.png"));

    LogoPixels out;
    EXPECT_TRUE(fxbrand::LoadLogoFile(path("ok.png"), out));
    EXPECT_EQ(out.width, 2);
    for (const char* bad : {"empty.png", "big.png", "folder.png", "missing.png"})
    {
        fxbrand::detail::ResetLargestDecoderAllocation();
        EXPECT_FALSE(fxbrand::LoadLogoFile(path(bad), out)) << bad;
        EXPECT_TRUE(out.rgba.empty());
        EXPECT_EQ(fxbrand::detail::LargestDecoderAllocation(), 0u) << bad;
    }
    EXPECT_FALSE(fxbrand::LoadLogoFile("", out));
    fs::remove_all(dir);
}
