#pragma once
// The gate in front of stb_truetype for every font that is not one of the
// module's own eight.
//
// stb_truetype reads a font by following the offsets and counts it finds in
// the file, without checking any of them against the file's size, so an
// installed font file is outside input like any other. Before such a file
// reaches stb_truetype, the gate walks every structure that stb_truetype will
// read for the operations the text rasteriser uses (face lookup, font
// initialisation, glyph lookup, metrics, kerning, glyph boxes and outlines)
// exactly the way stb_truetype reads it, and refuses the face when any read
// would leave the file or when an outline would cost unbounded work:
//
//   - the collection header and the face's table directory; a table is found
//     as stb_truetype finds it (the first record with its tag; offset 0 counts
//     as absent), and every table record lies inside the file;
//   - head (the location format is 0 or 1), hhea (a positive ascent - descent,
//     1 <= numberOfHMetrics <= numGlyphs), maxp (numGlyphs >= 1) and hmtx
//     (long metrics plus side bearings of every glyph inside the table);
//   - cmap: the encoding records and the subtable stb_truetype selects, in
//     formats 0, 4, 6, 12 and 13 (every count, segment, idRangeOffset target
//     and group inside the cmap table; format 4's binary search stays inside
//     its segment arrays);
//   - TrueType outlines: loca (numGlyphs + 1 monotonic offsets inside glyf)
//     and every glyph in glyf: the 10-byte header, simple glyphs (contour end
//     points increasing, instructions, flags with repeats and both coordinate
//     arrays inside the glyph's bytes, no contour of one off-curve point at
//     the end, points inside the header's box, which sizes the bitmap) and
//     compound glyphs (every component record inside the glyph, component
//     glyph indices below numGlyphs, no cycles, nesting at most
//     kMaxCompoundDepth, transformed coordinates within 16-bit range);
//   - CFF outlines ("CFF " table; CFF2 alone has no outlines stb_truetype can
//     read and is refused like any face without outlines): the header, the
//     name, top DICT, string and global subroutine INDEXes, the top DICT's
//     CharStrings, Private DICT and local subroutines, FDArray and FDSelect of
//     CID fonts, and every glyph's Type 2 charstring, all replayed the way
//     stb_truetype reads them: every byte read lies inside the CFF table, no
//     offset sum overflows, and each glyph's run stays within an operation
//     budget (subroutines can otherwise multiply the work without end);
//   - kerning, as stb_truetype picks it: the GPOS table when there is one
//     (lookup list, pair adjustment subtables in formats 1 and 2, coverage and
//     class definition tables, pair sets and class records), else the kern
//     table's first subtable (format 0 pairs);
//   - every glyph outline stays affordable to render: at most
//     kMaxOutlineVertices vertices and kMaxExpandedComponents components, and
//     coordinates within kMaxCoordinateRatio x (ascent - descent) of the
//     origin, which bounds how finely the rasteriser subdivides curves.
//
// Each glyph is looked at once, so the cost grows with the size of the face's
// tables (the CFF replay is capped per glyph and per face); a 2 MB CFF font
// takes some 30 ms, once per process. A face that fails is loaded as an
// invalid font: it draws nothing.
#include <cstddef>
#include <cstdint>

namespace fxbrand
{
constexpr uint32_t kMaxOutlineVertices = 16384;
constexpr uint32_t kMaxCompoundDepth = 8;
constexpr uint32_t kMaxExpandedComponents = 256;
constexpr uint32_t kMaxCharstringOps = 65536; // per run of one glyph's charstring
constexpr double kMaxCoordinateRatio = 16.0;
constexpr uint32_t kMaxKerningSubtables = 4096; // GPOS lookups + pair subtables one kerning walks

// What the gate found: whether the face may be handed to stb_truetype, the
// first check that failed, and how close the face came to the limits.
struct FontGateReport
{
    bool ok = false;
    const char* failure = ""; // e.g. "glyf: compound glyph nested too deep"
    uint32_t glyphs = 0;
    bool cff = false;
    uint32_t maxOutlineVertices = 0;
    uint32_t maxCompoundDepth = 0;
    uint32_t maxExpandedComponents = 0;
    uint32_t maxCharstringOps = 0;
    double maxCoordinateRatio = 0.0; // |coordinate| / (ascent - descent)
    uint32_t kerningSubtables = 0;
};

FontGateReport CheckFontFile(const uint8_t* data, size_t size, int faceIndex);

// CheckFontFile(...).ok
bool ValidateFontFile(const uint8_t* data, size_t size, int faceIndex);
} // namespace fxbrand
