// The CFF reader's buffers, INDEXes and DICTs, its initialisation, and the
// check of a CFF face: initialisation plus one charstring run per glyph.
#include "framework/Brand/fontgate/FontGateCff.h"

namespace fxbrand
{
namespace fontgate
{
namespace
{
constexpr int32_t kRootSize = 512 * 1024 * 1024; // stb_truetype's size of the CFF buffer
// Bytes stb_truetype may read to draw one glyph (DICT scans included), and to
// check a whole face.
constexpr uint64_t kMaxRunReads = 1u << 22;
// Thirty-two glyphs that each used the full 2^22 reads would spend this 2^27 total.
constexpr uint64_t kMaxFaceReads = 1u << 27;

bool FitsInt(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}
} // namespace

CffReplay::CffReplay(const Face& face, FontGateReport& report)
    : face(face), report(report), table(face.At(face.cff)), length(face.cff.length)
{
    // The claimed size can be far beyond the real table, so cursors are held to it as in
    // stb_truetype while Get8 and Peek8 test the table's true length.
    root.size = kRootSize;
}

// The flag stays set, since the readers carry on with zeros after a failure; loops and callers
// test it to stop.
bool CffReplay::Bad(const char* why)
{
    bad = true;
    return Fail(report, why);
}

bool CffReplay::Count()
{
    if (++reads > kMaxRunReads || ++totalReads > kMaxFaceReads)
        return Bad("CFF: charstring runs too long");
    return true;
}

// Reading past the buffer's own end gives 0 without failing the face, whereas a position inside
// the buffer but outside the table fails it.
uint8_t CffReplay::Get8(Buf& b)
{
    if (b.cursor >= b.size || !Count()) return 0;
    const int64_t at = b.base + b.cursor++;
    if (at < 0 || at >= length) return Bad("CFF: read outside the table"), 0;
    return table[at];
}

uint8_t CffReplay::Peek8(Buf& b)
{
    if (b.cursor >= b.size || !Count()) return 0;
    const int64_t at = b.base + b.cursor;
    if (at < 0 || at >= length) return Bad("CFF: read outside the table"), 0;
    return table[at];
}

uint32_t CffReplay::Get(Buf& b, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | Get8(b);
    return v;
}

// An offset outside the buffer moves the cursor to its end, so the reads after it give 0.
void CffReplay::Seek(Buf& b, int64_t o)
{
    b.cursor = (o > b.size || o < 0) ? b.size : static_cast<int32_t>(o);
}

void CffReplay::Skip(Buf& b, int32_t o)
{
    const int64_t to = int64_t(b.cursor) + o;
    if (!FitsInt(to)) Bad("CFF: offset overflows");
    Seek(b, to);
}

CffReplay::Buf CffReplay::Range(const Buf& b, int32_t o, int32_t s)
{
    if (o < 0 || s < 0 || o > b.size || s > b.size - o) return Buf{};
    return Buf{b.base + o, s, 0};
}

// Returns the whole INDEX and leaves b just past it. Skipping count offsets lands on the last one,
// which is the data length plus 1. With offset size 1 and offsets 1, 3, 4, 9 that skips 8 data
// bytes, 15 in all; an empty INDEX is its 2-byte count alone.
CffReplay::Buf CffReplay::GetIndex(Buf& b)
{
    const int32_t start = b.cursor;
    const int32_t count = static_cast<int32_t>(Get(b, 2));
    if (count)
    {
        const int offsize = Get8(b);
        Skip(b, offsize * count);
        Skip(b, static_cast<int32_t>(Get(b, offsize) - 1));
    }
    return Range(b, start, b.cursor - start);
}

CffReplay::Buf CffReplay::IndexGet(Buf b, int32_t i)
{
    Seek(b, 0);
    const int32_t count = static_cast<int32_t>(Get(b, 2));
    const int offsize = Get8(b);
    Skip(b, static_cast<int32_t>(int64_t(i) * offsize));
    const int32_t start = static_cast<int32_t>(Get(b, offsize));
    const int32_t end = static_cast<int32_t>(Get(b, offsize));
    // Offsets count from 1, so the base is the byte before the data: in an INDEX of 3 items with
    // offset size 1, a start of 3 gives 2 + 4 + 3 = 9.
    const int64_t at = 2 + int64_t(count + 1) * offsize + start;
    const int64_t size = int64_t(end) - start;
    if (!FitsInt(at) || !FitsInt(size)) return Bad("CFF: INDEX offset overflows"), Buf{};
    return Range(b, static_cast<int32_t>(at), static_cast<int32_t>(size));
}

// Negative values come back wrapped in the unsigned result. Byte 139 is 0, bytes 247 and 5 are
// 113, and 251 and 5 are -113.
uint32_t CffReplay::CffInt(Buf& b)
{
    const int b0 = Get8(b);
    if (b0 >= 32 && b0 <= 246) return static_cast<uint32_t>(b0 - 139);
    if (b0 >= 247 && b0 <= 250) return static_cast<uint32_t>((b0 - 247) * 256 + Get8(b) + 108);
    if (b0 >= 251 && b0 <= 254) return static_cast<uint32_t>(-(b0 - 251) * 256 - Get8(b) - 108);
    if (b0 == 28) return Get(b, 2);
    if (b0 == 29) return Get(b, 4);
    return 0;
}

void CffReplay::SkipOperand(Buf& b)
{
    // Byte 30 starts a real number, packed in half-bytes up to the first 0xF.
    if (Peek8(b) == 30)
    {
        Skip(b, 1);
        while (b.cursor < b.size && !bad)
        {
            const int v = Get8(b);
            if ((v & 0xF) == 0xF || (v >> 4) == 0xF) break;
        }
    }
    else
        CffInt(b);
}

CffReplay::Buf CffReplay::DictGet(Buf& b, int key)
{
    Seek(b, 0);
    // Operands precede their operator, so start marks them before the key is known. Once the read
    // budget is spent the cursor no longer moves, and without the bad tests these loops would
    // never end.
    while (b.cursor < b.size && !bad)
    {
        const int32_t start = b.cursor;
        while (Peek8(b) >= 28 && !bad)
            SkipOperand(b);
        const int32_t end = b.cursor;
        int op = Get8(b);
        if (op == 12) op = Get8(b) | 0x100;
        if (op == key) return Range(b, start, end - start);
    }
    return Range(b, 0, 0);
}

// Values with no operand keep what the caller put in out, which is how Init's type stays 2 by
// default.
void CffReplay::DictGetInts(Buf& b, int key, int count, uint32_t* out)
{
    Buf operands = DictGet(b, key);
    for (int i = 0; i < count && operands.cursor < operands.size && !bad; ++i)
        out[i] = CffInt(operands);
}

CffReplay::Buf CffReplay::GetSubrs(Buf cff, Buf fontdict)
{
    uint32_t subrsOffset = 0, privateLoc[2] = {0, 0};
    DictGetInts(fontdict, 18, 2, privateLoc);
    if (!privateLoc[1] || !privateLoc[0]) return Buf{};
    Buf pdict =
        Range(cff, static_cast<int32_t>(privateLoc[1]), static_cast<int32_t>(privateLoc[0]));
    DictGetInts(pdict, 19, 1, &subrsOffset);
    if (!subrsOffset) return Buf{};
    // The Subrs offset counts from the Private DICT, so 1000 and 40 seek to 1040.
    Seek(cff, static_cast<int32_t>(privateLoc[1] + subrsOffset));
    return GetIndex(cff);
}

CffReplay::Buf CffReplay::GetSubr(Buf index, int n)
{
    Seek(index, 0);
    const int32_t count = static_cast<int32_t>(Get(index, 2));
    // Subroutine numbers are stored less a bias: with 200 entries, -107 means entry 0.
    const int bias = count >= 33900 ? 32768 : count >= 1240 ? 1131 : 107;
    n += bias;
    if (n < 0 || n >= count) return Buf{};
    return IndexGet(index, n);
}

CffReplay::Buf CffReplay::CidGlyphSubrs(uint32_t glyph)
{
    Buf select = fdselect;
    int selector = -1;
    Seek(select, 0);
    const int format = Get8(select);
    if (format == 0)
    {
        Skip(select, static_cast<int32_t>(glyph));
        selector = Get8(select);
    }
    else if (format == 3)
    {
        const int ranges = static_cast<int>(Get(select, 2));
        int start = static_cast<int>(Get(select, 2));
        for (int i = 0; i < ranges && !bad; ++i)
        {
            // The next range's first glyph closes the current one: firsts of 0, 10 and 25 put
            // glyph 12 in the second.
            const int v = Get8(select);
            const int end = static_cast<int>(Get(select, 2));
            if (static_cast<int>(glyph) >= start && static_cast<int>(glyph) < end)
            {
                selector = v;
                break;
            }
            start = end;
        }
    }
    return GetSubrs(root, IndexGet(fontdicts, selector));
}

bool CffReplay::Init()
{
    Buf b = root;
    Skip(b, 2);
    Seek(b, Get8(b)); // header size
    // The result is dropped because the call only serves to move b to the INDEX that follows.
    GetIndex(b);      // names
    const Buf topIndex = GetIndex(b);
    Buf top = IndexGet(topIndex, 0);
    GetIndex(b); // strings
    gsubrs = GetIndex(b);

    uint32_t charstringsAt = 0, type = 2, fdArray = 0, fdSelect = 0;
    DictGetInts(top, 17, 1, &charstringsAt);
    DictGetInts(top, 0x100 | 6, 1, &type);
    DictGetInts(top, 0x100 | 36, 1, &fdArray);
    DictGetInts(top, 0x100 | 37, 1, &fdSelect);
    subrs = GetSubrs(b, top);
    if (bad) return false;
    if (type != 2) return Fail(report, "CFF: charstrings not of type 2");
    if (charstringsAt == 0) return Fail(report, "CFF: no CharStrings");
    if (fdArray)
    {
        if (!fdSelect) return Fail(report, "CFF: FDArray without FDSelect");
        Seek(b, static_cast<int32_t>(fdArray));
        fontdicts = GetIndex(b);
        // An fdSelect beyond the size gives a negative offset or length, which Range turns into an
        // empty buffer.
        fdselect = Range(b, static_cast<int32_t>(fdSelect),
                         static_cast<int32_t>(uint32_t(b.size) - fdSelect));
    }
    Seek(b, static_cast<int32_t>(charstringsAt));
    charstrings = GetIndex(b);
    return !bad;
}

bool CffReplay::RunGlyph(uint32_t glyph)
{
    Pen pen;
    ops = 0;
    // This count starts over for each glyph, while totalReads keeps growing across the face.
    reads = 0;
    Run(glyph, pen);
    if (ops > report.maxCharstringOps) report.maxCharstringOps = ops;
    if (pen.vertices > report.maxOutlineVertices) report.maxOutlineVertices = pen.vertices;
    return !bad;
}

bool CheckCff(const Face& face, FontGateReport& report)
{
    // One replay serves all glyphs so that the face's total read budget applies.
    CffReplay replay(face, report);
    if (!replay.Init()) return false;
    for (uint32_t g = 0; g < face.numGlyphs; ++g)
        if (!replay.RunGlyph(g)) return false;
    return true;
}
} // namespace fontgate
} // namespace fxbrand
