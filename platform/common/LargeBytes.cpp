/*
 * Decides by size alone whether a block is mapped, and maps or unmaps it with the system's own
 * calls.
 */
#include "platform/LargeBytes.h"
#include "platform/Sanitizers.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace fxplat
{
bool MapsBlock(size_t bytes)
{
#if defined(FX_UNDER_ASAN)
    (void)bytes;
    return false; // the sanitizer checks only blocks it hands out itself
#else
    return bytes >= kMappedBlockBytes;
#endif
}

void* MapBlock(size_t bytes)
{
#if defined(_WIN32)
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null, so it is turned into the null that
    // allocate tests.
    return p == MAP_FAILED ? nullptr : p;
#endif
}

void UnmapBlock(void* block, size_t bytes)
{
    if (!block) return;
#if defined(_WIN32)
    (void)bytes;
    // MEM_RELEASE demands a size of 0 and frees the whole reservation.
    VirtualFree(block, 0, MEM_RELEASE);
#else
    munmap(block, bytes);
#endif
}
} // namespace fxplat
