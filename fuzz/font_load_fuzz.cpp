// libFuzzer target: the input is a font file, and it takes the road an
// installed font takes: the gate, stb_truetype's face lookup and
// initialisation, then the text rasteriser (vertical metrics, scale, glyph
// lookups with the fallback font, advances, kerning, glyph boxes and subpixel
// rendering) for faces 0 and 1, at three pixel heights, and a brand texture
// row (with the shrink of a too wide line).
//
// The font is a catalogue entry whose bytes are in memory; it is not one of
// the module's eight, so the cache puts it through the gate like a file. Each
// input is forgotten afterwards (font cache slot and glyph cache), so every
// run starts cold.
//
// Build and run: fuzz/run.sh font_load_fuzz [SECONDS] (see fuzz/CMakeLists.txt).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "framework/Brand/fontgate/FontValidate.h"
#include "framework/Brand/fonts/FontCache.h"
#include "framework/Brand/text/GlyphCache.h"
#include "framework/Brand/text/TextRaster.h"

namespace
{
void Check(bool ok)
{
    if (!ok) std::abort();
}

// Kerning pairs, Latin-1 and Cyrillic letters (which the fallback font may
// draw), an emoji and a control character.
const char* const kText = "AVTo g\xC3\xA9\xD0\x96\xF0\x9F\x98\x80\t|";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int face = 0; face < 2; ++face)
    {
        fxbrand::FontEntry entry;
        entry.displayName = "fuzz font #" + std::to_string(face);
        entry.embeddedData = data;
        entry.embeddedSize = size;
        entry.faceIndex = face;

        const bool gateOk = fxbrand::ValidateFontFile(data, size, face);
        const fxbrand::LoadedFont& font = fxbrand::LoadFont(entry);
        Check(!font.valid || gateOk); // nothing reaches stb_truetype past a failed gate
        Check(font.valid || !gateOk); // and a face the gate passes initialises

        // The brand row height's text size, a tiny one, and a large one for
        // a few glyphs (large glyphs are slow to fill, and fill no differently).
        fxbrand::CoverageBitmap bmp;
        for (const auto& [text, height] :
             {std::pair<const char*, int>{kText, 52}, {kText, 7}, {"Wg\xC3\xA9", 160}})
        {
            const bool drawn = fxbrand::RenderTrueTypeLine(entry, text, height, bmp);
            Check(!drawn || font.valid);
            if (drawn) Check(bmp.pixels.size() == size_t(bmp.width) * size_t(bmp.height));
        }
        std::vector<uint8_t> row;
        const int w = fxbrand::RenderRow(entry, "AVTo AVTo AVTo AVTo", 64, 64, row);
        Check(w >= 0 && w <= 64 && row.size() == 64u * 64u);

        // The next font may get this one's address, which keys the glyph cache.
        fxbrand::ForgetFont(entry);
        fxbrand::ClearGlyphCache();
    }
    return 0;
}
