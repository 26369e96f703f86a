// The region list of the main pass: which pixels a rectangle covers, clipping,
// NaN edges, overflow into one whole-target region, and bits given to the
// regions a box overlaps.
#include "framework/MainRegions.h"

#include <gtest/gtest.h>

#include <cmath>

using fx::MainRegion;
using fx::MainRegionList;

namespace
{
// One rectangle with its margin, and the region expected from it. The upper edges rx1 and ry1 are
// exclusive, so 0 to 3 means pixels 0, 1 and 2. They are not read when kept is false.
struct SpanCase
{
    const char* name;
    double x0, y0, x1, y1, margin;
    bool kept;
    int rx0, ry0, rx1, ry1;
};

// Pixel i has its centre at i + 0.5. The span 1.6 to 2.4 holds no centre, but a margin of 1 widens
// it to 0.6 to 3.4, which holds 1.5 and 2.5 and so gives pixels 1 and 2.
TEST(MainRegions, CoversThePixelsWhoseCentresLieInside)
{
    const SpanCase cases[] = {
        {"centres 0.5 to 2.5", 0.4, 0.4, 2.6, 1.4, 0.0, true, 0, 0, 3, 1},
        {"an edge on a centre counts", 1.5, 2.5, 1.5, 2.5, 0.0, true, 1, 2, 2, 3},
        {"between two centres: nothing", 1.6, 1.6, 2.4, 2.4, 0.0, false, 0, 0, 0, 0},
        {"the margin widens every side", 1.6, 1.6, 2.4, 2.4, 1.0, true, 1, 1, 3, 3},
        {"corners in either order", 2.6, 1.4, 0.4, 0.4, 0.0, true, 0, 0, 3, 1},
        {"clipped to the target", -50.0, -3.0, 500.0, 9.2, 0.0, true, 0, 0, 10, 6},
        {"wholly outside: dropped", 11.0, 0.0, 20.0, 3.0, 0.0, false, 0, 0, 0, 0},
        {"a NaN edge: the whole target", NAN, 2.0, 3.0, 3.0, 0.0, true, 0, 0, 10, 6},
        {"infinite edges: the whole target", -INFINITY, -INFINITY, INFINITY, INFINITY, 2.0, true, 0,
         0, 10, 6},
    };
    for (const SpanCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MainRegionList list;
        list.Begin(10, 6);
        list.Add(c.x0, c.y0, c.x1, c.y1, c.margin, 5u);
        ASSERT_EQ(list.Count(), c.kept ? 1 : 0);
        // A dropped rectangle leaves the list empty, so there is no list[0] to read.
        if (!c.kept) continue;
        const MainRegion& r = list[0];
        EXPECT_EQ(r.x0, c.rx0);
        EXPECT_EQ(r.y0, c.ry0);
        EXPECT_EQ(r.x1, c.rx1);
        EXPECT_EQ(r.y1, c.ry1);
        EXPECT_EQ(r.bits, 5u);
    }
}

TEST(MainRegions, OverflowBecomesOneWholeRegionWithEveryBit)
{
    MainRegionList list;
    list.Begin(100, 50);
    // The bits cycle through 0 to 19, so a full list holds 0xFFFFF between its regions. The x
    // range stays inside the target, which keeps each rectangle from being dropped.
    for (int i = 0; i < MainRegionList::kMaxRegions; ++i)
        list.Add(i % 90, 1, i % 90 + 2, 3, 0.0, 1u << (i % 20));
    ASSERT_EQ(list.Count(), MainRegionList::kMaxRegions);
    // One region too many: the list collapses to the whole target and keeps the union of the old
    // bits and this new one, so nothing asked for is lost.
    list.Add(5, 5, 6, 6, 0.0, 1u << 25);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].x0, 0);
    EXPECT_EQ(list[0].y0, 0);
    EXPECT_EQ(list[0].x1, 100);
    EXPECT_EQ(list[0].y1, 50);
    EXPECT_EQ(list[0].bits, 0xFFFFFu | (1u << 25));
    // Later regions and marks land in the whole one.
    list.Add(70, 40, 71, 41, 0.0, 1u << 30);
    list.Mark(1, 1, 2, 2, 0.0, 1u << 31);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].bits, 0xFFFFFu | (1u << 25) | (1u << 30) | (1u << 31));
    // Begin also ends the overflow state, so the next list starts with separate regions again.
    list.Begin(100, 50);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.AllBits(), 0u);
}

// Mark adds no region. Bits whose box touches nothing are lost, which is why 8 and 64 are missing
// from AllBits.
TEST(MainRegions, MarkGivesBitsToOverlappingRegionsOnly)
{
    MainRegionList list;
    list.Begin(100, 100);
    list.Add(0, 0, 10, 10, 0.0, 1u);     // pixels 0..9
    list.Add(50, 50, 60, 60, 0.0, 2u);   // pixels 50..59
    // A region added without bits is still kept and can receive them later through Mark.
    list.Add(20, 0, 30, 10, 0.0, 0u);    // pixels 20..29
    list.Mark(9.6, 0, 19, 5, 0.0, 8u);   // centres 10.5..18.5: touches none
    list.Mark(9.4, 0, 19, 5, 0.0, 16u);  // centre 9.5: touches the first
    list.Mark(NAN, 0, 0, 0, 0.0, 32u);   // anywhere: every region
    list.Mark(25, 55, 26, 56, 4.0, 64u); // misses all (y 51..59 vs 0..9, x vs 50..59)
    EXPECT_EQ(list[0].bits, 1u | 16u | 32u);
    EXPECT_EQ(list[1].bits, 2u | 32u);
    EXPECT_EQ(list[2].bits, 32u);
    EXPECT_EQ(list.AllBits(), 1u | 2u | 16u | 32u);
}
} // namespace
