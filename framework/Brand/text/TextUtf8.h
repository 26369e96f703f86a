#pragma once
// Lenient UTF-8 decoding for brand text. No byte is ever rejected: a byte that
// cannot start a sequence stands for itself (a lone 0xE9 from Latin-1 text
// decodes to U+00E9), continuation bytes are taken as they come, and a lead
// byte too near the end falls back to a shorter sequence or to itself.
#include <cstdint>
#include <string_view>
#include <vector>

namespace fxbrand
{
std::vector<uint32_t> DecodeUtf8(std::string_view text);

// Same, into `out` (cleared first) so a caller can reuse its storage.
void DecodeUtf8Into(std::string_view text, std::vector<uint32_t>& out);
} // namespace fxbrand
