// TrueType outlines as stb_truetype reads them: the loca index, then every
// glyph in glyf, parsed the way its outline reader parses it. A compound glyph
// is checked through its components, each once (results are kept per glyph).
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/Brand/fontgate/FontGateFace.h"

namespace fxbrand
{
namespace fontgate
{
namespace
{
struct Box
{
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool empty = true;

    void Add(double x, double y)
    {
        if (empty)
        {
            minX = maxX = x;
            minY = maxY = y;
            empty = false;
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    double Extent() const { return empty ? 0.0 : std::max({-minX, -minY, maxX, maxY}); }
};

// What stb_truetype's outline of one glyph amounts to.
struct Outline
{
    enum State : uint8_t
    {
        Unvisited,
        Visiting,
        Done
    };
    State state = Unvisited;
    uint32_t vertices = 0;   // at most what the reader allocates
    uint32_t depth = 0;      // compound nesting below this glyph
    uint32_t components = 0; // component references, all levels
    Box points;              // on- and off-curve points: what the rasteriser draws
    Box fields;              // every stored vertex field: lines carry a control point of 0, 0
};

class GlyfCheck
{
  public:
    GlyfCheck(const Face& face, FontGateReport& report)
        : face(face), report(report), outlines(face.numGlyphs)
    {
    }

    bool Run()
    {
        if (!face.loca.Present()) return Fail(report, "loca: missing");
        const int format = BigU16(face.At(face.head, 50));
        if (format != 0 && format != 1) return Fail(report, "head: unknown indexToLocFormat");
        const uint32_t n = face.numGlyphs;
        const uint64_t entry = format == 0 ? 2 : 4;
        if (!face.loca.Has(0, (uint64_t(n) + 1) * entry)) return Fail(report, "loca: too short");
        offsets.resize(n + 1);
        for (uint32_t g = 0; g <= n; ++g)
        {
            const uint8_t* p = face.At(face.loca, g * entry);
            offsets[g] = format == 0 ? 2u * BigU16(p) : BigU32(p);
            if (g > 0 && offsets[g] < offsets[g - 1]) return Fail(report, "loca: not monotonic");
        }
        if (offsets[n] > face.glyf.length) return Fail(report, "loca: glyph outside glyf");

        for (uint32_t g = 0; g < n; ++g)
            if (!Visit(g, 0)) return false;
        return true;
    }

  private:
    bool Visit(uint32_t g, uint32_t level)
    {
        Outline& o = outlines[g];
        if (o.state == Outline::Done) return true;
        if (o.state == Outline::Visiting)
            return Fail(report, "glyf: compound glyph refers to itself");
        if (level > kMaxCompoundDepth) return Fail(report, "glyf: compound glyph nested too deep");
        o.state = Outline::Visiting;
        const uint32_t begin = offsets[g], end = offsets[g + 1];
        bool ok = true;
        if (end > begin)
        {
            // Every reader of a glyph starts with its 10-byte header.
            if (end - begin < 10) return Fail(report, "glyf: glyph shorter than its header");
            const uint8_t* p = face.At(face.glyf, begin);
            const int contours = BigS16(p);
            if (contours > 0)
                ok = Simple(p, end - begin, contours, o);
            else if (contours < 0)
                ok = Compound(p, end - begin, level, o);
        }
        if (!ok) return false;
        o.state = Outline::Done;
        report.maxOutlineVertices = std::max(report.maxOutlineVertices, o.vertices);
        report.maxCompoundDepth = std::max(report.maxCompoundDepth, o.depth);
        report.maxExpandedComponents = std::max(report.maxExpandedComponents, o.components);
        if (end > begin)
        {
            // The header's box sizes the bitmap the glyph is drawn into. A
            // simple glyph's points lie inside it (points outside would send
            // the rasteriser down its slow clipping path on every row); a
            // compound glyph's outline may not, since the reader scales
            // scaled components twice, and real fonts rely on that.
            const uint8_t* p = face.At(face.glyf, begin);
            Box header;
            header.Add(BigS16(p + 2), BigS16(p + 4));
            header.Add(BigS16(p + 6), BigS16(p + 8));
            if (BigS16(p) > 0 && !Inside(o.points, header))
                return Fail(report, "glyf: outline outside the glyph's bounding box");
            if (!NoteCoordinate(face, header.Extent(), report)) return false;
        }
        return NoteCoordinate(face, o.points.Extent(), report);
    }

    // A simple glyph: contour end points, instructions, flags and both
    // coordinate arrays inside the glyph; the reader's vertex array big enough.
    bool Simple(const uint8_t* p, uint32_t size, int contours, Outline& o)
    {
        uint64_t at = 10 + 2ull * contours;
        if (at + 2 > size) return Fail(report, "glyf: contour end points outside the glyph");
        std::vector<uint32_t>& ends = endsScratch;
        ends.resize(static_cast<size_t>(contours));
        for (int c = 0; c < contours; ++c)
        {
            ends[c] = BigU16(p + 10 + 2 * c);
            if (c > 0 && ends[c] <= ends[c - 1])
                return Fail(report, "glyf: contour end points not increasing");
        }
        at += 2 + BigU16(p + at); // instructions
        if (at > size) return Fail(report, "glyf: instructions outside the glyph");
        const uint32_t points = ends[contours - 1] + 1;

        std::vector<uint8_t>& flags = flagsScratch;
        flags.resize(points);
        for (uint32_t i = 0, repeat = 0; i < points; ++i)
        {
            if (repeat == 0)
            {
                if (at >= size) return Fail(report, "glyf: flags outside the glyph");
                flags[i] = p[at++];
                if (flags[i] & 8)
                {
                    if (at >= size) return Fail(report, "glyf: flags outside the glyph");
                    repeat = p[at++];
                }
            }
            else
            {
                flags[i] = flags[i - 1];
                --repeat;
            }
        }
        std::vector<int16_t>& xs = xsScratch;
        std::vector<int16_t>& ys = ysScratch;
        if (!Coordinates(p, size, at, 2, 16, xs) || !Coordinates(p, size, at, 4, 32, ys))
            return Fail(report, "glyf: coordinates outside the glyph");

        // The reader looks one point ahead when a contour starts off the
        // curve; it must not be the glyph's last point. Its vertex array holds
        // points + 2 per contour.
        uint32_t vertices = 0, next = 0, c = 0;
        for (uint32_t i = 0; i < points; ++i)
        {
            if (i == next && c < static_cast<uint32_t>(contours))
            {
                if (i != 0) vertices += 2;
                if (!(flags[i] & 1))
                {
                    if (i + 1 >= points)
                        return Fail(report, "glyf: contour starts off curve at the end");
                    if (flags[i + 1] & 1) ++i;
                }
                ++vertices;
                next = 1 + ends[c++];
            }
            else
                ++vertices;
        }
        vertices += 2;
        const uint64_t bound = uint64_t(points) + 2ull * contours;
        if (vertices > bound) return Fail(report, "glyf: outline larger than its points");
        if (bound > kMaxOutlineVertices) return Fail(report, "glyf: too many points");
        o.vertices = static_cast<uint32_t>(bound);
        for (uint32_t i = 0; i < points; ++i)
            o.points.Add(xs[i], ys[i]);
        o.fields = o.points;
        o.fields.Add(0, 0);
        return true;
    }

    // One coordinate array: `shortBit` marks a one-byte delta whose sign is
    // `sameBit`; without it, `sameBit` means "unchanged", else a 16-bit delta.
    bool Coordinates(const uint8_t* p, uint32_t size, uint64_t& at, uint8_t shortBit,
                     uint8_t sameBit, std::vector<int16_t>& out)
    {
        out.resize(flagsScratch.size());
        int32_t v = 0;
        for (size_t i = 0; i < flagsScratch.size(); ++i)
        {
            const uint8_t f = flagsScratch[i];
            if (f & shortBit)
            {
                if (at >= size) return false;
                const int d = p[at++];
                v += (f & sameBit) ? d : -d;
            }
            else if (!(f & sameBit))
            {
                if (at + 2 > size) return false;
                v += BigS16(p + at);
                at += 2;
            }
            out[i] = static_cast<int16_t>(v);
        }
        return true;
    }

    // A compound glyph: each component record inside the glyph (read the way
    // the reader reads it: offsets only when ARGS_ARE_XY_VALUES is set), each
    // component glyph valid, and every transformed coordinate inside the
    // 16-bit range the reader stores it in.
    bool Compound(const uint8_t* p, uint32_t size, uint32_t level, Outline& o)
    {
        uint64_t at = 10;
        for (bool more = true; more;)
        {
            if (at + 4 > size) return Fail(report, "glyf: component outside the glyph");
            const uint16_t flags = BigU16(p + at);
            const uint32_t component = BigU16(p + at + 2);
            at += 4;
            float m[6] = {1, 0, 0, 1, 0, 0};
            if (flags & 2)
            {
                const uint64_t need = (flags & 1) ? 4 : 2;
                if (at + need > size) return Fail(report, "glyf: component outside the glyph");
                if (flags & 1)
                {
                    m[4] = BigS16(p + at);
                    m[5] = BigS16(p + at + 2);
                }
                else
                {
                    m[4] = static_cast<int8_t>(p[at]);
                    m[5] = static_cast<int8_t>(p[at + 1]);
                }
                at += need;
            }
            const int scales = (flags & 8) ? 1 : (flags & 0x40) ? 2 : (flags & 0x80) ? 4 : 0;
            if (at + 2ull * scales > size) return Fail(report, "glyf: component outside the glyph");
            if (scales == 1)
                m[0] = m[3] = BigS16(p + at) / 16384.0f;
            else if (scales == 2)
            {
                m[0] = BigS16(p + at) / 16384.0f;
                m[3] = BigS16(p + at + 2) / 16384.0f;
            }
            else if (scales == 4)
                for (int k = 0; k < 4; ++k)
                    m[k] = BigS16(p + at + 2 * k) / 16384.0f;
            at += 2ull * scales;
            more = (flags & 0x20) != 0;

            if (component >= face.numGlyphs)
                return Fail(report, "glyf: component glyph out of range");
            if (!Visit(component, level + 1)) return false;
            const Outline& c = outlines[component];
            o.depth = std::max(o.depth, c.depth + 1);
            if (o.depth > kMaxCompoundDepth)
                return Fail(report, "glyf: compound glyph nested too deep");
            o.components += 1 + c.components;
            if (o.components > kMaxExpandedComponents)
                return Fail(report, "glyf: too many components");
            if (c.vertices == 0) continue;
            o.vertices += c.vertices;
            if (o.vertices > kMaxOutlineVertices) return Fail(report, "glyf: too many points");
            if (!Transform(m, c.fields, o.fields) || !Transform(m, c.points, o.points))
                return false;
        }
        return true;
    }

    // A component's box through its matrix, scaled as the reader scales it;
    // the corners give the extremes of an affine map. The reader stores the
    // results as 16-bit integers: they must fit, with room for rounding.
    bool Transform(const float m[6], const Box& from, Box& to)
    {
        const float sx = static_cast<float>(std::sqrt(m[0] * m[0] + m[1] * m[1]));
        const float sy = static_cast<float>(std::sqrt(m[2] * m[2] + m[3] * m[3]));
        const double xs[2] = {from.minX, from.maxX}, ys[2] = {from.minY, from.maxY};
        for (double x : xs)
            for (double y : ys)
            {
                const double tx = double(sx) * (double(m[0]) * x + double(m[2]) * y + m[4]);
                const double ty = double(sy) * (double(m[1]) * x + double(m[3]) * y + m[5]);
                if (std::fabs(tx) > 32000.0 || std::fabs(ty) > 32000.0)
                    return Fail(report, "glyf: component moved outside 16-bit coordinates");
                to.Add(std::floor(tx), std::floor(ty));
                to.Add(std::ceil(tx), std::ceil(ty));
            }
        return true;
    }

    static bool Inside(const Box& b, const Box& box)
    {
        return b.empty || (b.minX >= box.minX && b.maxX <= box.maxX && b.minY >= box.minY &&
                           b.maxY <= box.maxY);
    }

    const Face& face;
    FontGateReport& report;
    std::vector<uint32_t> offsets;
    std::vector<Outline> outlines;
    std::vector<uint32_t> endsScratch;
    std::vector<uint8_t> flagsScratch;
    std::vector<int16_t> xsScratch, ysScratch;
};
} // namespace

bool CheckGlyf(const Face& face, FontGateReport& report)
{
    return GlyfCheck(face, report).Run();
}
} // namespace fontgate
} // namespace fxbrand
