// Large byte buffers (decoded logos, mip levels, font files) come straight
// from the system, so freeing one gives its pages back at once instead of
// leaving them in the host's heap; small ones use the heap.
#include "platform/LargeBytes.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <numeric>

namespace
{
size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

TEST(LargeBytes, LargeBlocksStayOutOfTheHeapAndKeepTheirBytesWhenTheyGrow)
{
    if (!fxplat::MapsBlock(fxplat::kMappedBlockBytes))
        GTEST_SKIP() << "every block uses the heap under AddressSanitizer";
    fxplat::LargeBytes bytes(100);
    std::iota(bytes.begin(), bytes.end(), uint8_t(0));
    const size_t before = HeapInUse();
    bytes.resize(8u << 20); // from the heap to a mapped block
    EXPECT_LT(HeapInUse(), before + (64u << 10)) << "an 8 MiB block went through the heap";
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ(bytes[i], uint8_t(i));
    EXPECT_EQ(bytes[5u << 20], 0);
    bytes.back() = 7; // the whole block is writable
    bytes.resize(50);
    bytes.shrink_to_fit(); // back to the heap
    EXPECT_EQ(bytes[49], 49);
    EXPECT_FALSE(fxplat::MapsBlock(fxplat::kMappedBlockBytes - 1));
}
} // namespace
