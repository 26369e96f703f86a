// The character map as stb_truetype reads it: the encoding records, then only
// the subtable it selects (the last Unicode one), in the formats its glyph
// lookup understands. Other formats make every lookup give glyph 0 without
// reading further, so they pass.
#include "framework/Brand/fontgate/FontGateFace.h"

namespace fxbrand
{
namespace fontgate
{
namespace
{
// Format 4: segment arrays, the binary search over them, and every
// idRangeOffset target a code point of a segment can reach.
bool CheckFormat4(const Face& face, uint64_t sub, FontGateReport& report)
{
    const Table& cmap = face.cmap;
    if (!cmap.Has(sub, 14)) return Fail(report, "cmap format 4: header outside cmap");
    const uint8_t* p = face.At(cmap, sub);
    const uint32_t segments = U16(p + 6) >> 1;
    const uint32_t searchRange = U16(p + 8) >> 1;
    const uint32_t entrySelector = U16(p + 10);
    const uint32_t rangeShift = U16(p + 12) >> 1;
    // Each lookup loops entrySelector times; real fonts need at most 16.
    if (entrySelector > 16) return Fail(report, "cmap format 4: entrySelector too large");
    if (segments == 0) return Fail(report, "cmap format 4: no segments");
    // endCount, reservedPad, startCount, idDelta, idRangeOffset.
    if (!cmap.Has(sub + 14, 8ull * segments + 2))
        return Fail(report, "cmap format 4: segment arrays outside cmap");

    // The search starts at segment 0 or rangeShift and moves forward by the
    // halved searchRange at most entrySelector times.
    uint64_t last = rangeShift;
    for (uint32_t k = 1, step = searchRange; k <= entrySelector; ++k)
        last += (step >>= 1);
    if (last >= segments) return Fail(report, "cmap format 4: search leaves the segments");

    const uint64_t ends = sub + 14, starts = ends + 2ull * segments + 2;
    const uint64_t rangeOffsets = starts + 4ull * segments;
    for (uint32_t i = 0; i < segments; ++i)
    {
        const uint32_t end = U16(face.At(cmap, ends + 2ull * i));
        const uint32_t start = U16(face.At(cmap, starts + 2ull * i));
        const uint32_t offset = U16(face.At(cmap, rangeOffsets + 2ull * i));
        if (offset == 0 || start > end) continue;
        const uint64_t target = rangeOffsets + 2ull * i + offset;
        if (!cmap.Has(target, 2ull * (end - start) + 2))
            return Fail(report, "cmap format 4: glyph index array outside cmap");
    }
    return true;
}

bool CheckSubtable(const Face& face, uint64_t sub, FontGateReport& report)
{
    const Table& cmap = face.cmap;
    if (!cmap.Has(sub, 2)) return Fail(report, "cmap: subtable outside cmap");
    const uint8_t* p = face.At(cmap, sub);
    switch (U16(p))
    {
    case 0:
    {
        if (!cmap.Has(sub, 4)) return Fail(report, "cmap format 0: header outside cmap");
        const uint32_t length = U16(p + 2);
        if (length > 6 && !cmap.Has(sub, length))
            return Fail(report, "cmap format 0: table outside cmap");
        return true;
    }
    case 4:
        return CheckFormat4(face, sub, report);
    case 6:
        if (!cmap.Has(sub, 10) || !cmap.Has(sub + 10, 2ull * U16(p + 8)))
            return Fail(report, "cmap format 6: table outside cmap");
        return true;
    case 12:
    case 13:
        if (!cmap.Has(sub, 16) || !cmap.Has(sub + 16, 12ull * U32(p + 12)))
            return Fail(report, "cmap format 12/13: groups outside cmap");
        return true;
    default:
        return true;
    }
}
} // namespace

bool CheckCmap(const Face& face, FontGateReport& report)
{
    const Table& cmap = face.cmap;
    if (!cmap.Has(0, 4)) return Fail(report, "cmap: too short");
    const uint32_t records = U16(face.At(cmap, 2));
    if (!cmap.Has(4, 8ull * records)) return Fail(report, "cmap: encoding records outside cmap");

    bool found = false;
    uint64_t chosen = 0;
    for (uint32_t i = 0; i < records; ++i)
    {
        const uint8_t* rec = face.At(cmap, 4 + 8ull * i);
        const uint16_t platform = U16(rec), encoding = U16(rec + 2);
        // Windows Unicode BMP or full repertoire, or any Unicode-platform
        // record; the last one wins.
        if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)
        {
            chosen = U32(rec + 4);
            found = true;
        }
    }
    if (!found) return Fail(report, "cmap: no Unicode subtable");
    return CheckSubtable(face, chosen, report);
}
} // namespace fontgate
} // namespace fxbrand
