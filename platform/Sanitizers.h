#pragma once
// FX_UNDER_ASAN is defined when this translation unit is built with
// AddressSanitizer (GCC names it one way, clang another).
#if defined(__SANITIZE_ADDRESS__)
#define FX_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FX_UNDER_ASAN 1
#endif
#endif
