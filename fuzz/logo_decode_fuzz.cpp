// libFuzzer target: arbitrary bytes through the logo gate, the decoder and the
// shrink, exactly the path a logo file takes before upload.
//
// Build (clang, from the repository root):
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined \
//     -fno-sanitize-recover=all -fno-sanitize=nonnull-attribute -I. -I/usr/include/stb \
//     fuzz/logo_decode_fuzz.cpp framework/Brand/logo/ImageGate.cpp \
//     framework/Brand/logo/LogoDecode.cpp framework/Brand/logo/StbImageImpl.cpp \
//     -o logo_decode_fuzz
// (nonnull-attribute is left out: the decoder copies zero bytes to a null
// buffer for an empty first PNG data chunk, which is harmless.)
// Run, with stale-looking heap memory so uninitialised reads show up:
//   ASAN_OPTIONS=max_malloc_fill_size=16777216:malloc_fill_byte=255 \
//   ./logo_decode_fuzz -max_len=65536 -rss_limit_mb=4096 -max_total_time=60 \
//     CORPUS_DIR tests/fixtures/logo tests/fixtures/logo/seeds
// -DFUZZ_BIG lets pictures of every size the gate accepts through (slow).
#include "framework/Brand/logo/ImageGate.h"
#include "framework/Brand/logo/LogoDecode.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pictures the gate lets through decode through the same code whatever
    // their size; big ones only make each run slow, so the fuzzer keeps to
    // small declared sizes unless FUZZ_BIG is defined.
#ifndef FUZZ_BIG
    const fxbrand::ImageCheck check = fxbrand::CheckImage(data, size);
    if (check.ok && uint64_t(check.width) * check.height > (1u << 18)) return 0;
#endif
    fxbrand::LogoPixels pixels;
    if (fxbrand::DecodeLogoBytes(data, size, pixels))
    {
        // Touch every texel so a wrong size shows up as an overflow.
        unsigned sum = 0;
        for (uint8_t v : pixels.rgba)
            sum += v;
        if (pixels.rgba.size() != size_t(pixels.width) * pixels.height * 4) __builtin_trap();
        (void)sum;
    }
    return 0;
}
