// The one translation unit that compiles stb_truetype's implementation.
// Its assertions are off in every build: font files are untrusted input, and a
// damaged one must give a blank glyph, never abort the host.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_assert(x) ((void)0)

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
