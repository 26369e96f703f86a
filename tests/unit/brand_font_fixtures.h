/*
 * Assembles big-endian font files from the inside out: integers become records, records become
 * tables, and tables become a face with a directory in front. Directory offsets count from the
 * start of the final file, which is why a face is built for a known base and why a collection can
 * hold several. Checksums and search fields stay zero, so the fonts suit readers that ignore them.
 * Sizes and counts are cast to their field widths without a check, so inputs must stay small.
 * TempDir puts the bytes on disk and removes its folder when it goes out of scope.
 */
#pragma once
// Font files built in the test from bytes: naming tables, bare sfnt files with
// only the tables a case needs, collections, and a small renderable TrueType
// font with rectangular glyphs and a kerning table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fontfix
{
using Bytes = std::vector<uint8_t>;

// Keeps the low 16 bits, high byte first: 0x0409 becomes 04 09.
inline void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}
// Overwrites in place, so the buffer must already hold at least `at` + 4 bytes.
inline void Set32(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}
// `more` must be a different vector from `b`, as inserting a vector's own range into itself is
// undefined.
inline void Append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

// --- naming tables -----------------------------------------------------------
struct NameRecord
{
    uint16_t platform, encoding, language, nameId;
    Bytes text; // already encoded
};

inline Bytes Utf16(const std::u16string& s)
{
    Bytes b;
    for (char16_t c : s)
        Put16(b, c);
    return b;
}
inline Bytes Raw(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Platform 3 with encoding 1 is Windows Unicode, and 0x0409 is US English. Name 1 is the family
// and name 2 the style.
inline NameRecord Win(uint16_t id, const std::u16string& s, uint16_t lang = 0x0409)
{
    return {3, 1, lang, id, Utf16(s)};
}
inline NameRecord Uni(uint16_t id, const std::u16string& s)
{
    return {0, 3, 0, id, Utf16(s)};
}
// Platform 1 is Macintosh, and encoding 0 is Roman. The text is stored byte for byte, so it must
// already be in that encoding.
inline NameRecord Mac(uint16_t id, const std::string& s, uint16_t enc = 0)
{
    return {1, enc, 0, id, Raw(s)};
}

inline Bytes NameTable(const std::vector<NameRecord>& recs)
{
    Bytes b, storage;
    Put16(b, 0);
    Put16(b, uint16_t(recs.size()));
    // Where the text storage starts: a 6-byte header and 12 bytes per record, so two records give
    // 30.
    Put16(b, uint16_t(6 + 12 * recs.size()));
    for (const NameRecord& r : recs)
    {
        Put16(b, r.platform);
        Put16(b, r.encoding);
        Put16(b, r.language);
        Put16(b, r.nameId);
        Put16(b, uint16_t(r.text.size()));
        // Taken before the text is appended, so it is where this text begins, counted from the
        // start of the storage.
        Put16(b, uint16_t(storage.size()));
        Append(storage, r.text);
    }
    Append(b, storage);
    return b;
}

// --- sfnt files and collections ---------------------------------------------
struct TableData
{
    std::string tag;
    Bytes data;
};

// One face: directory at `base` within the final file, tables after it.
inline Bytes SfntAt(const std::vector<TableData>& tables, uint32_t base)
{
    Bytes b;
    Put32(b, 0x00010000);
    Put16(b, uint16_t(tables.size()));
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    // The first table follows the 12-byte header and 16 bytes per directory record: two tables at
    // base 0 start at 44.
    uint32_t offset = base + 12 + 16 * uint32_t(tables.size());
    Bytes body;
    for (const TableData& t : tables)
    {
        // Short tags are padded with spaces to four characters, and longer ones are cut.
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(i < int(t.tag.size()) ? t.tag[i] : ' '));
        Put32(b, 0);
        Put32(b, offset + uint32_t(body.size()));
        Put32(b, uint32_t(t.data.size()));
        Append(body, t.data);
        // Tables start on four-byte boundaries, while the directory keeps the true length. A
        // 54-byte table at 44 is padded to 56, so the next starts at 100.
        while (body.size() % 4)
            body.push_back(0);
    }
    Append(b, body);
    return b;
}
inline Bytes Sfnt(const std::vector<TableData>& tables)
{
    return SfntAt(tables, 0);
}

inline Bytes NamedFont(const std::vector<NameRecord>& recs)
{
    return Sfnt({{"head", Bytes(54, 0)}, {"name", NameTable(recs)}});
}
inline Bytes FamilyFont(const std::u16string& family, const std::u16string& style = u"Regular")
{
    return NamedFont({Win(1, family), Win(2, style)});
}

// A collection whose header claims `declared` faces (default: as many as given).
inline Bytes Collection(const std::vector<std::vector<TableData>>& faces, int declared = -1)
{
    const uint32_t n = uint32_t(faces.size());
    Bytes b{'t', 't', 'c', 'f'};
    Put32(b, 0x00010000);
    Put32(b, declared < 0 ? n : uint32_t(declared));
    // The face offsets are reserved as zeros here and filled in below, once each face's position
    // is known.
    const size_t table = b.size();
    for (uint32_t i = 0; i < n; ++i)
        Put32(b, 0);
    for (uint32_t i = 0; i < n; ++i)
    {
        // Must come before the append: the current size is both the recorded offset and the base
        // for the face's own table offsets.
        Set32(b, table + 4 * i, uint32_t(b.size()));
        Append(b, SfntAt(faces[i], uint32_t(b.size())));
    }
    return b;
}

// --- a renderable TrueType font ---------------------------------------------
struct Glyph
{
    uint32_t codePoint; // 0 for the missing glyph (always glyph 0)
    int advance;
    int x0, y0, x1, y1; // ink rectangle, font units
    // >= 0: a compound glyph made of that glyph alone, unmoved; x0 .. y1 are
    // then only the box its header declares.
    int component = -1;
};
struct Kern
{
    // Glyph indices, not code points; the value is in font units.
    uint16_t left, right;
    int16_t value;
};

// Units per em 1000, ascent 800, descent -200. Glyph i of `glyphs` is glyph
// index i; glyph 0 must be the missing glyph.
inline Bytes TrueTypeFont(const std::vector<Glyph>& glyphs, std::vector<Kern> kerns = {},
                          const std::u16string& family = u"Test Sans")
{
    const uint16_t n = uint16_t(glyphs.size());
    Bytes head(54, 0);
    Set32(head, 0, 0x00010000);
    Set32(head, 12, 0x5F0F3CF5);
    head[18] = 1000 >> 8;
    head[19] = 1000 & 0xFF;
    // Has to agree with loca below, which is written as 32-bit offsets.
    head[51] = 1; // long loca offsets

    Bytes hhea;
    Put32(hhea, 0x00010000);
    Put16(hhea, 800);
    Put16(hhea, uint16_t(int16_t(-200)));
    while (hhea.size() < 34)
        hhea.push_back(0);
    // One metric pair per glyph, matching what the loop below writes to hmtx.
    Put16(hhea, n);

    Bytes maxp;
    Put32(maxp, 0x00005000);
    Put16(maxp, n);

    Bytes hmtx, glyf, loca;
    for (const Glyph& g : glyphs)
    {
        Put16(hmtx, uint16_t(g.advance));
        Put16(hmtx, uint16_t(int16_t(g.x0)));
        // Recorded before the glyph's bytes are added. The extra offset after the loop ends the
        // last glyph, as a glyph's length is the difference between neighbouring offsets.
        Put32(loca, uint32_t(glyf.size()));
        Put16(glyf, g.component >= 0 ? 0xFFFF : 1); // compound, or one contour
        for (int v : {g.x0, g.y0, g.x1, g.y1})
            Put16(glyf, uint16_t(int16_t(v)));
        if (g.component >= 0)
        {
            Put16(glyf, 0x0003); // 16-bit x y offsets, no further components
            Put16(glyf, uint16_t(g.component));
            Put32(glyf, 0);
            continue;
        }
        Put16(glyf, 3); // last point index
        Put16(glyf, 0); // no instructions
        for (int i = 0; i < 4; ++i)
            glyf.push_back(0x01); // on curve, 16-bit deltas
        // Each value is a step from the previous point. The box 50, 0, 450, 700 gives x steps 50,
        // 400, 0, -400 and y steps 0, 0, 700, 0, so the points are (50,0), (450,0), (450,700),
        // (50,700).
        for (int v : {g.x0, g.x1 - g.x0, 0, g.x0 - g.x1})
            Put16(glyf, uint16_t(int16_t(v)));
        for (int v : {g.y0, 0, g.y1 - g.y0, 0})
            Put16(glyf, uint16_t(int16_t(v)));
    }
    Put32(loca, uint32_t(glyf.size()));

    Bytes cmap; // format 12, one group per mapped glyph
    uint32_t groups = 0;
    // Counted first because the subtable's length is written ahead of its groups: one mapped glyph
    // gives 16 + 12 = 28 bytes.
    for (const Glyph& g : glyphs)
        groups += g.codePoint ? 1 : 0;
    Put16(cmap, 0);
    Put16(cmap, 1);
    Put16(cmap, 3);
    Put16(cmap, 10);
    Put32(cmap, 12);
    Put16(cmap, 12);
    Put16(cmap, 0);
    Put32(cmap, 16 + 12 * groups);
    Put32(cmap, 0);
    Put32(cmap, groups);
    // Groups must ascend by code point and nothing sorts them here, so callers list glyphs in that
    // order.
    for (uint16_t i = 0; i < n; ++i)
        if (glyphs[i].codePoint)
        {
            Put32(cmap, glyphs[i].codePoint);
            Put32(cmap, glyphs[i].codePoint);
            Put32(cmap, i);
        }

    std::vector<TableData> tables = {
        {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
        {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}, {"name", NameTable({Win(1, family)})}};
    if (!kerns.empty())
    {
        // Ordered by left then right glyph as one 32-bit key, so pair (1, 2) is 0x00010002;
        // readers search the pairs by halving.
        std::sort(
            kerns.begin(), kerns.end(),
            [](const Kern& a, const Kern& b)
            { return (uint32_t(a.left) << 16 | a.right) < (uint32_t(b.left) << 16 | b.right); });
        Bytes kern;
        Put16(kern, 0);
        Put16(kern, 1);
        Put16(kern, 0);
        // Subtable length: 14 bytes of header and 6 per pair, so one pair gives 20.
        Put16(kern, uint16_t(14 + 6 * kerns.size()));
        Put16(kern, 1); // horizontal, format 0
        Put16(kern, uint16_t(kerns.size()));
        Put16(kern, 0);
        Put16(kern, 0);
        Put16(kern, 0);
        for (const Kern& k : kerns)
        {
            Put16(kern, k.left);
            Put16(kern, k.right);
            Put16(kern, uint16_t(k.value));
        }
        tables.push_back({"kern", kern});
    }
    return Sfnt(tables);
}

// --- temporary folders --------------------------------------------------------
class TempDir
{
  public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "fxfontsXXXXXX").string();
        // Replaces the X's inside `tmpl` itself, so the folder's name can be read from it only
        // after this call.
        char* made = mkdtemp(tmpl.data());
        EXPECT_NE(made, nullptr);
        dir = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        // The error_code form reports failure without throwing, which a destructor must not do.
        std::filesystem::remove_all(dir, ec);
    }
    const std::filesystem::path& path() const { return dir; }
    std::string Str(const std::string& rel = "") const
    {
        // Appending an empty path would add a trailing separator, so the folder itself is returned
        // as it is.
        return rel.empty() ? dir.string() : (dir / rel).string();
    }
    std::string Write(const std::string& rel, const Bytes& data) const
    {
        const std::filesystem::path p = dir / rel;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is returned. An existing file is replaced.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        return p.string();
    }

  private:
    std::filesystem::path dir;
};
} // namespace fontfix
