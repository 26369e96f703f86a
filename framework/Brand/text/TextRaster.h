#pragma once
// Turning a line of UTF-8 text into a coverage bitmap, in a catalogue font.
//
// TrueType lines use stb_truetype with kerning and 1/8-pixel pen positions
// through the glyph cache (GlyphCache.h). Characters from U+0080 up that the
// chosen font lacks are taken from the fallback font (Be Vietnam Pro Black, at
// 92% size) when it has them; kerning applies only between neighbours drawn in
// the same font. The baseline sits 4 rows below the scaled ascent; the bitmap
// is the scaled ascent-to-descent height plus 8 rows tall.
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/Brand/fonts/FontCatalogue.h"
#include "framework/Brand/text/CoverageBitmap.h"

namespace fxbrand
{
// Renders a line at `pixelHeight` (ascent to descent, clamped to kMaxRowHeight).
// False when the font cannot be loaded or has no usable vertical extent, or
// when pixelHeight < 1.
bool RenderTrueTypeLine(const FontEntry& font, std::string_view text, int pixelHeight,
                        CoverageBitmap& out);

// Pixel height of TrueType text in a row: 82% of the row height.
int TrueTypePixelHeight(int rowHeight);

// Renders `text` for one row of the brand texture: `row` becomes width x
// rowHeight bytes, zero except for the line's bitmap at its top-left corner
// (shrunk to `width` when wider). Returns the used width, 0 to width: 0 for an
// empty text or a font that cannot render.
int RenderRow(const FontEntry& font, std::string_view text, int width, int rowHeight,
              std::vector<uint8_t>& row);
} // namespace fxbrand
