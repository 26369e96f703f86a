#pragma once
// Byte buffers whose large blocks come straight from the system.
//
// A block of kMappedBlockBytes or more (a decoded logo, its mip levels, a
// font file) is mapped on its own and unmapped the moment it is freed. Going
// through the C library's heap instead, a freed block of several MiB stays
// resident in the host's heap as free memory the library keeps, and freeing a
// large block raises the size below which the library serves later blocks
// from its heap: over a show that changes logos and fonts, the host process
// would hold tens of MiB nobody uses. Smaller blocks use operator new. Under
// AddressSanitizer every block uses operator new, so the checks cover them.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace fxplat
{
constexpr size_t kMappedBlockBytes = size_t(1) << 20;

// Maps `bytes` of zeroed, writable memory; null on failure.
void* MapBlock(size_t bytes);
// Unmaps a block MapBlock made with the same `bytes`.
void UnmapBlock(void* block, size_t bytes);
// True when blocks of `bytes` are mapped (see above).
bool MapsBlock(size_t bytes);

template <class T> struct MappedAllocator
{
    using value_type = T;
    MappedAllocator() = default;
    template <class U> MappedAllocator(const MappedAllocator<U>&) noexcept {}

    T* allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        const size_t bytes = n * sizeof(T);
        if (!MapsBlock(bytes)) return static_cast<T*>(::operator new(bytes));
        void* p = MapBlock(bytes);
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept
    {
        const size_t bytes = n * sizeof(T);
        if (MapsBlock(bytes))
            UnmapBlock(p, bytes);
        else
            ::operator delete(p);
    }
    template <class U> bool operator==(const MappedAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const MappedAllocator<U>&) const noexcept { return false; }
};

using LargeBytes = std::vector<uint8_t, MappedAllocator<uint8_t>>;
} // namespace fxplat
