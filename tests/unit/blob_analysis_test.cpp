// The frame-level use of the blob core: detection plus tracking on whole
// analysis fields, and the promise that a steady stream of frames allocates
// nothing.
#include "framework/blob/BlobTracking.h"
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <vector>

// Counts heap allocations made by this test binary while counting is on.
namespace
{
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
} // namespace

// Kept out of line so the compiler does not pair an inlined free() with new.
[[gnu::noinline]] void* operator new(std::size_t n)
{
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n)
{
    return operator new(n);
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace fxblob;

namespace
{
constexpr int kW = 480, kH = 270;

// Fills `px` (kW x kH RGBA) with `count` bright squares in `channel`, laid on a
// 4 x 4 pattern and shifted by `shift` texels, on a dim background.
void Paint(std::vector<float>& px, int count, int shift, int channel = 0)
{
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = (i % 4 == size_t(channel)) ? 0.1f : 0.9f;
    for (int r = 0; r < count; ++r)
    {
        const int x0 = 20 + (r % 4) * 115 + shift, y0 = 16 + (r / 4) * 64;
        const int size = 24 + 4 * (r % 3);
        for (int y = y0; y < y0 + size && y < kH; ++y)
            for (int x = x0; x < x0 + size && x < kW; ++x)
                px[(size_t(y) * kW + size_t(x)) * 4 + size_t(channel)] = 1.0f;
    }
}
} // namespace

TEST(BlobAnalysis, ReadBackThenInFlightFramesKeepTracksMatched)
{
    std::vector<float> px(size_t(kW * kH * 4));
    Paint(px, 6, 0);
    BlobAnalysis a;
    BlobParams p;
    a.Analyse(px.data(), kW, kH, 0, p);
    ASSERT_EQ(a.Detections().size(), 6u);
    ASSERT_EQ(a.Tracks().size(), 6u);
    for (int i = 0; i < 3; ++i)
        a.Retrack(p); // the next read-back takes three frames
    for (const BlobTrack& t : a.Tracks())
    {
        EXPECT_EQ(t.missed, 0);
        EXPECT_FLOAT_EQ(t.age, 4.0f / 60);
    }
    BlobUniforms u;
    a.FillUniforms(u);
    EXPECT_EQ(u.count, 6);
    EXPECT_FLOAT_EQ(u.info[1], 1.0f); // first id
}

TEST(BlobAnalysis, FewerKeptRegionsLeaveTheOthersFadingInTheList)
{
    std::vector<float> px(size_t(kW * kH * 4));
    Paint(px, 12, 0, 3);
    BlobAnalysis a;
    BlobParams p;
    p.maxBlobs = 16;
    a.Analyse(px.data(), kW, kH, 3, p);
    ASSERT_EQ(a.Tracks().size(), 12u);
    p.maxBlobs = 8;
    a.Analyse(px.data(), kW, kH, 3, p);
    EXPECT_EQ(a.Detections().size(), 8u);
    EXPECT_EQ(a.Tracks().size(), 12u);
    int missing = 0;
    for (const BlobTrack& t : a.Tracks())
        missing += t.missed > 0;
    EXPECT_EQ(missing, 4);
}

TEST(BlobAnalysis, SteadyFramesAllocateNothing)
{
    std::vector<float> px(size_t(kW * kH * 4));
    BlobAnalysis a;
    BlobParams p;
    p.maxBlobs = 16;
    BlobUniforms u;
    // Warm up at this field size, then run frames whose regions move, come
    // and go, so tracks are matched, created, faded and removed.
    Paint(px, 16, 0);
    a.Analyse(px.data(), kW, kH, 0, p);
    gAllocations = 0;
    gCounting = true;
    for (int frame = 0; frame < 120; ++frame)
    {
        if (frame % 3 == 0)
        {
            Paint(px, (frame / 3) % 17, (frame / 3) % 9);
            a.Analyse(px.data(), kW, kH, 0, p);
        }
        else
            a.Retrack(p);
        a.FillUniforms(u);
    }
    // A smaller field needs no new memory either.
    a.Analyse(px.data(), kW / 2, kH / 2, 0, p);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(a.NextId(), 17) << "the frames were meant to create and remove tracks";
}
