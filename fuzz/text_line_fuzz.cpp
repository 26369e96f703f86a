// libFuzzer target: arbitrary bytes as a text parameter, through the road a
// brand text takes every frame: splitting into lines ("|", CR, LF, CRLF),
// padding or cutting to a slot's line count, the {TIME} and {DATE} markers,
// then each line into a brand texture row in the pixel font or one of the
// embedded TrueType fonts (UTF-8 decoding, fallback font, kerning, subpixel
// glyphs, the shrink of lines wider than the texture). The decoder and the
// pixel font's character mapping are checked against their contracts.
//
// Input: byte 0 picks the font (0 the pixel font, 1..8 the embedded fonts),
// byte 1 the row height (1..64) and the slot's line count (1..4); the rest
// is the text.
//
// Build and run: fuzz/run.sh text_line_fuzz [SECONDS] (see fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

#include "framework/Brand/BrandLines.h"
#include "framework/Brand/fonts/FontCatalogue.h"
#include "framework/Brand/text/PixelFont.h"
#include "framework/Brand/text/TextRaster.h"
#include "framework/Brand/text/TextUtf8.h"

namespace
{
void Check(bool ok)
{
    if (!ok) std::abort();
}

std::tm FixedClock(void*)
{
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
    return t;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    static const std::vector<fxbrand::FontEntry> fonts = fxbrand::FixedFontEntries();
    const fxbrand::FontEntry& font = fonts[data[0] % fonts.size()];
    const int rowHeight = 1 + (data[1] & 0x3F); // the brand texture's rows are 64 tall
    const int lineCount = 1 + (data[1] >> 6);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::vector<uint32_t> cps = fxbrand::DecodeUtf8(text);
    Check(cps.size() <= text.size());
    for (uint32_t cp : cps)
    {
        Check(cp <= 0x1FFFFF);
        const int g = fxbrand::PixelGlyphIndex(cp);
        Check(g >= 0 && g < fxbrand::kPixelGlyphCount);
    }

    static fxbrand::BrandLines lines;
    lines.SetClock(FixedClock, nullptr);
    fxbrand::TextLineList& list = lines.Begin();
    list.AppendItems(text, lineCount);
    list.AppendItems(text);
    lines.Finish();
    Check(lines.Count() >= 0 && lines.Count() <= fxbrand::kMaxBrandLines);

    std::vector<uint8_t> row;
    for (int k = 0; k < lines.Count(); ++k)
    {
        const std::string& line = lines.Line(k);
        // The clock texts hold no marker, so none is left after filling in.
        Check(line.find("{TIME}") == std::string::npos && line.find("{DATE}") == std::string::npos);
        const int w = fxbrand::RenderRow(font, line, fxbrand::kBrandTextureWidth, rowHeight, row);
        Check(w >= 0 && w <= fxbrand::kBrandTextureWidth);
        Check(row.size() == size_t(fxbrand::kBrandTextureWidth) * size_t(rowHeight));
    }
    return 0;
}
