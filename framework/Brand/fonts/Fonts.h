#pragma once
// Fonts: which fonts the brand text can be set in, and loading them.
//
//   FontCatalogue  the `Font` option list: pixel font, the eight embedded
//                  fonts, then the installed fonts
//   FontCache      loads a catalogue entry once per process for stb_truetype
//   FontNames      reads face names from a font file's naming table
//
// Installed font files are checked by the font gate (../fontgate/FontGate.h)
// before stb_truetype sees them.
#include "framework/Brand/fonts/FontCache.h"
#include "framework/Brand/fonts/FontCatalogue.h"
#include "framework/Brand/fonts/FontNames.h"
