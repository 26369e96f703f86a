// stb_truetype's Type 2 charstring interpreter, replayed in its counting mode:
// the same operators, stack, subroutine calls and pen arithmetic (in float, in
// the same order), with every read checked, an operation budget per run, and
// every pen position checked before stb_truetype would convert it to int.
#include <cmath>

#include "framework/Brand/fontgate/FontGateCff.h"

namespace fxbrand
{
namespace fontgate
{
// Counts one outline vertex and notes both coordinates. The pen methods below ignore the result: a
// coordinate failure reaches Run through `bad`, which it tests before the next operator and again
// at endchar.
bool CffReplay::Vertex(Pen& pen, float x, float y)
{
    ++pen.vertices;
    if (pen.vertices > kMaxOutlineVertices) return Bad("CFF: too many points");
    if (!NoteCoordinate(face, x, report) || !NoteCoordinate(face, y, report))
        return bad = true, false;
    return true;
}

// Adds the closing line back to the contour's start, unless the pen is already exactly there. The
// pen itself stays put, so the next move is relative to the last drawn point. Before the first
// move all fields are 0 and nothing is added.
void CffReplay::CloseShape(Pen& pen)
{
    if (pen.firstX != pen.x || pen.firstY != pen.y) Vertex(pen, pen.firstX, pen.firstY);
}

void CffReplay::MoveTo(Pen& pen, float dx, float dy)
{
    // Must come first: it needs the old contour's start, which the next lines overwrite.
    CloseShape(pen);
    pen.firstX = pen.x = pen.x + dx;
    pen.firstY = pen.y = pen.y + dy;
    Vertex(pen, pen.x, pen.y);
}

void CffReplay::LineTo(Pen& pen, float dx, float dy)
{
    pen.x += dx;
    pen.y += dy;
    Vertex(pen, pen.x, pen.y);
}

// Each delta pair is relative to the point before it. From (10, 10), deltas (5, 0), (5, 5), (0, 5)
// give control points (15, 10) and (20, 15) and the end point (20, 20).
void CffReplay::CurveTo(Pen& pen, float dx1, float dy1, float dx2, float dy2, float dx3, float dy3)
{
    const float cx1 = pen.x + dx1;
    const float cy1 = pen.y + dy1;
    const float cx2 = cx1 + dx2;
    const float cy2 = cy1 + dy2;
    pen.x = cx2 + dx3;
    pen.y = cy2 + dy3;
    // One vertex carrying both control points.
    if (!NoteCoordinate(face, cx1, report) || !NoteCoordinate(face, cy1, report) ||
        !NoteCoordinate(face, cx2, report) || !NoteCoordinate(face, cy2, report))
        bad = true;
    Vertex(pen, pen.x, pen.y);
}

// Mirrors stbtt__run_charstring; returns its result (1 at endchar).
int CffReplay::Run(uint32_t glyph, Pen& pen)
{
    // `maskbits` counts stem hints, which set the length of the mask bytes; `depth` is the number
    // of saved callers in `stack`; `sp` is the number of operands in `s`.
    int inHeader = 1, maskbits = 0, depth = 0, sp = 0, hasSubrs = 0;
    // The slots start uninitialised, so each operator tests `sp` before reading its operands.
    float s[48];
    Buf stack[10], curSubrs = subrs;
    Buf b = IndexGet(charstrings, static_cast<int32_t>(glyph));
    while (b.cursor < b.size)
    {
        if (bad) return 0;
        // Operands cost one step each too, and the count carries on through subroutine calls,
        // which bounds nested calls as well.
        if (++ops > kMaxCharstringOps) return Bad("CFF: charstring runs too long");
        int i = 0, clearStack = 1;
        const int b0 = Get8(b);
        switch (b0)
        {
        case 0x13: // hintmask
        case 0x14: // cntrmask
            // Operands still waiting at the first mask are stem pairs without an operator of their
            // own. With 2 stems counted and 6 operands left, `maskbits` becomes 5 and one mask
            // byte is skipped.
            if (inHeader) maskbits += sp / 2;
            inHeader = 0;
            Skip(b, (maskbits + 7) / 8);
            break;
        case 0x01: // hstem
        case 0x03: // vstem
        case 0x12: // hstemhm
        case 0x17: // vstemhm
            // Halving drops an odd leading operand, the glyph width: 5 operands count as 2 stems.
            maskbits += sp / 2;
            break;
        case 0x15: // rmoveto
            inHeader = 0;
            if (sp < 2) return 0;
            // Operands are taken from the top of the stack, so a width below them is ignored.
            MoveTo(pen, s[sp - 2], s[sp - 1]);
            break;
        case 0x04: // vmoveto
            inHeader = 0;
            if (sp < 1) return 0;
            MoveTo(pen, 0, s[sp - 1]);
            break;
        case 0x16: // hmoveto
            inHeader = 0;
            if (sp < 1) return 0;
            MoveTo(pen, s[sp - 1], 0);
            break;
        case 0x05: // rlineto
            if (sp < 2) return 0;
            for (; i + 1 < sp; i += 2)
                LineTo(pen, s[i], s[i + 1]);
            break;
        case 0x07: // vlineto
        case 0x06: // hlineto
        {
            if (sp < 1) return 0;
            bool horizontal = b0 == 0x06;
            for (; i < sp; ++i, horizontal = !horizontal)
                horizontal ? LineTo(pen, s[i], 0) : LineTo(pen, 0, s[i]);
            break;
        }
        case 0x1F: // hvcurveto
        case 0x1E: // vhcurveto
        {
            if (sp < 4) return 0;
            bool vertical = b0 == 0x1E;
            for (; i + 3 < sp; i += 4, vertical = !vertical)
            {
                // Only the last curve may have a fifth operand, for the end tangent's other axis.
                // With 9 operands the first curve sees 9 left and uses 0; the second sees 5 left
                // and uses s[8].
                const float last = (sp - i == 5) ? s[i + 4] : 0.0f;
                if (vertical)
                    CurveTo(pen, 0, s[i], s[i + 1], s[i + 2], s[i + 3], last);
                else
                    CurveTo(pen, s[i], 0, s[i + 1], s[i + 2], last, s[i + 3]);
            }
            break;
        }
        case 0x08: // rrcurveto
            if (sp < 6) return 0;
            for (; i + 5 < sp; i += 6)
                CurveTo(pen, s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
            break;
        case 0x18: // rcurveline
            if (sp < 8) return 0;
            // Keeps two operands back for the line: with 8, one curve takes s[0] to s[5] and the
            // line s[6] and s[7].
            for (; i + 5 < sp - 2; i += 6)
                CurveTo(pen, s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
            if (i + 1 >= sp) return 0;
            LineTo(pen, s[i], s[i + 1]);
            break;
        case 0x19: // rlinecurve
            if (sp < 8) return 0;
            // Keeps six operands back for the curve: with 8, one line takes s[0] and s[1] and the
            // curve s[2] to s[7].
            for (; i + 1 < sp - 6; i += 2)
                LineTo(pen, s[i], s[i + 1]);
            if (i + 5 >= sp) return 0;
            CurveTo(pen, s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
            break;
        case 0x1A: // vvcurveto
        case 0x1B: // hhcurveto
        {
            if (sp < 4) return 0;
            float f = 0.0f;
            // An odd count means a leading cross-axis delta, which applies to the first curve
            // only.
            if (sp & 1)
            {
                f = s[i];
                i++;
            }
            for (; i + 3 < sp; i += 4)
            {
                if (b0 == 0x1B)
                    CurveTo(pen, s[i], f, s[i + 1], s[i + 2], s[i + 3], 0.0f);
                else
                    CurveTo(pen, f, s[i], s[i + 1], s[i + 2], 0.0f, s[i + 3]);
                f = 0.0f;
            }
            break;
        }
        case 0x0A: // callsubr
            if (!hasSubrs)
            {
                // Looked up at the first local call and kept for the rest of the run, since the
                // choice depends only on the glyph.
                if (fdselect.size) curSubrs = CidGlyphSubrs(glyph);
                hasSubrs = 1;
            }
            [[fallthrough]];
        case 0x1D: // callgsubr
        {
            if (sp < 1) return 0;
            const int v = static_cast<int>(s[--sp]);
            if (depth >= 10) return 0;
            // Saves the caller with its cursor already past the call operator, so return resumes
            // there. The depth test above keeps this inside the 10 entries.
            stack[depth++] = b;
            b = GetSubr(b0 == 0x0A ? curSubrs : gsubrs, v);
            if (b.size == 0) return 0;
            b.cursor = 0;
            // Operands stay on the stack across call and return, so a subroutine can use its
            // caller's values or leave some behind.
            clearStack = 0;
            break;
        }
        case 0x0B: // return
            if (depth <= 0) return 0;
            b = stack[--depth];
            clearStack = 0;
            break;
        case 0x0E: // endchar
            CloseShape(pen);
            // Closing the shape may itself have set `bad`.
            return bad ? 0 : 1;
        case 0x0C: // two-byte escape: the flex family
        {
            const int b1 = Get8(b);
            const int need = b1 == 0x22   ? 7
                             : b1 == 0x23 ? 13
                             : b1 == 0x24 ? 9
                             : b1 == 0x25 ? 11
                                          : -1;
            if (need < 0 || sp < need) return 0;
            if (b1 == 0x22) // hflex
            {
                CurveTo(pen, s[0], 0, s[1], s[2], s[3], 0);
                // Negating s[2] undoes the first curve's rise, so the flex ends at its starting
                // height.
                CurveTo(pen, s[4], 0, s[5], -s[2], s[6], 0);
            }
            else if (b1 == 0x23) // flex
            {
                CurveTo(pen, s[0], s[1], s[2], s[3], s[4], s[5]);
                CurveTo(pen, s[6], s[7], s[8], s[9], s[10], s[11]);
            }
            else if (b1 == 0x24) // hflex1
            {
                CurveTo(pen, s[0], s[1], s[2], s[3], s[4], 0);
                CurveTo(pen, s[5], 0, s[6], s[7], s[8], -(s[1] + s[3] + s[7]));
            }
            else // flex1
            {
                const float dx = s[0] + s[2] + s[4] + s[6] + s[8];
                const float dy = s[1] + s[3] + s[5] + s[7] + s[9];
                // The single last operand belongs to the axis with the larger total; the other
                // axis returns to its start. With dx = 50 and dy = 3, dx6 is s[10] and dy6 is -3.
                float dx6 = s[10], dy6 = s[10];
                if (std::fabs(dx) > std::fabs(dy))
                    dy6 = -dy;
                else
                    dx6 = -dx;
                CurveTo(pen, s[0], s[1], s[2], s[3], s[4], s[5]);
                CurveTo(pen, s[6], s[7], s[8], s[9], dx6, dy6);
            }
            break;
        }
        default:
        {
            if (b0 != 255 && b0 != 28 && b0 < 32) return 0; // reserved operator
            float f;
            if (b0 == 255)
                f = static_cast<float>(static_cast<int32_t>(Get(b, 4))) / 0x10000;
            else
            {
                // Steps back onto the lead byte, which is part of the number's encoding.
                Skip(b, -1);
                f = static_cast<float>(static_cast<int16_t>(CffInt(b)));
            }
            if (sp >= 48) return 0;
            s[sp++] = f;
            clearStack = 0;
            break;
        }
        }
        if (clearStack) sp = 0;
    }
    // The data ended without endchar, which counts as failure.
    return 0;
}
} // namespace fontgate
} // namespace fxbrand
