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
        : face_(face), report_(report), outlines_(face.numGlyphs)
    {
    }

    bool Run()
    {
        if (!face_.loca.Present()) return Fail(report_, "loca: missing");
        const int format = U16(face_.At(face_.head, 50));
        if (format != 0 && format != 1) return Fail(report_, "head: unknown indexToLocFormat");
        const uint32_t n = face_.numGlyphs;
        const uint64_t entry = format == 0 ? 2 : 4;
        if (!face_.loca.Has(0, (uint64_t(n) + 1) * entry)) return Fail(report_, "loca: too short");
        offsets_.resize(n + 1);
        for (uint32_t g = 0; g <= n; ++g)
        {
            const uint8_t* p = face_.At(face_.loca, g * entry);
            offsets_[g] = format == 0 ? 2u * U16(p) : U32(p);
            if (g > 0 && offsets_[g] < offsets_[g - 1]) return Fail(report_, "loca: not monotonic");
        }
        if (offsets_[n] > face_.glyf.length) return Fail(report_, "loca: glyph outside glyf");

        for (uint32_t g = 0; g < n; ++g)
            if (!Visit(g, 0)) return false;
        return true;
    }

  private:
    bool Visit(uint32_t g, uint32_t level)
    {
        Outline& o = outlines_[g];
        if (o.state == Outline::Done) return true;
        if (o.state == Outline::Visiting)
            return Fail(report_, "glyf: compound glyph refers to itself");
        if (level > kMaxCompoundDepth) return Fail(report_, "glyf: compound glyph nested too deep");
        o.state = Outline::Visiting;
        const uint32_t begin = offsets_[g], end = offsets_[g + 1];
        bool ok = true;
        if (end > begin)
        {
            // Every reader of a glyph starts with its 10-byte header.
            if (end - begin < 10) return Fail(report_, "glyf: glyph shorter than its header");
            const uint8_t* p = face_.At(face_.glyf, begin);
            const int contours = S16(p);
            if (contours > 0)
                ok = Simple(p, end - begin, contours, o);
            else if (contours < 0)
                ok = Compound(p, end - begin, level, o);
        }
        if (!ok) return false;
        o.state = Outline::Done;
        report_.maxOutlineVertices = std::max(report_.maxOutlineVertices, o.vertices);
        report_.maxCompoundDepth = std::max(report_.maxCompoundDepth, o.depth);
        report_.maxExpandedComponents = std::max(report_.maxExpandedComponents, o.components);
        if (end > begin)
        {
            // The header's box sizes the bitmap the glyph is drawn into. A
            // simple glyph's points lie inside it (points outside would send
            // the rasteriser down its slow clipping path on every row); a
            // compound glyph's outline may not, since the reader scales
            // scaled components twice, and real fonts rely on that.
            const uint8_t* p = face_.At(face_.glyf, begin);
            Box header;
            header.Add(S16(p + 2), S16(p + 4));
            header.Add(S16(p + 6), S16(p + 8));
            if (S16(p) > 0 && !Inside(o.points, header))
                return Fail(report_, "glyf: outline outside the glyph's bounding box");
            if (!NoteCoordinate(face_, header.Extent(), report_)) return false;
        }
        return NoteCoordinate(face_, o.points.Extent(), report_);
    }

    // A simple glyph: contour end points, instructions, flags and both
    // coordinate arrays inside the glyph; the reader's vertex array big enough.
    bool Simple(const uint8_t* p, uint32_t size, int contours, Outline& o)
    {
        uint64_t at = 10 + 2ull * contours;
        if (at + 2 > size) return Fail(report_, "glyf: contour end points outside the glyph");
        std::vector<uint32_t>& ends = ends_;
        ends.resize(static_cast<size_t>(contours));
        for (int c = 0; c < contours; ++c)
        {
            ends[c] = U16(p + 10 + 2 * c);
            if (c > 0 && ends[c] <= ends[c - 1])
                return Fail(report_, "glyf: contour end points not increasing");
        }
        at += 2 + U16(p + at); // instructions
        if (at > size) return Fail(report_, "glyf: instructions outside the glyph");
        const uint32_t points = ends[contours - 1] + 1;

        std::vector<uint8_t>& flags = flags_;
        flags.resize(points);
        for (uint32_t i = 0, repeat = 0; i < points; ++i)
        {
            if (repeat == 0)
            {
                if (at >= size) return Fail(report_, "glyf: flags outside the glyph");
                flags[i] = p[at++];
                if (flags[i] & 8)
                {
                    if (at >= size) return Fail(report_, "glyf: flags outside the glyph");
                    repeat = p[at++];
                }
            }
            else
            {
                flags[i] = flags[i - 1];
                --repeat;
            }
        }
        std::vector<int16_t>& xs = xs_;
        std::vector<int16_t>& ys = ys_;
        if (!Coordinates(p, size, at, 2, 16, xs) || !Coordinates(p, size, at, 4, 32, ys))
            return Fail(report_, "glyf: coordinates outside the glyph");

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
                        return Fail(report_, "glyf: contour starts off curve at the end");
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
        if (vertices > bound) return Fail(report_, "glyf: outline larger than its points");
        if (bound > kMaxOutlineVertices) return Fail(report_, "glyf: too many points");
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
        out.resize(flags_.size());
        int32_t v = 0;
        for (size_t i = 0; i < flags_.size(); ++i)
        {
            const uint8_t f = flags_[i];
            if (f & shortBit)
            {
                if (at >= size) return false;
                const int d = p[at++];
                v += (f & sameBit) ? d : -d;
            }
            else if (!(f & sameBit))
            {
                if (at + 2 > size) return false;
                v += S16(p + at);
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
            if (at + 4 > size) return Fail(report_, "glyf: component outside the glyph");
            const uint16_t flags = U16(p + at);
            const uint32_t component = U16(p + at + 2);
            at += 4;
            float m[6] = {1, 0, 0, 1, 0, 0};
            if (flags & 2)
            {
                const uint64_t need = (flags & 1) ? 4 : 2;
                if (at + need > size) return Fail(report_, "glyf: component outside the glyph");
                if (flags & 1)
                {
                    m[4] = S16(p + at);
                    m[5] = S16(p + at + 2);
                }
                else
                {
                    m[4] = static_cast<int8_t>(p[at]);
                    m[5] = static_cast<int8_t>(p[at + 1]);
                }
                at += need;
            }
            const int scales = (flags & 8) ? 1 : (flags & 0x40) ? 2 : (flags & 0x80) ? 4 : 0;
            if (at + 2ull * scales > size)
                return Fail(report_, "glyf: component outside the glyph");
            if (scales == 1)
                m[0] = m[3] = S16(p + at) / 16384.0f;
            else if (scales == 2)
            {
                m[0] = S16(p + at) / 16384.0f;
                m[3] = S16(p + at + 2) / 16384.0f;
            }
            else if (scales == 4)
                for (int k = 0; k < 4; ++k)
                    m[k] = S16(p + at + 2 * k) / 16384.0f;
            at += 2ull * scales;
            more = (flags & 0x20) != 0;

            if (component >= face_.numGlyphs)
                return Fail(report_, "glyf: component glyph out of range");
            if (!Visit(component, level + 1)) return false;
            const Outline& c = outlines_[component];
            o.depth = std::max(o.depth, c.depth + 1);
            if (o.depth > kMaxCompoundDepth)
                return Fail(report_, "glyf: compound glyph nested too deep");
            o.components += 1 + c.components;
            if (o.components > kMaxExpandedComponents)
                return Fail(report_, "glyf: too many components");
            if (c.vertices == 0) continue;
            o.vertices += c.vertices;
            if (o.vertices > kMaxOutlineVertices) return Fail(report_, "glyf: too many points");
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
                    return Fail(report_, "glyf: component moved outside 16-bit coordinates");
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

    const Face& face_;
    FontGateReport& report_;
    std::vector<uint32_t> offsets_;
    std::vector<Outline> outlines_;
    std::vector<uint32_t> ends_;
    std::vector<uint8_t> flags_;
    std::vector<int16_t> xs_, ys_;
};
} // namespace

bool CheckGlyf(const Face& face, FontGateReport& report)
{
    return GlyfCheck(face, report).Run();
}
} // namespace fontgate
} // namespace fxbrand
