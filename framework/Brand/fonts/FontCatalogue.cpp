/*
 * Turns embedded resources and installed font files into one ordered list, and maps a parameter
 * value to an entry of it. BuildFontCatalogue starts from the fixed entries, then lets
 * ScanFontFolder recurse through the folders and pass font files to ExamineFontFile, which appends
 * their faces to one shared vector. That vector is sorted and merged only once scanning is done.
 * FontCatalogue keeps the result in a static, from which the option labels and SelectFont both
 * work, so a label and its entry share an index.
 */
#include "framework/Brand/fonts/FontCatalogue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "framework/Brand/fonts/FontNames.h"
#include "framework/Resources.h"
#include "platform/Platform.h"

namespace fxbrand
{
const char* const kPixelFontName = "Built-in Pixel";
const char* const kEmbeddedSuffix = " (Veyra)";

namespace
{
struct EmbeddedFont
{
    const char* name;
    const char* resource;
};
// The order is part of the catalogue: element i becomes entry i + 1, after the pixel font, and
// kFallbackFontIndex counts on it.
constexpr EmbeddedFont kEmbedded[kEmbeddedFontCount] = {
    {"Anton", "Anton-Regular.ttf"},
    {"Oswald", "Oswald-Regular.ttf"},
    {"Bebas Neue", "BebasNeue-Regular.ttf"},
    {"Be Vietnam Pro Black", "BeVietnamPro-Black.ttf"},
    {"Archivo Black", "ArchivoBlack-Regular.ttf"},
    {"Share Tech Mono", "ShareTechMono-Regular.ttf"},
    {"VT323", "VT323-Regular.ttf"},
    {"Press Start 2P", "PressStart2P-Regular.ttf"},
};

FontEntry EmbeddedEntry(const EmbeddedFont& font)
{
    FontEntry e;
    e.displayName = std::string(font.name) + kEmbeddedSuffix;
    // When the resource is not found the entry keeps its name and place, so later indices do not
    // shift, but IsPixelFont() is then true for it.
    if (const fxres::Entry* res = fxres::Find(font.resource))
    {
        e.embeddedData = res->data;
        e.embeddedSize = res->size;
    }
    return e;
}

bool HasFontExtension(const std::string& name)
{
    if (name.size() <= 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}
} // namespace

std::vector<FontEntry> FixedFontEntries()
{
    std::vector<FontEntry> out;
    out.reserve(1 + kEmbeddedFontCount);
    FontEntry pixel;
    pixel.displayName = kPixelFontName;
    out.push_back(std::move(pixel));
    for (const EmbeddedFont& f : kEmbedded)
        out.push_back(EmbeddedEntry(f));
    return out;
}

FontEntry FallbackFontEntry()
{
    // Entry 0 is the pixel font, so catalogue index 4 is kEmbedded[3].
    return EmbeddedEntry(kEmbedded[kFallbackFontIndex - 1]);
}

void ExamineFontFile(const std::string& path, std::vector<FontEntry>& found)
{
    FILE* f = fxplat::OpenFile(path, "rb");
    if (!f) return;
    // Stays 0 when seeking or ftell fails, so the name reader is then told the file is empty.
    uint64_t size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0)
    {
        const long end = std::ftell(f);
        size = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    // A short read counts as failure. The lambda borrows f, so it must not be called after fclose.
    auto read = [f](uint64_t offset, size_t n, uint8_t* out)
    {
        return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
               std::fread(out, 1, n, f) == n;
    };
    for (FontFaceName& face : ReadFontFaceNames(read, size))
    {
        FontEntry e;
        e.displayName = std::move(face.displayName);
        e.filePath = path;
        e.faceIndex = face.faceIndex;
        found.push_back(std::move(e));
    }
    std::fclose(f);
}

void ScanFontFolder(const std::string& folder, std::vector<FontEntry>& found, int depth)
{
    // The bound counts faces from all folders scanned so far, as they share `found`. The starting
    // folder has depth 0, so files are read at depths 0 to 3.
    if (depth >= kMaxScanDepth || found.size() > kMaxScannedFaces) return;
    std::vector<fxplat::DirEntry> entries;
    if (!fxplat::ListDirectory(folder, entries)) return;
    for (const fxplat::DirEntry& e : entries)
    {
        // Checked per file too, so one huge folder cannot run past the bound.
        if (found.size() > kMaxScannedFaces) return;
        const std::string path = fxplat::JoinPath(folder, e.name);
        if (e.isDir)
            ScanFontFolder(path, found, depth + 1);
        else if (e.isFile && HasFontExtension(e.name))
            ExamineFontFile(path, found);
    }
}

std::vector<FontEntry> BuildFontCatalogue(const std::vector<std::string>& folders)
{
    std::vector<FontEntry> catalogue = FixedFontEntries();
    std::vector<FontEntry> found;
    for (const std::string& folder : folders)
        ScanFontFolder(folder, found, 0);
    // Stable, so of several faces with one name the first found (system
    // folders before the user's) is the one listed.
    std::stable_sort(found.begin(), found.end(),
                     [](const FontEntry& a, const FontEntry& b)
                     { return a.displayName < b.displayName; });
    // Sorting has put equal names side by side, so comparing with the last name added is enough.
    // It starts empty, which also drops faces without a name.
    std::string last;
    for (FontEntry& e : found)
    {
        // The nine fixed entries count towards the cap, leaving room for 691 installed ones.
        if (catalogue.size() >= static_cast<size_t>(kMaxCatalogueEntries)) break;
        if (e.displayName == last) continue;
        // Copied before the move below empties the entry's name.
        last = e.displayName;
        catalogue.push_back(std::move(e));
    }
    return catalogue;
}

const std::vector<FontEntry>& FontCatalogue()
{
    static const std::vector<FontEntry> catalogue = BuildFontCatalogue(fxplat::FontFolders());
    return catalogue;
}

const std::vector<std::string>& FontCatalogueNames()
{
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> out;
        for (const FontEntry& e : FontCatalogue())
            out.push_back(e.displayName);
        return out;
    }();
    return names;
}

int SelectFontIndex(double value, size_t count)
{
    if (count == 0 || !(value == value)) return 0;
    const double last = static_cast<double>(count - 1);
    const double r = std::round(value); // halves away from zero
    // Both ends are clamped while still a double, because converting an out-of-range double to int
    // is undefined. With count 10, 2.5 gives 3 and 9.6 rounds to 10 and gives 9.
    if (r <= 0) return 0;
    if (r >= last) return static_cast<int>(count - 1);
    return static_cast<int>(r);
}

const FontEntry& SelectFont(double value)
{
    const std::vector<FontEntry>& c = FontCatalogue();
    // Index 0 exists even when no installed font was found, since the fixed entries come first.
    return c[static_cast<size_t>(SelectFontIndex(value, c.size()))];
}
} // namespace fxbrand
