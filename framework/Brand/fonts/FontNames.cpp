/*
 * Turns the bytes of a font file into display names, one per listable face. ReadFontFaceNames
 * finds where each face starts, locates its naming table through the table directory, and passes
 * that table to PickFontNames and the result to FontDisplayName. A face that fails a check is
 * skipped and the scan goes on with the next. Sizes are checked before each buffer grows, so a
 * damaged file cannot demand a large allocation.
 */
#include "framework/Brand/fonts/FontNames.h"

#include <cstring>

namespace fxbrand
{
namespace
{
// Font files store numbers high byte first. Neither this nor U32 checks bounds, so callers must
// have verified that the bytes exist.
uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
uint32_t U32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Expects a code point up to 0x10FFFF that is not a surrogate; Utf16BeToUtf8 ensures both. For
// example, 0xE9 takes the two-byte form C3 A9.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16BE to UTF-8. Surrogate pairs are joined; a lone surrogate becomes
// U+FFFD so that the label stays valid UTF-8.
std::string Utf16BeToUtf8(const uint8_t* p, size_t bytes)
{
    std::string out;
    // An odd last byte is dropped.
    const size_t units = bytes / 2;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i)
    {
        uint32_t u = U16(p + 2 * i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units)
        {
            const uint32_t lo = U16(p + 2 * (i + 1));
            if (lo >= 0xDC00 && lo <= 0xDFFF)
            {
                // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10)
                // + 0x200 = 0x1F600. The extra increment skips the low half, already used.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        AppendUtf8(out, u);
    }
    return out;
}

// Each byte from 0x80 up becomes one '?', so the result is plain ASCII, hence valid UTF-8, and
// keeps its length.
std::string MacRomanToAscii(const uint8_t* p, size_t bytes)
{
    std::string out(reinterpret_cast<const char*>(p), bytes);
    for (char& c : out)
        if (static_cast<uint8_t>(c) >= 0x80) c = '?';
    return out;
}

// The result indexes the text and score arrays in PickFontNames; -1 makes it skip the record.
int Slot(uint16_t nameId)
{
    switch (nameId)
    {
    case 1:
        return 0; // family
    case 2:
        return 1; // subfamily
    case 16:
        return 2; // typographic family
    case 17:
        return 3; // typographic subfamily
    default:
        return -1;
    }
}
} // namespace

FontNames PickFontNames(const uint8_t* table, size_t size)
{
    std::string text[4];
    int score[4] = {0, 0, 0, 0};
    // 18 bytes is the smallest useful table: a 6-byte header and one 12-byte record.
    if (table && size > 17)
    {
        const uint16_t count = U16(table + 2);
        const uint64_t storage = U16(table + 4);
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint64_t at = 6 + 12ull * i;
            // The count may claim more records than the table holds; those that fit are still
            // used.
            if (at + 12 > size) break;
            const uint8_t* rec = table + at;
            const uint16_t platform = U16(rec), encoding = U16(rec + 2), language = U16(rec + 4);
            const int slot = Slot(U16(rec + 6));
            const uint64_t length = U16(rec + 8), offset = U16(rec + 10);
            // String offsets count from the storage area, not from the table start. The sums are
            // 64-bit and cannot wrap, and one bad record does not discard the others.
            if (slot < 0 || storage + offset + length > size) continue;
            const uint8_t* str = table + storage + offset;

            std::string value;
            int s = 0;
            if ((platform == 0 || platform == 3) && length > 1)
            {
                value = Utf16BeToUtf8(str, length);
                s = (platform == 3 && language == 0x0409) ? 3 : 2;
            }
            else if (platform == 1 && encoding == 0 && length > 0)
            {
                value = MacRomanToAscii(str, length);
                s = 1;
            }
            else
                continue;
            // Strictly greater, so ties keep the earlier record. With scores arriving as 1, 3, 2,
            // the second name replaces the first and the third is ignored.
            if (s > score[slot] && !value.empty())
            {
                score[slot] = s;
                text[slot] = std::move(value);
            }
        }
    }
    FontNames names;
    // Family and style fall back independently, so a typographic family can be paired with a plain
    // subfamily.
    names.family = !text[2].empty() ? text[2] : text[0];
    names.style = !text[3].empty() ? text[3] : text[1];
    return names;
}

std::string FontDisplayName(const FontNames& names)
{
    if (names.family.empty() || names.family[0] == '.') return std::string();
    if (names.style.empty() || names.style == "Regular" || names.style == "Book")
        return names.family;
    return names.family + " " + names.style;
}

std::vector<FontFaceName> ReadFontFaceNames(const FontByteReader& read, uint64_t fileSize)
{
    std::vector<FontFaceName> faces;
    if (fileSize > kMaxFontFileBytes || fileSize < 12) return faces;
    // Each read is checked against the file size first, so a reader never
    // sees a request outside the file.
    auto readAt = [&](uint64_t offset, size_t size, uint8_t* out)
    { return offset <= fileSize && size <= fileSize - offset && read(offset, size, out); };

    uint8_t header[12];
    if (!readAt(0, sizeof header, header)) return faces;
    std::vector<uint64_t> offsets;
    // A collection starts with a list of face offsets; a plain font is treated as one face at
    // offset 0.
    if (std::memcmp(header, "ttcf", 4) == 0)
    {
        const uint32_t count = U32(header + 8);
        const uint32_t used = count < kMaxCollectionFaces ? count : kMaxCollectionFaces;
        uint8_t table[4 * kMaxCollectionFaces];
        if (used > 0 && readAt(12, 4 * used, table))
            for (uint32_t i = 0; i < used; ++i)
                offsets.push_back(U32(table + 4 * i));
    }
    else
        offsets.push_back(0);

    std::vector<uint8_t> directory, nameTable;
    for (size_t face = 0; face < offsets.size(); ++face)
    {
        uint8_t dirHeader[12];
        if (!readAt(offsets[face], sizeof dirHeader, dirHeader)) continue;
        const uint16_t tables = U16(dirHeader + 4);
        // Caps the directory at 80 * 16 = 1280 bytes.
        if (tables < 1 || tables > kMaxFaceTables) continue;
        directory.resize(16u * tables);
        if (!readAt(offsets[face] + 12, directory.size(), directory.data())) continue;
        uint32_t nameOffset = 0, nameLength = 0;
        // The loop does not stop at a match, so the last "name" record wins. Without one,
        // nameLength stays 0 and the face is skipped below.
        for (uint16_t t = 0; t < tables; ++t)
        {
            const uint8_t* rec = &directory[16u * t];
            if (std::memcmp(rec, "name", 4) != 0) continue;
            nameOffset = U32(rec + 8);
            nameLength = U32(rec + 12);
        }
        if (nameLength < 1 || nameLength > kMaxNameTableBytes) continue;
        nameTable.resize(nameLength);
        // The table offset counts from the start of the file, even for a face inside a collection.
        if (!readAt(nameOffset, nameLength, nameTable.data())) continue;
        std::string display = FontDisplayName(PickFontNames(nameTable.data(), nameTable.size()));
        if (display.empty()) continue;
        faces.push_back({std::move(display), static_cast<int>(face)});
    }
    return faces;
}

std::vector<FontFaceName> ReadFontFaceNames(const uint8_t* data, size_t size)
{
    // A size of 0 fails the minimum size test in the other overload, so null data gives an empty
    // list and is never read.
    if (!data) size = 0;
    return ReadFontFaceNames(
        [data](uint64_t offset, size_t n, uint8_t* out)
        {
            std::memcpy(out, data + offset, n);
            return true;
        },
        size);
}
} // namespace fxbrand
