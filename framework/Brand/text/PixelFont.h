#pragma once
// The built-in 5 x 7 pixel font: printable ASCII plus a degree sign, drawn as
// blocks of s x s texels. Accented Latin letters show their base letter
// (TranslitTable.h), a few typographic marks their nearest ASCII shape, and
// everything else a question mark.
#include <cstdint>
#include <string_view>

#include "framework/Brand/text/CoverageBitmap.h"

namespace fxbrand
{
constexpr int kPixelGlyphCount = 96;
constexpr int kPixelGlyphRows = 7;
constexpr int kPixelDegreeGlyph = 95;
constexpr int kPixelQuestionGlyph = 31;

// Row values, top row first; bit 4 is the leftmost of 5 columns. Glyph g is
// ASCII character g + 32 for g <= 94, glyph 95 the degree sign.
extern const uint8_t kPixelGlyphs[kPixelGlyphCount][kPixelGlyphRows];

// The glyph a code point is drawn with.
int PixelGlyphIndex(uint32_t codePoint);

// Renders a line for a row `rowHeight` texels tall: block size s = rowHeight / 10
// (1 below 20; rows taller than kMaxRowHeight count as kMaxRowHeight), cells 6s
// wide, ink on rows 2s to 9s - 1 of a 10s-tall bitmap, at most
// kMaxLineBitmapWidth wide. Never fails; an empty text gives an 8-wide blank.
CoverageBitmap RenderPixelLine(std::string_view text, int rowHeight);
} // namespace fxbrand
