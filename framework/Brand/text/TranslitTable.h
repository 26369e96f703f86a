#pragma once
// Accented Latin letters and the plain ASCII letter the pixel font shows for
// each (É -> E, ệ -> e, ß -> s). Sorted by code point for bisection; generated
// by tools/gen_translit.py.
#include <cstdint>

namespace fxbrand
{
struct TranslitEntry
{
    uint16_t codePoint;
    char letter;
};

constexpr int kTranslitCount = 341;
extern const TranslitEntry kTranslitTable[kTranslitCount];

// The ASCII letter for a code point of the table, or 0 when it is not in it.
char TranslitLetter(uint32_t codePoint);
} // namespace fxbrand
