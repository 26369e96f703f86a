// libFuzzer target: font file headers, collections and naming tables as the
// catalogue scan reads them, the bounds gate in front of stb_truetype, and the
// lenient UTF-8 decoder with the pixel font's character mapping.
//
// Build and run: see fuzz/CMakeLists.txt.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "framework/Brand/fontgate/FontValidate.h"
#include "framework/Brand/fonts/FontNames.h"
#include "framework/Brand/text/PixelFont.h"
#include "framework/Brand/text/TextUtf8.h"

namespace
{
void Check(bool ok)
{
    if (!ok) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The scan through a reader that refuses (and flags) anything outside the file.
    const auto faces = fxbrand::ReadFontFaceNames(
        [&](uint64_t offset, size_t n, uint8_t* out)
        {
            Check(offset <= size && n <= size - offset);
            std::memcpy(out, data + offset, n);
            return true;
        },
        size);
    Check(faces.size() <= static_cast<size_t>(fxbrand::kMaxCollectionFaces));
    for (const auto& f : faces)
        Check(!f.displayName.empty() && f.displayName[0] != '.' && f.faceIndex >= 0 &&
              f.faceIndex < fxbrand::kMaxCollectionFaces);

    // The same bytes as a bare naming table.
    const fxbrand::FontNames names = fxbrand::PickFontNames(data, size);
    (void)fxbrand::FontDisplayName(names);

    for (int face = -1; face < 3; ++face)
        (void)fxbrand::ValidateFontFile(data, size, face);

    // And as text.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<uint32_t> cps = fxbrand::DecodeUtf8(text);
    Check(cps.size() <= size);
    for (uint32_t cp : cps)
    {
        Check(cp <= 0x1FFFFF);
        const int g = fxbrand::PixelGlyphIndex(cp);
        Check(g >= 0 && g < fxbrand::kPixelGlyphCount);
    }
    return 0;
}
