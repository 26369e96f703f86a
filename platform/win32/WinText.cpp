/*
 * Converts between UTF-8, UTF-16 and the ANSI code page, with UTF-16 as the step between the other
 * two. Each conversion first asks for the needed length, then fills a string of exactly that size.
 * Lengths are passed explicitly, so no terminator is counted or stored.
 */
#include "platform/win32/WinText.h"

#include <windows.h>

namespace fxplat
{
namespace
{
// Clears ok only when non-empty text fails to convert, so callers can tell that from an empty
// input.
std::wstring Widen(UINT codePage, DWORD flags, const std::string& text, bool& ok)
{
    ok = true;
    if (text.empty()) return std::wstring();
    const int n = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
    if (n <= 0)
    {
        ok = false;
        return std::wstring();
    }
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}
} // namespace

std::wstring ToWideText(const std::string& text)
{
    bool ok = false;
    std::wstring out = Widen(CP_UTF8, MB_ERR_INVALID_CHARS, text, ok);
    // The strict flag makes the first attempt fail on malformed UTF-8. A lone byte 0xE9, for
    // instance, is then read through the ANSI code page.
    if (!ok) out = Widen(CP_ACP, 0, text, ok);
    return out;
}

std::string FromWideText(const std::wstring& text)
{
    if (text.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                        nullptr);
    return out;
}

std::string FromAnsiText(const std::string& text)
{
    bool ok = false;
    return FromWideText(Widen(CP_ACP, 0, text, ok));
}

bool ToAnsiText(const std::string& text, std::string& out)
{
    out.clear();
    if (GetACP() == CP_UTF8) // the narrow calls take UTF-8 already
    {
        out = text;
        return true;
    }
    const std::wstring wide = ToWideText(text);
    // Empty input is a success with empty output; any other text that widened to nothing is a
    // failure.
    if (wide.empty()) return text.empty();
    BOOL lossy = FALSE;
    // Without the no-best-fit flag, Windows may swap in a similar character without setting lossy,
    // and the result would name a different path.
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                      static_cast<int>(wide.size()), nullptr, 0, nullptr, &lossy);
    if (n <= 0 || lossy) return false;
    out.assign(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        &out[0], n, nullptr, &lossy);
    return !lossy;
}
} // namespace fxplat
