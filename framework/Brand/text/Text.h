#pragma once
// Text: turning a line of brand text into a coverage bitmap.
//
//   TextRaster      a UTF-8 line in a catalogue font -> CoverageBitmap
//   GlyphCache      rendered TrueType glyphs, process-wide and bounded
//   PixelFont       the built-in 5 x 7 pixel font
//   TextUtf8        lenient UTF-8 decoding (no byte is ever rejected)
//   TranslitTable   accented Latin letters -> the ASCII letter the pixel font shows
//   CoverageBitmap  the bitmap itself and the shrink that fits a too wide line
//
// No GL here: the brand texture (../BrandTexture.h) uploads what this room draws.
#include "framework/Brand/text/CoverageBitmap.h"
#include "framework/Brand/text/GlyphCache.h"
#include "framework/Brand/text/PixelFont.h"
#include "framework/Brand/text/TextRaster.h"
#include "framework/Brand/text/TextUtf8.h"
#include "framework/Brand/text/TranslitTable.h"
