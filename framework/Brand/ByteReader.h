#pragma once
// Reading numbers out of file bytes that come from outside: font files (the
// font gate and the name reader) and logo pictures (the picture gate).
//
//   BigU16 / BigS16 / BigU32   a big-endian number at p, for bytes whose
//                              bounds the caller has already checked.
//   ByteReader                 a cursor over size bytes that never reads past
//                              them: past the end a byte reads as 0 and the
//                              position stays put (as a decoder reading a
//                              memory buffer sees it); At* reads at an offset
//                              give 0 unless every byte is inside.
#include <cstddef>
#include <cstdint>

namespace fxbrand
{
inline uint16_t BigU16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline int16_t BigS16(const uint8_t* p)
{
    return static_cast<int16_t>(BigU16(p));
}
inline uint32_t BigU32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

class ByteReader
{
  public:
    ByteReader(const uint8_t* data, size_t size) : data(data), size(data ? size : 0) {}

    // True when `count` bytes at `offset` lie inside.
    bool Has(uint64_t offset, uint64_t count) const
    {
        return offset <= size && count <= size - offset;
    }
    uint16_t U16At(uint64_t offset) const { return Has(offset, 2) ? BigU16(data + offset) : 0; }
    uint32_t U32At(uint64_t offset) const { return Has(offset, 4) ? BigU32(data + offset) : 0; }

    bool AtEnd() const { return pos >= size; }
    size_t Left() const { return size - pos; }
    uint32_t U8() { return pos < size ? data[pos++] : 0; }
    uint32_t U16be()
    {
        const uint32_t hi = U8();
        return (hi << 8) | U8();
    }
    uint32_t U16le()
    {
        const uint32_t lo = U8();
        return lo | (U8() << 8);
    }
    uint32_t U32be()
    {
        const uint32_t hi = U16be();
        return (hi << 16) | U16be();
    }
    uint32_t U32le()
    {
        const uint32_t lo = U16le();
        return lo | (U16le() << 16);
    }
    // False, moving nowhere, when the skip would leave the data.
    bool Skip(uint64_t n)
    {
        if (n > size - pos) return false;
        pos += static_cast<size_t>(n);
        return true;
    }

  private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};
} // namespace fxbrand
