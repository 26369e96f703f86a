/*
 * Finds the plain letter for a code point by bisecting the sorted table, returning 0 once the
 * search range is empty.
 */
#include "framework/Brand/text/TranslitTable.h"

namespace fxbrand
{
char TranslitLetter(uint32_t codePoint)
{
    int lo = 0, hi = kTranslitCount - 1;
    while (lo <= hi)
    {
        int mid = lo + (hi - lo) / 2;
        uint32_t cp = kTranslitTable[mid].codePoint;
        if (cp == codePoint) return kTranslitTable[mid].letter;
        if (cp < codePoint)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}
} // namespace fxbrand
