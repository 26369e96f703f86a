/*
 * Decodes UTF-8 to code points in one forward pass, picking the sequence length from the lead byte
 * and the bytes left; DecodeUtf8 wraps the reusing version with a fresh vector.
 */
#include "framework/Brand/text/TextUtf8.h"

namespace fxbrand
{
void DecodeUtf8Into(std::string_view text, std::vector<uint32_t>& out)
{
    out.clear();
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        const uint32_t b0 = p[i];
        const size_t left = n - i - 1; // bytes after the lead byte
        // The tests run from long to short, so a 0xF0 lead with two bytes left is read as a
        // three-byte form and no read passes the end.
        if (b0 >= 0xF0 && left >= 3)
        {
            out.push_back(((b0 & 0x07) << 18) | ((p[i + 1] & 0x3Fu) << 12) |
                          ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu));
            i += 4;
        }
        else if (b0 < 0xC0)
        {
            out.push_back(b0);
            i += 1;
        }
        else if (b0 >= 0xE0 && left >= 2)
        {
            out.push_back(((b0 & 0x0F) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu));
            i += 3;
        }
        else if (left >= 1)
        {
            out.push_back(((b0 & 0x1F) << 6) | (p[i + 1] & 0x3Fu));
            i += 2;
        }
        else
        {
            out.push_back(b0);
            i += 1;
        }
    }
}

std::vector<uint32_t> DecodeUtf8(std::string_view text)
{
    std::vector<uint32_t> out;
    // Each code point uses at least one byte, so this is enough.
    out.reserve(text.size());
    DecodeUtf8Into(text, out);
    return out;
}
} // namespace fxbrand
