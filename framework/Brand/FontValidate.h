#pragma once
// The gate in front of stb_truetype for font files read from disk.
// stb_truetype trusts the offsets it finds in a font, so a file is handed to it
// only when the parts it reads at initialisation lie inside the file: the face
// offset, the table directory, every table record, and the tables it needs
// (cmap, head, hhea, hmtx, maxp, and loca + glyf or CFF).
#include <cstddef>
#include <cstdint>

namespace fxbrand
{
bool ValidateFontFile(const uint8_t* data, size_t size, int faceIndex);
} // namespace fxbrand
