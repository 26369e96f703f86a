#pragma once
// The pieces of the font gate (FontValidate.h): the face under inspection and
// one check per family of tables, each in its own file. Every check reads the
// file only through the bounds it has established itself.
#include <cstdint>

#include "framework/Brand/fontgate/FontValidate.h"

namespace fxbrand
{
namespace fontgate
{
inline uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline int16_t S16(const uint8_t* p)
{
    return static_cast<int16_t>(U16(p));
}
inline uint32_t U32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A table as stb_truetype finds it: the first directory record with its tag.
// stb_truetype takes an offset of 0 for a missing table.
struct Table
{
    uint32_t offset = 0;
    uint32_t length = 0;
    bool Present() const { return offset != 0; }
    // True when `count` bytes at `at` (relative to the table) lie inside it.
    bool Has(uint64_t at, uint64_t count) const { return at <= length && count <= length - at; }
};

// One face of a font file whose directory has been checked: every table
// record lies inside the file.
struct Face
{
    const uint8_t* file = nullptr;
    uint64_t size = 0;
    Table cmap, head, hhea, hmtx, maxp, loca, glyf, kern, gpos, cff;
    uint32_t numGlyphs = 0;
    int unitsHeight = 0; // ascent - descent from hhea, > 0

    const uint8_t* At(const Table& t, uint64_t offset = 0) const
    {
        return file + t.offset + offset;
    }
};

// Records the first failure and returns false.
inline bool Fail(FontGateReport& report, const char* why)
{
    if (report.failure[0] == '\0') report.failure = why;
    return false;
}

// Keeps the largest |coordinate| / unitsHeight seen; false past the limit.
bool NoteCoordinate(const Face& face, double coordinate, FontGateReport& report);

bool CheckCmap(const Face& face, FontGateReport& report);
bool CheckGlyf(const Face& face, FontGateReport& report);
bool CheckCff(const Face& face, FontGateReport& report);
bool CheckKerning(const Face& face, FontGateReport& report);
} // namespace fontgate
} // namespace fxbrand
