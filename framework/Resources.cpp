/*
 * Finds embedded files by an exact, linear name search that stops at the null-named entry; Text
 * returns a view without copying.
 */
#include "framework/Resources.h"

namespace fxres
{
const Entry* Find(std::string_view name)
{
    for (const Entry* e = kEntries; e->name; ++e)
        if (name == e->name) return e;
    return nullptr;
}

std::string_view Text(std::string_view name)
{
    const Entry* e = Find(name);
    return e ? std::string_view(reinterpret_cast<const char*>(e->data), e->size)
             : std::string_view();
}
} // namespace fxres
