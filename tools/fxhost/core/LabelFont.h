#pragma once
// Labels on the host's own pictures, set in the embedded Share Tech Mono
// (one of the module's open fonts; its licence travels with the releases).
// UTF-8 text; characters the font lacks show as its empty box.
#include "core/Canvas.h"

#include <string>

namespace fxhost
{
// Width in pixels of `text` at `pixelHeight` (the font's ascent to descent).
float TextWidth(const std::string& text, float pixelHeight);

// Draws `text` with the top of its line box at `top`, starting at `x`;
// returns the x where the next character would go.
float DrawText(Canvas& canvas, float x, float top, float pixelHeight, const std::string& text,
               Rgb colour);

// `text` cut (with "...") to fit `maxWidth` pixels at `pixelHeight`.
std::string FitText(const std::string& text, float pixelHeight, float maxWidth);
} // namespace fxhost
