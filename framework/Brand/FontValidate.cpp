#include "framework/Brand/FontValidate.h"

#include <cstring>

namespace fxbrand
{
namespace
{
uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
uint32_t U32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct Table
{
    uint64_t offset = 0;
    uint64_t length = 0;
    bool present = false;
};

bool Fits(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

// The face's start, or false when the header does not name one inside the file.
bool FaceOffset(const uint8_t* data, size_t size, int faceIndex, uint64_t& offset)
{
    if (faceIndex < 0 || size < 12) return false;
    if (std::memcmp(data, "ttcf", 4) == 0)
    {
        const uint32_t version = U32(data + 4);
        if (version != 0x00010000 && version != 0x00020000) return false;
        if (static_cast<uint32_t>(faceIndex) >= U32(data + 8)) return false;
        const uint64_t at = 12 + 4ull * static_cast<uint64_t>(faceIndex);
        if (!Fits(at, 4, size)) return false;
        offset = U32(data + at);
        return true;
    }
    offset = 0;
    return faceIndex == 0;
}
} // namespace

bool ValidateFontFile(const uint8_t* data, size_t size, int faceIndex)
{
    uint64_t face = 0;
    if (!data || !FaceOffset(data, size, faceIndex, face) || !Fits(face, 12, size)) return false;
    const uint8_t* tag = data + face;
    const bool sfnt = U32(tag) == 0x00010000 || std::memcmp(tag, "true", 4) == 0 ||
                      std::memcmp(tag, "OTTO", 4) == 0;
    if (!sfnt) return false;
    const uint16_t count = U16(data + face + 4);
    if (count == 0 || !Fits(face + 12, 16ull * count, size)) return false;

    Table cmap, head, hhea, hmtx, maxp, loca, glyf, cff;
    for (uint16_t i = 0; i < count; ++i)
    {
        const uint8_t* rec = data + face + 12 + 16ull * i;
        Table t{U32(rec + 8), U32(rec + 12), true};
        if (!Fits(t.offset, t.length, size)) return false;
        if (!std::memcmp(rec, "cmap", 4))
            cmap = t;
        else if (!std::memcmp(rec, "head", 4))
            head = t;
        else if (!std::memcmp(rec, "hhea", 4))
            hhea = t;
        else if (!std::memcmp(rec, "hmtx", 4))
            hmtx = t;
        else if (!std::memcmp(rec, "maxp", 4))
            maxp = t;
        else if (!std::memcmp(rec, "loca", 4))
            loca = t;
        else if (!std::memcmp(rec, "glyf", 4))
            glyf = t;
        else if (!std::memcmp(rec, "CFF ", 4))
            cff = t;
    }
    if (!cmap.present || cmap.length < 4 || head.length < 54 || hhea.length < 36 ||
        maxp.length < 6 || !hmtx.present)
        return false;

    // Horizontal metrics: a usable vertical extent and every long metric inside hmtx.
    const uint8_t* hh = data + hhea.offset;
    const int ascent = static_cast<int16_t>(U16(hh + 4));
    const int descent = static_cast<int16_t>(U16(hh + 6));
    const uint16_t longMetrics = U16(hh + 34);
    if (ascent - descent <= 0 || longMetrics == 0 || 4ull * longMetrics > hmtx.length) return false;

    // Character map: the encoding records and the start of every subtable.
    const uint8_t* cm = data + cmap.offset;
    const uint16_t encodings = U16(cm + 2);
    if (4 + 8ull * encodings > cmap.length) return false;
    for (uint16_t i = 0; i < encodings; ++i)
        if (uint64_t(U32(cm + 4 + 8 * i + 4)) + 4 > cmap.length) return false;

    const uint16_t glyphs = U16(data + maxp.offset + 4);
    if (glyphs > longMetrics && 4ull * longMetrics + 2ull * (glyphs - longMetrics) > hmtx.length)
        return false;
    if (glyf.present)
    {
        // Glyph locations: the whole index and every location inside glyf.
        const int16_t format = static_cast<int16_t>(U16(data + head.offset + 50));
        if (format != 0 && format != 1) return false;
        const uint64_t entry = format == 0 ? 2 : 4;
        if ((uint64_t(glyphs) + 1) * entry > loca.length) return false;
        const uint8_t* lo = data + loca.offset;
        for (uint32_t g = 0; g <= glyphs; ++g)
        {
            const uint64_t at = format == 0 ? 2ull * U16(lo + 2 * g) : U32(lo + 4 * g);
            if (at > glyf.length) return false;
        }
        return true;
    }
    return cff.present && cff.length >= 4;
}
} // namespace fxbrand
