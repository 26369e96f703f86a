#pragma once
// The font catalogue: every font the brand text can be set in, in the option
// order of the `Font` parameter.
//
//   0      "Built-in Pixel"          the 5 x 7 pixel font (PixelFont.h)
//   1..8   "<name> (Veyra)"          the eight open fonts embedded in the module
//   9..    installed fonts           named from their naming tables, sorted by
//                                    name in byte order, one entry per name,
//                                    at most 700 entries in all
//
// Installed fonts come from fxplat::FontFolders() (system folders first, then
// the user's): .ttf/.otf/.ttc files up to 64 MiB, in each folder and three
// levels of sub-folders, collected until about 4000 faces. FontCatalogue() builds the list once per
// process, on first use and thread-safely, and never changes it afterwards;
// BuildFontCatalogue() is the same build over any folder list.
//
// Using it (the brand layer):
//   const auto& names = fxbrand::FontCatalogueNames(); // the option labels
//   const auto& fonts = fxbrand::FontCatalogue();      // the entries, same order
//   const FontEntry& f = fxbrand::SelectFont(fontParamValue);
//   brandTexture.SetLine(k, f, text);                   // BrandTexture.h
#include <cstdint>
#include <string>
#include <vector>

namespace fxbrand
{
struct FontEntry
{
    std::string displayName;               // option label (UTF-8); cache key of embedded fonts
    std::string filePath;                  // installed fonts only
    int32_t faceIndex = 0;                 // face inside a collection
    const uint8_t* embeddedData = nullptr; // embedded fonts only, owned by the module
    uint64_t embeddedSize = 0;

    // Neither data nor a path: the built-in pixel font.
    bool IsPixelFont() const { return !embeddedData && filePath.empty(); }
    bool IsTrueType() const { return !IsPixelFont(); }
};

constexpr int kMaxCatalogueEntries = 700;
constexpr int kMaxScanDepth = 4;          // folders this deep are not entered
constexpr size_t kMaxScannedFaces = 4000; // collection stops past this many faces
constexpr int kEmbeddedFontCount = 8;
constexpr int kFallbackFontIndex = 4;     // Be Vietnam Pro Black
extern const char* const kPixelFontName;  // "Built-in Pixel"
extern const char* const kEmbeddedSuffix; // " (Veyra)"

// Entry 0 and the eight embedded fonts, in catalogue order.
std::vector<FontEntry> FixedFontEntries();

// The font for characters the chosen font lacks (catalogue entry 4).
FontEntry FallbackFontEntry();

// Appends the faces of the font files under `folder` (see the limits above).
void ScanFontFolder(const std::string& folder, std::vector<FontEntry>& found, int depth = 0);

// Appends the listable faces of one font file; nothing when it cannot be read.
void ExamineFontFile(const std::string& path, std::vector<FontEntry>& found);

// The fixed entries, then the faces found in `folders` (each scanned from depth
// 0, in order), sorted, de-duplicated by name and capped.
std::vector<FontEntry> BuildFontCatalogue(const std::vector<std::string>& folders);

// The process-wide catalogue over fxplat::FontFolders(), built on first use.
const std::vector<FontEntry>& FontCatalogue();

// The display names of FontCatalogue(), in order (the `Font` option labels).
const std::vector<std::string>& FontCatalogueNames();

// round(value) (halves away from zero) clamped to 0 .. count - 1; 0 for NaN or
// an empty list.
int SelectFontIndex(double value, size_t count);

// The catalogue entry for a `Font` parameter value.
const FontEntry& SelectFont(double value);
} // namespace fxbrand
