// The one home of the picture decoder. Only the five logo formats are built
// in, pictures are read from memory only, and every buffer the decoder asks
// for goes through a bounded allocator: DecodeLogoBytes passes the largest
// buffer a picture of the gated size can need, so a picture whose compressed
// data claims more (a zlib stream inflating far beyond the declared size, a
// chunk length far beyond the file) fails instead of reserving gigabytes.
#include "framework/Brand/logo/ImageGate.h"
#include "framework/Brand/logo/LogoDecode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/LargeBytes.h"

namespace
{
thread_local size_t tlAllocationLimit = 0;
thread_local size_t tlLargestGrant = 0;

// Every block carries its size and where it came from. Large blocks are
// mapped from the system on their own (fxplat::MapsBlock), so a large decode
// gives its pages back the moment its buffers are freed, instead of leaving
// them in the C library's heap (and raising the size above which the C
// library maps blocks itself).
struct alignas(16) BlockHeader
{
    size_t size;
    size_t mapped;
};

void* Allocate(size_t size)
{
    const size_t total = size + sizeof(BlockHeader);
    BlockHeader* h = nullptr;
    if (fxplat::MapsBlock(size))
    {
        h = static_cast<BlockHeader*>(fxplat::MapBlock(total)); // zero-filled by the system
        if (!h) return nullptr;
        h->mapped = 1;
    }
    else
    {
        h = static_cast<BlockHeader*>(std::calloc(total, 1));
        if (!h) return nullptr;
        h->mapped = 0;
    }
    h->size = size;
    return h + 1;
}

void Release(void* p)
{
    if (!p) return;
    BlockHeader* h = static_cast<BlockHeader*>(p) - 1;
    if (h->mapped)
        fxplat::UnmapBlock(h, h->size + sizeof(BlockHeader));
    else
        std::free(h);
}

void* Reallocate(void* p, size_t size)
{
    if (!p) return Allocate(size);
    BlockHeader* h = static_cast<BlockHeader*>(p) - 1;
    if (!h->mapped && !fxplat::MapsBlock(size))
    {
        auto* n = static_cast<BlockHeader*>(std::realloc(h, size + sizeof(BlockHeader)));
        if (!n) return nullptr;
        n->size = size;
        return n + 1;
    }
    void* q = Allocate(size);
    if (!q) return nullptr;
    std::memcpy(q, p, std::min(size, h->size));
    Release(p);
    return q;
}

// Zero-filled: the JPEG decoder leaves the Huffman tables a file never
// defines uninitialised and yet decodes a scan that names them, reading
// wherever stale heap bytes point. Zeroed tables decode as a harmless symbol 0.
void* BoundedMalloc(size_t size)
{
    if (size > tlAllocationLimit) return nullptr;
    if (size > tlLargestGrant) tlLargestGrant = size;
    return Allocate(size ? size : 1);
}

void* BoundedRealloc(void* p, size_t size)
{
    if (size > tlAllocationLimit) return nullptr;
    if (size > tlLargestGrant) tlLargestGrant = size;
    return Reallocate(p, size);
}
} // namespace

#define STBI_MALLOC(sz) BoundedMalloc(sz)
#define STBI_REALLOC(p, newsz) BoundedRealloc(p, newsz)
#define STBI_FREE(p) Release(p)
#define STBI_MAX_DIMENSIONS 16384
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#pragma clang diagnostic ignored "-Wsign-compare"
#pragma clang diagnostic ignored "-Wimplicit-fallthrough"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#endif
#if __has_include(<stb/stb_image.h>)
#include <stb/stb_image.h>
#else
#include <stb_image.h>
#endif
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace fxbrand
{
namespace detail
{
uint8_t* DecodeRgba8(const uint8_t* data, size_t size, size_t maxAllocation, int* w, int* h)
{
    *w = *h = 0;
    if (!data || size == 0 || size > kMaxImageFileBytes) return nullptr;
    tlAllocationLimit = maxAllocation;
    int comp = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(data, static_cast<int>(size), w, h, &comp, STBI_rgb_alpha);
    tlAllocationLimit = 0;
    if (!pixels) *w = *h = 0;
    return pixels;
}

void FreeDecoded(uint8_t* pixels)
{
    stbi_image_free(pixels);
}

size_t LargestDecoderAllocation()
{
    return tlLargestGrant;
}
void ResetLargestDecoderAllocation()
{
    tlLargestGrant = 0;
}
} // namespace detail
} // namespace fxbrand
