#pragma once
// The CFF part of the font gate: stb_truetype's CFF reader replayed over the
// "CFF " table with every read checked.
//
// stb_truetype reads CFF data through small buffers (pointer, size, cursor)
// whose reads stop at the buffer's end, but its outermost buffer is the whole
// of memory from the table's start on (512 MiB), so every INDEX, DICT and
// charstring it finds through an offset can lie past the end of the file. The
// replay below follows the same steps with the same integer arithmetic; a read
// outside the CFF table, a sum stb_truetype would overflow, a charstring that
// runs past its operation budget or a coordinate past the limit marks the face
// as bad.
#include <cstdint>

#include "framework/Brand/fontgate/FontGateFace.h"

namespace fxbrand
{
namespace fontgate
{
class CffReplay
{
  public:
    CffReplay(const Face& face, FontGateReport& report);

    // stb_truetype's CFF initialisation; false when it fails or reads out of bounds.
    bool Init();
    // One glyph's charstring run, as for its box and its outline.
    bool RunGlyph(uint32_t glyph);

  private:
    // stbtt__buf: `base` is the buffer's start relative to the table.
    struct Buf
    {
        int64_t base = 0;
        int32_t size = 0;
        int32_t cursor = 0;
    };
    // stb_truetype's outline context in counting mode.
    struct Pen
    {
        float firstX = 0, firstY = 0, x = 0, y = 0;
        uint32_t vertices = 0;
    };

    bool Bad(const char* why);
    bool Count();
    uint8_t Get8(Buf& b);
    uint8_t Peek8(Buf& b);
    uint32_t Get(Buf& b, int n);
    static void Seek(Buf& b, int64_t o);
    void Skip(Buf& b, int32_t o);
    static Buf Range(const Buf& b, int32_t o, int32_t s);
    Buf GetIndex(Buf& b);
    Buf IndexGet(Buf b, int32_t i);
    uint32_t CffInt(Buf& b);
    void SkipOperand(Buf& b);
    Buf DictGet(Buf& b, int key);
    void DictGetInts(Buf& b, int key, int count, uint32_t* out);
    Buf GetSubrs(Buf cff, Buf fontdict);
    Buf GetSubr(Buf index, int n);
    Buf CidGlyphSubrs(uint32_t glyph);

    int Run(uint32_t glyph, Pen& pen);
    bool Vertex(Pen& pen, float x, float y);
    void CloseShape(Pen& pen);
    void MoveTo(Pen& pen, float dx, float dy);
    void LineTo(Pen& pen, float dx, float dy);
    void CurveTo(Pen& pen, float dx1, float dy1, float dx2, float dy2, float dx3, float dy3);

    const Face& face;
    FontGateReport& report;
    const uint8_t* table;
    int64_t length;
    bool bad = false;
    uint32_t ops = 0;
    uint64_t reads = 0;      // bytes read in this run (or the initialisation)
    uint64_t totalReads = 0; // bytes read for the whole face
    Buf root, gsubrs, subrs, charstrings, fontdicts, fdselect;
};
} // namespace fontgate
} // namespace fxbrand
