// Kerning as stb_truetype reads it: the GPOS table when the face has one
// (then kern is never read), else the first subtable of kern.
//
// For GPOS, stb_truetype walks every lookup of the lookup list for each pair
// of glyphs; in a pair adjustment lookup it reads each subtable's coverage
// first, whatever the subtable's format, and in format 1 reads the pair set
// offset and the pair count at the coverage index before comparing the index
// with the pair set count. The checks below cover every index a coverage
// table can give for a glyph below numGlyphs.
#include <algorithm>
#include <map>
#include <set>

#include "framework/Brand/fontgate/FontGateFace.h"

namespace fxbrand
{
namespace fontgate
{
namespace
{
// Index reads a check may replay across all pair-set subtables of a face.
constexpr uint64_t kMaxPairSetWork = 1u << 22;

class GposCheck
{
  public:
    GposCheck(const Face& face, FontGateReport& report) : face(face), t(face.gpos), report(report)
    {
    }

    bool Run()
    {
        if (!t.Has(0, 4)) return Fail(report, "GPOS: too short");
        if (BigU16(At(0)) != 1 || BigU16(At(2)) != 0) return true; // not read further
        if (!t.Has(0, 10)) return Fail(report, "GPOS: header outside the table");
        const uint64_t list = BigU16(At(8));
        if (!t.Has(list, 2)) return Fail(report, "GPOS: lookup list outside the table");
        const uint32_t lookups = BigU16(At(list));
        if (!t.Has(list + 2, 2ull * lookups))
            return Fail(report, "GPOS: lookups outside the table");
        uint32_t visited = lookups;
        for (uint32_t i = 0; i < lookups; ++i)
        {
            const uint64_t lookup = list + BigU16(At(list + 2 + 2ull * i));
            if (!t.Has(lookup, 6)) return Fail(report, "GPOS: lookup outside the table");
            if (BigU16(At(lookup)) != 2) continue; // only pair adjustment is read
            const uint32_t subtables = BigU16(At(lookup + 4));
            if (!t.Has(lookup + 6, 2ull * subtables))
                return Fail(report, "GPOS: subtable offsets outside the table");
            visited += subtables;
            // Each kerning lookup walks all of these for every pair of glyphs.
            if (visited > kMaxKerningSubtables) return Fail(report, "GPOS: too many lookups");
            for (uint32_t k = 0; k < subtables; ++k)
                if (!PairSubtable(lookup + BigU16(At(lookup + 6 + 2ull * k)))) return false;
        }
        report.kerningSubtables = visited;
        return true;
    }

  private:
    const uint8_t* At(uint64_t offset) const { return face.At(t, offset); }

    // The largest index the coverage table gives a glyph below numGlyphs, or
    // -1 when it gives none.
    bool Coverage(uint64_t at, int64_t& maxIndex)
    {
        // Subtables may share a coverage table; each is read once.
        const auto known = coverages.find(at);
        if (known != coverages.end()) return maxIndex = known->second, true;
        if (!ReadCoverage(at, maxIndex)) return false;
        coverages[at] = maxIndex;
        return true;
    }

    bool ReadCoverage(uint64_t at, int64_t& maxIndex)
    {
        maxIndex = -1;
        if (!t.Has(at, 2)) return Fail(report, "GPOS: coverage outside the table");
        const uint16_t format = BigU16(At(at));
        if (format != 1 && format != 2) return true; // never matches
        if (!t.Has(at, 4)) return Fail(report, "GPOS: coverage outside the table");
        const uint32_t count = BigU16(At(at + 2));
        if (format == 1)
        {
            if (!t.Has(at + 4, 2ull * count))
                return Fail(report, "GPOS: coverage outside the table");
            maxIndex = int64_t(count) - 1;
            return true;
        }
        if (!t.Has(at + 4, 6ull * count)) return Fail(report, "GPOS: coverage outside the table");
        const int64_t lastGlyph = int64_t(face.numGlyphs) - 1;
        for (uint32_t r = 0; r < count; ++r)
        {
            const uint8_t* rec = At(at + 4 + 6ull * r);
            const int64_t start = BigU16(rec), end = std::min<int64_t>(BigU16(rec + 2), lastGlyph);
            if (start <= end) maxIndex = std::max(maxIndex, int64_t(BigU16(rec + 4)) + end - start);
        }
        return true;
    }

    bool ClassDef(uint64_t at)
    {
        if (!t.Has(at, 2)) return Fail(report, "GPOS: class definition outside the table");
        const uint16_t format = BigU16(At(at));
        bool inside = true;
        if (format == 1)
            inside = t.Has(at, 6) && t.Has(at + 6, 2ull * BigU16(At(at + 4)));
        else if (format == 2)
            inside = t.Has(at, 4) && t.Has(at + 4, 6ull * BigU16(At(at + 2)));
        return inside || Fail(report, "GPOS: class definition outside the table");
    }

    bool PairSubtable(uint64_t at)
    {
        if (!checked.insert(at).second) return true;
        if (!t.Has(at, 4)) return Fail(report, "GPOS: pair subtable outside the table");
        int64_t maxIndex = -1;
        if (!Coverage(at + BigU16(At(at + 2)), maxIndex)) return false;
        if (maxIndex < 0) return true; // stb_truetype skips the subtable
        const uint16_t format = BigU16(At(at));
        if (format != 1 && format != 2) return true;
        if (!t.Has(at, 8)) return Fail(report, "GPOS: pair subtable outside the table");
        if (BigU16(At(at + 4)) != 4 || BigU16(At(at + 6)) != 0)
            return true; // value formats it skips
        return format == 1 ? PairSets(at, maxIndex) : ClassPairs(at);
    }

    // Format 1: the pair set offset and pair count at every coverage index,
    // the pair value records of the indices below the pair set count.
    bool PairSets(uint64_t at, int64_t maxIndex)
    {
        if (!t.Has(at, 10) || !t.Has(at + 10, 2ull * (maxIndex + 1)))
            return Fail(report, "GPOS: pair set offsets outside the table");
        work += uint64_t(maxIndex) + 1;
        if (work > kMaxPairSetWork) return Fail(report, "GPOS: too many pair sets");
        const int64_t sets = BigU16(At(at + 8));
        for (int64_t i = 0; i <= maxIndex; ++i)
        {
            const uint64_t set = at + BigU16(At(at + 10 + 2ull * i));
            if (!t.Has(set, 2)) return Fail(report, "GPOS: pair set outside the table");
            if (i < sets && !t.Has(set + 2, 4ull * BigU16(At(set))))
                return Fail(report, "GPOS: pair values outside the table");
        }
        return true;
    }

    // Format 2: both class definitions and the whole class matrix.
    bool ClassPairs(uint64_t at)
    {
        if (!t.Has(at, 16)) return Fail(report, "GPOS: class pair header outside the table");
        if (!ClassDef(at + BigU16(At(at + 8))) || !ClassDef(at + BigU16(At(at + 10)))) return false;
        const uint64_t classes1 = BigU16(At(at + 12)), classes2 = BigU16(At(at + 14));
        if (!t.Has(at + 16, 2 * classes1 * classes2))
            return Fail(report, "GPOS: class records outside the table");
        return true;
    }

    const Face& face;
    const Table& t;
    FontGateReport& report;
    std::set<uint64_t> checked;
    std::map<uint64_t, int64_t> coverages;
    uint64_t work = 0;
};

bool CheckKern(const Face& face, FontGateReport& report)
{
    const Table& t = face.kern;
    if (!t.Has(0, 4)) return Fail(report, "kern: too short");
    if (BigU16(face.At(t, 2)) < 1) return true;
    if (!t.Has(0, 10)) return Fail(report, "kern: subtable header outside the table");
    if (BigU16(face.At(t, 8)) != 1) return true; // only horizontal format 0 is read
    if (!t.Has(0, 12) || !t.Has(18, 6ull * BigU16(face.At(t, 10))))
        return Fail(report, "kern: pairs outside the table");
    return true;
}
} // namespace

bool CheckKerning(const Face& face, FontGateReport& report)
{
    if (face.gpos.Present()) return GposCheck(face, report).Run();
    if (face.kern.Present()) return CheckKern(face, report);
    return true;
}
} // namespace fontgate
} // namespace fxbrand
