#pragma once
// The layout of a font file's directories, read the same way by the font
// gate and the name reader:
//
//   a collection ("ttcf")  tag, version, face count, then one 32-bit offset
//                          per face from byte 12 on;
//   a face's directory     12 bytes (sfnt version, table count, search
//                          fields), then one 16-byte record per table: tag,
//                          checksum, offset, length.
//
// These read only bytes the caller has checked are there.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/Brand/ByteReader.h"

namespace fxbrand
{
constexpr uint64_t kSfntFaceOffsets = 12; // where a collection's face offsets start
constexpr uint64_t kSfntHeaderBytes = 12; // a face directory's header
constexpr uint64_t kSfntRecordBytes = 16; // one table record

// `header`: the first 12 bytes of a file.
inline bool IsSfntCollection(const uint8_t* header)
{
    return std::memcmp(header, "ttcf", 4) == 0;
}
inline uint32_t SfntCollectionVersion(const uint8_t* header)
{
    return BigU32(header + 4);
}
inline uint32_t SfntCollectionFaces(const uint8_t* header)
{
    return BigU32(header + 8);
}

// `header`: the 12 bytes of a face's directory header.
inline uint16_t SfntTableCount(const uint8_t* header)
{
    return BigU16(header + 4);
}

struct SfntTableRecord
{
    const uint8_t* tag; // 4 bytes
    uint32_t offset;    // from the start of the file
    uint32_t length;
};

// Calls visit(SfntTableRecord) for each of the `count` records at `records`,
// in file order, until it returns false; returns false then, else true.
template <class Visit> bool ForEachSfntTable(const uint8_t* records, size_t count, Visit&& visit)
{
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* rec = records + kSfntRecordBytes * i;
        if (!visit(SfntTableRecord{rec, BigU32(rec + 8), BigU32(rec + 12)})) return false;
    }
    return true;
}
} // namespace fxbrand
