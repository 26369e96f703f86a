/*
 * Decides whether a font file may be handed to stb_truetype. CheckFontFile locates the face,
 * copies the table positions into a Face, then checks metrics, cmap, outlines and kerning in that
 * order, since later checks use what earlier ones stored there. The first failure ends the run
 * with its reason in the report, and ValidateFontFile logs that reason and returns the verdict.
 */
#include "framework/Brand/FontValidate.h"

#include "ffgl/HostLog.h"

#include <cmath>
#include <cstring>

#include "framework/Brand/FontGate.h"

namespace fxbrand
{
namespace fontgate
{
// Measures how far out a coordinate lies in units of the face's height: 3000 with a height of 1000
// gives 3. CheckMetrics must have run first, because it ensures the divisor is above zero. A NaN
// fails the final comparison and is refused.
bool NoteCoordinate(const Face& face, double coordinate, FontGateReport& report)
{
    const double ratio = std::fabs(coordinate) / face.unitsHeight;
    if (ratio > report.maxCoordinateRatio) report.maxCoordinateRatio = ratio;
    return ratio <= kMaxCoordinateRatio || Fail(report, "outline coordinate too far out");
}
} // namespace fontgate

namespace
{
using namespace fontgate;

bool Fits(uint64_t offset, uint64_t length, uint64_t size)
{
    // Subtracting after the first test cannot wrap, whereas offset + length could.
    return offset <= size && length <= size - offset;
}

// The face's start as stbtt_GetFontOffsetForIndex finds it.
bool FaceOffset(const uint8_t* data, size_t size, int faceIndex, uint64_t& offset,
                FontGateReport& report)
{
    if (faceIndex < 0 || size < 12) return Fail(report, "file too short or bad face index");
    if (std::memcmp(data, "ttcf", 4) == 0)
    {
        const uint32_t version = U32(data + 4);
        if (version != 0x00010000 && version != 0x00020000)
            return Fail(report, "collection: unknown version");
        // stb_truetype compares the face index with the count as a signed number.
        const int32_t count = static_cast<int32_t>(U32(data + 8));
        // A count of 0x80000000 or more turns negative here, so no face index passes.
        if (faceIndex >= count) return Fail(report, "collection: no such face");
        const uint64_t at = 12 + 4ull * static_cast<uint64_t>(faceIndex);
        if (!Fits(at, 4, size)) return Fail(report, "collection: face offset outside the file");
        offset = U32(data + at);
        // stb_truetype returns the offset as an int, which a larger value would turn negative.
        if (offset > 0x7FFFFFFF) return Fail(report, "collection: face offset outside the file");
        return true;
    }
    offset = 0;
    return faceIndex == 0 || Fail(report, "single font: no such face");
}

bool IsSfntTag(const uint8_t* tag)
{
    return U32(tag) == 0x00010000 || std::memcmp(tag, "true", 4) == 0 ||
           std::memcmp(tag, "OTTO", 4) == 0;
}

bool ReadDirectory(const uint8_t* data, size_t size, uint64_t start, Face& face,
                   FontGateReport& report)
{
    if (!Fits(start, 12, size)) return Fail(report, "directory outside the file");
    if (!IsSfntTag(data + start)) return Fail(report, "directory: not a TrueType or OpenType face");
    const uint16_t count = U16(data + start + 4);
    // The header takes 12 bytes and each record 16, so three tables need 60 bytes from start.
    if (count == 0 || !Fits(start + 12, 16ull * count, size))
        return Fail(report, "directory: table records outside the file");

    struct Wanted
    {
        const char* tag;
        Table* table;
        bool seen;
    } wanted[] = {{"cmap", &face.cmap, false}, {"head", &face.head, false},
                  {"hhea", &face.hhea, false}, {"hmtx", &face.hmtx, false},
                  {"maxp", &face.maxp, false}, {"loca", &face.loca, false},
                  {"glyf", &face.glyf, false}, {"kern", &face.kern, false},
                  {"GPOS", &face.gpos, false}, {"CFF ", &face.cff, false}};
    for (uint16_t i = 0; i < count; ++i)
    {
        const uint8_t* rec = data + start + 12 + 16ull * i;
        const Table t{U32(rec + 8), U32(rec + 12)};
        // Tables with a tag not wanted below are held to the same bounds.
        if (!Fits(t.offset, t.length, size))
            return Fail(report, "directory: table outside the file");
        for (Wanted& w : wanted)
            if (!w.seen && std::memcmp(rec, w.tag, 4) == 0)
            {
                // stb_truetype stops at the first record with the tag.
                *w.table = t;
                w.seen = true;
            }
    }
    return true;
}

// head, hhea, maxp and hmtx: what initialisation, metrics and scaling read.
bool CheckMetrics(Face& face, FontGateReport& report)
{
    if (!face.cmap.Present() || !face.head.Present() || !face.hhea.Present() ||
        !face.hmtx.Present() || !face.maxp.Present())
        return Fail(report, "a required table is missing");
    if (face.head.length < 54) return Fail(report, "head: too short");
    // The hhea and maxp minimums end exactly at the last field read below: 34 + 2 and 4 + 2 bytes.
    if (face.hhea.length < 36) return Fail(report, "hhea: too short");
    if (face.maxp.length < 6) return Fail(report, "maxp: too short");

    const int ascent = S16(face.At(face.hhea, 4));
    const int descent = S16(face.At(face.hhea, 6));
    // Descent is normally negative, so 800 and -200 give a height of 1000.
    face.unitsHeight = ascent - descent;
    if (face.unitsHeight <= 0) return Fail(report, "hhea: no vertical extent");

    face.numGlyphs = U16(face.At(face.maxp, 4));
    report.glyphs = face.numGlyphs;
    if (face.numGlyphs == 0) return Fail(report, "maxp: no glyphs");

    const uint32_t longMetrics = U16(face.At(face.hhea, 34));
    // Glyphs past the long metrics reuse the last one's advance, so there must be at least one;
    // the upper bound keeps the subtraction below from wrapping.
    if (longMetrics == 0 || longMetrics > face.numGlyphs)
        return Fail(report, "hhea: numberOfHMetrics outside 1 .. numGlyphs");
    // A long metric takes 4 bytes and each remaining glyph 2: 3 long metrics for 10 glyphs need 12
    // + 14 = 26.
    if (!face.hmtx.Has(0, 4ull * longMetrics + 2ull * (face.numGlyphs - longMetrics)))
        return Fail(report, "hmtx: shorter than its metrics");
    return true;
}
} // namespace

FontGateReport CheckFontFile(const uint8_t* data, size_t size, int faceIndex)
{
    FontGateReport report;
    Face face;
    face.file = data;
    face.size = size;
    uint64_t start = 0;
    if (!data) return Fail(report, "no data"), report;
    if (!FaceOffset(data, size, faceIndex, start, report) ||
        !ReadDirectory(data, size, start, face, report) || !CheckMetrics(face, report) ||
        !CheckCmap(face, report))
        return report;

    // With both kinds of outline present stb_truetype reads glyf, so its presence decides which
    // check runs.
    if (face.glyf.Present())
    {
        if (!CheckGlyf(face, report)) return report;
    }
    else
    {
        report.cff = true;
        if (!face.cff.Present()) return Fail(report, "no outlines stb_truetype reads"), report;
        if (!CheckCff(face, report)) return report;
    }
    report.ok = CheckKerning(face, report);
    return report;
}

bool ValidateFontFile(const uint8_t* data, size_t size, int faceIndex)
{
    const FontGateReport report = CheckFontFile(data, size, faceIndex);
    if (!report.ok) ffgl::HostLog("font refused: %s", report.failure);
    return report.ok;
}
} // namespace fxbrand
