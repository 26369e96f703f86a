#pragma once
// Text conversions between the module's UTF-8 strings and what Windows calls
// take: UTF-16 for the wide file calls, the ANSI code page for the narrow ones.
#include <string>

namespace fxplat
{
// UTF-8 to UTF-16. Text that is not valid UTF-8 is taken as the system ANSI
// code page instead (older hosts hand over ANSI paths).
std::wstring ToWideText(const std::string& text);

// UTF-16 to UTF-8 (unpaired surrogates become U+FFFD).
std::string FromWideText(const std::wstring& text);

// ANSI code page to UTF-8, for names the narrow directory calls return.
std::string FromAnsiText(const std::string& text);

// UTF-8 to the ANSI code page, for the narrow directory calls. False when a
// character has no ANSI form (the narrow call could not name that path).
bool ToAnsiText(const std::string& text, std::string& out);
} // namespace fxplat
