#pragma once
// Reading the names of the faces in a font file, for the font catalogue.
//
// Font files are untrusted: every offset and length read from one is checked
// against what was actually read before it is used. Only the 12-byte header,
// the collection's face offsets, each face's table directory and its naming
// table are read, through a bounded reader, never the whole file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fxbrand
{
// Limits of the scan.
constexpr uint64_t kMaxFontFileBytes = 64ull << 20; // files above are skipped
constexpr int kMaxCollectionFaces = 8;              // faces used per collection
constexpr int kMaxFaceTables = 80;                  // tables per face
constexpr uint32_t kMaxNameTableBytes = 1u << 20;   // naming table size

// Family and style picked from a naming table (UTF-8).
struct FontNames
{
    std::string family;
    std::string style;
};

// Picks the family (typographic family, else family) and style (typographic
// style, else subfamily) from a 'name' table. Windows names in US English beat
// other Unicode and Windows names, which beat Macintosh Roman names; among equal
// scores the first one found is kept.
FontNames PickFontNames(const uint8_t* table, size_t size);

// The catalogue label: the family alone when the style is empty, "Regular" or
// "Book", else family + " " + style. Empty when the face is not to be listed
// (no family, or a hidden family beginning with ".").
std::string FontDisplayName(const FontNames& names);

// Reads `size` bytes at `offset` into `out`; false when they cannot all be read.
using FontByteReader = std::function<bool(uint64_t offset, size_t size, uint8_t* out)>;

struct FontFaceName
{
    std::string displayName;
    int faceIndex = 0;
};

// Lists the named faces of a font file or collection (at most 8 faces) of
// `fileSize` bytes. Faces without a usable naming table or a listable name are
// left out; the face index is the face's position in the file all the same.
std::vector<FontFaceName> ReadFontFaceNames(const FontByteReader& read, uint64_t fileSize);

// The same over bytes in memory.
std::vector<FontFaceName> ReadFontFaceNames(const uint8_t* data, size_t size);
} // namespace fxbrand
