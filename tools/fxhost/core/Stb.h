#pragma once
// The stb single-file libraries the host compiles in: define
// STB_IMAGE_WRITE_IMPLEMENTATION or STB_TRUETYPE_IMPLEMENTATION, then include
// this. Their functions become static to the including file (the module keeps
// copies of its own, and the GPU tests link both), and their warnings stay
// quiet.
#define STB_IMAGE_WRITE_STATIC
#define STBTT_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#if defined(STB_IMAGE_WRITE_IMPLEMENTATION)
#include <stb/stb_image_write.h>
#endif
#if defined(STB_TRUETYPE_IMPLEMENTATION)
#include <stb/stb_truetype.h>
#endif
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
