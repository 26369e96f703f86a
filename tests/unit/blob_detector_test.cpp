/*
 * Checks how a field of RGBA floats is reduced to a grid of 4 x 4 texel cells and then to regions,
 * whose boxes and areas are fractions of that grid. Several tests draw a small picture with Draw,
 * pass it to Detect and compare the list with cells counted by hand. Detect makes a new detector
 * per call, so tests about state left from an earlier call drive a BlobDetector directly.
 */
#include "framework/blob/BlobDetector.h"
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace fxblob;

namespace
{
// A read-back field drawn as cells: rows of '#' (on) and '.' (off), top row
// first as printed. Every texel of an on cell holds `on` in `channel`; the
// other channels hold the opposite, so reading the wrong one shows. Extra
// texel columns on the right and rows on the top are filled with `on`: they
// lie outside the grid and must not be looked at.
struct Field
{
    int w = 0, h = 0;
    std::vector<float> px;
};

Field Draw(const std::vector<std::string>& rows, int channel = 0, int extraW = 0, int extraH = 0)
{
    const int gw = int(rows[0].size()), gh = int(rows.size());
    Field f;
    f.w = gw * kCellSize + extraW;
    f.h = gh * kCellSize + extraH;
    f.px.assign(size_t(f.w) * size_t(f.h) * 4, 0.0f);
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x)
        {
            const int cx = x / kCellSize, cy = y / kCellSize;
            // The two range tests come first so that the extra texels never index past the
            // drawing. The row is flipped: in a drawing of 4 rows, cy 0 reads rows[3].
            const bool on = cx >= gw || cy >= gh || rows[size_t(gh - 1 - cy)][size_t(cx)] == '#';
            for (int c = 0; c < 4; ++c)
                f.px[(size_t(y) * size_t(f.w) + size_t(x)) * 4 + size_t(c)] =
                    (c == channel) == on ? 1.0f : 0.0f;
        }
    return f;
}

std::vector<BlobDetection> Detect(const Field& f, int channel = 0, float maxBlobs = 16.0f,
                                  float threshold = 0.5f)
{
    BlobDetector d;
    d.Detect(f.px.data(), f.w, f.h, channel, threshold, maxBlobs);
    return d.Detections();
}

void ExpectBox(const BlobDetection& d, float x0, float y0, float x1, float y1)
{
    EXPECT_FLOAT_EQ(d.box.x0, x0);
    EXPECT_FLOAT_EQ(d.box.y0, y0);
    EXPECT_FLOAT_EQ(d.box.x1, x1);
    EXPECT_FLOAT_EQ(d.box.y1, y1);
}
} // namespace

// Cells join across edges, not corners: the two pairs hold four cells but stay apart, both under
// the minimum of three. Arms of the spiral look separate until the scan reaches the row that joins
// them, so such pieces must be merged into one region.
TEST(BlobDetector, RegionsNeedThreeEdgeConnectedCells)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        size_t regions;
    };
    const Case cases[] = {
        {"two cells", {"....", ".##.", "...."}, 0},
        {"three diagonal", {"#...", ".#..", "..#."}, 0},
        {"diagonal cross", {"#.#", ".#.", "#.#"}, 0},
        {"three in a row", {"....", "###.", "...."}, 1},
        {"three in an L", {"#...", "##..", "...."}, 1},
        {"two pairs touching at a corner", {"##..", "..##"}, 0},
        {"spiral", {"#####", "#...#", "#.#.#", "#.###"}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Detect(Draw(c.rows)).size(), c.regions) << c.name;
}

TEST(BlobDetector, BoxIsInGridCoordinatesYUpAndIgnoresPartialCells)
{
    // Region cells (2,0), (1,1), (2,1), (3,1): bottom row is row 0.
    const std::vector<std::string> rows = {"........", "........", ".###....", "..#....."};
    for (int channel : {0, 3})
    {
        // Three extra texels on the right and top are less than a cell, so the grid stays 8 x 4
        // though the field is 35 x 19.
        const auto d = Detect(Draw(rows, channel, 3, 3), channel);
        ASSERT_EQ(d.size(), 1u) << "channel " << channel;
        ExpectBox(d[0], 1.0f / 8, 0.0f, 4.0f / 8, 2.0f / 4);
        // The area counts the cells that are on, 4 of 32, not the 3 x 2 cells of the box.
        EXPECT_FLOAT_EQ(d[0].area, 4.0f / 32);
    }
}

TEST(BlobDetector, ReadsOnlyTheGivenChannel)
{
    // Drawn in alpha; red holds the inverse picture, one region all around.
    const Field f = Draw({"......", ".###..", "......", "......"}, 3);
    const auto alpha = Detect(f, 3);
    const auto red = Detect(f, 0);
    ASSERT_EQ(alpha.size(), 1u);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_FLOAT_EQ(alpha[0].area, 3.0f / 24);
    EXPECT_FLOAT_EQ(red[0].area, 21.0f / 24);
}

// The comparison is strict: 8 of 16 texels at 1 give a mean of 0.5, which is off at threshold 0.5,
// while 9 give 0.5625 and are on. One texel gives 0.0625, enough for 0.02. A NaN mean fails the
// comparison, so the cell stays off.
TEST(BlobDetector, CellIsOnOnlyWhenItsMeanIsAboveThreshold)
{
    struct Case
    {
        const char* name;
        int texels; // of the 16 in each cell holding `value`, the rest 0
        float value, threshold;
        bool on;
    };
    const Case cases[] = {
        {"mean equal to threshold", 16, 0.5f, 0.5f, false},
        {"half the texels full", 8, 1.0f, 0.5f, false},
        {"nine of sixteen full", 9, 1.0f, 0.5f, true},
        {"one bright texel is not enough", 1, 1.0f, 0.5f, false},
        {"just above", 16, 0.5001f, 0.5f, true},
        {"low threshold", 1, 1.0f, 0.02f, true},
        {"NaN texels", 16, std::nanf(""), 0.5f, false},
    };
    for (const Case& c : cases)
    {
        // Three cells in a row, each with its first `texels` texels set.
        Field f;
        f.w = 3 * kCellSize;
        f.h = kCellSize;
        f.px.assign(size_t(f.w * f.h * 4), 0.0f);
        // Three cells are the smallest region that is reported, so one region means the cells were
        // on and none that they were off.
        for (int cx = 0; cx < 3; ++cx)
            for (int i = 0; i < c.texels; ++i)
            {
                const int x = cx * kCellSize + i % kCellSize, y = i / kCellSize;
                f.px[size_t(y * f.w + x) * 4] = c.value;
            }
        EXPECT_EQ(Detect(f, 0, 16, c.threshold).size(), c.on ? 1u : 0u) << c.name;
    }
}

// Halves round up and the result stays within 1 to 16, with NaN giving 1. Converting 1e30 to int
// is undefined in C++, so the range has to be limited before the conversion.
TEST(BlobDetector, KeptCountRoundsAndClamps)
{
    const struct
    {
        float maxBlobs;
        int kept;
    } cases[] = {{0.4f, 1},   {-3.0f, 1},  {1.4f, 1},         {1.5f, 2},   {8.0f, 8},
                 {8.49f, 8},  {8.5f, 9},   {15.4f, 15},       {15.6f, 16}, {16.0f, 16},
                 {1e30f, 16}, {-1e30f, 1}, {std::nanf(""), 1}};
    for (const auto& c : cases)
        EXPECT_EQ(KeptBlobCount(c.maxBlobs), c.kept) << c.maxBlobs;
}

TEST(BlobDetector, KeepsTheLargestRegionsFirst)
{
    // Regions of 3, 5 and 4 cells in scan order.
    const Field f = Draw({"..........", "#...#...##", "#...#...##", "#.###....."});
    const struct
    {
        float maxBlobs;
        std::vector<float> cells;
    } cases[] = {{0.4f, {5}}, {2.0f, {5, 4}}, {8.0f, {5, 4, 3}}};
    // Areas are in fortieths, the grid being 10 x 4. A limit of 0.4 still keeps one region, the
    // 5-cell one that comes second in the scan.
    for (const auto& c : cases)
    {
        const auto d = Detect(f, 0, c.maxBlobs);
        ASSERT_EQ(d.size(), c.cells.size()) << c.maxBlobs;
        for (size_t i = 0; i < d.size(); ++i)
            EXPECT_FLOAT_EQ(d[i].area, c.cells[i] / 40.0f) << c.maxBlobs << " #" << i;
    }
}

TEST(BlobDetector, SeventeenRegionsKeepAtMostSixteen)
{
    // Seventeen vertical bars; the first in scan order is the only short one.
    std::vector<std::string> rows(4, std::string(34, '.'));
    // The bars take the even columns, so an empty column separates them. Bar 0 has 3 cells and the
    // rest have 4; keeping the first sixteen in scan order would wrongly include it.
    for (int i = 0; i < 17; ++i)
        for (int y = (i == 0 ? 1 : 0); y < 4; ++y)
            rows[size_t(y)][size_t(2 * i)] = '#';
    const Field f = Draw(rows);
    for (float maxBlobs : {15.6f, 16.0f, 40.0f})
    {
        const auto d = Detect(f, 0, maxBlobs);
        ASSERT_EQ(d.size(), 16u) << maxBlobs;
        for (const BlobDetection& b : d)
            EXPECT_FLOAT_EQ(b.area, 4.0f / (34 * 4)) << "the short bar is the one dropped";
    }
    EXPECT_EQ(Detect(f, 0, 8.0f).size(), 8u);
}

TEST(BlobDetector, WholeFieldIsOneRegion)
{
    // The analysis field at 16:9: a 120 x 67 grid, every cell on.
    Field f;
    f.w = 480;
    f.h = 270;
    f.px.assign(size_t(f.w * f.h * 4), 1.0f);
    BlobDetector d;
    // 270 / 4 leaves 67 whole rows, with two texel rows unused. The box still ends at 1 because it
    // is a fraction of the grid height, not of the texel height.
    d.Detect(f.px.data(), f.w, f.h, 0, 0.5f, 8.0f);
    EXPECT_EQ(d.GridWidth(), 120);
    EXPECT_EQ(d.GridHeight(), 67);
    ASSERT_EQ(d.Detections().size(), 1u);
    ExpectBox(d.Detections()[0], 0, 0, 1, 1);
    EXPECT_FLOAT_EQ(d.Detections()[0].area, 1.0f);
}

TEST(BlobDetector, EachCallUsesItsOwnSize)
{
    BlobDetector d;
    Field big;
    big.w = 480;
    big.h = 270;
    big.px.assign(size_t(big.w * big.h * 4), 1.0f);
    d.Detect(big.px.data(), big.w, big.h, 0, 0.5f, 8.0f);
    // Going from large to small and back shows whether cells or sizes of the previous field
    // survive in the reused detector.
    const Field small = Draw({"....", "##..", ".#.."});
    d.Detect(small.px.data(), small.w, small.h, 0, 0.5f, 8.0f);
    ASSERT_EQ(d.Detections().size(), 1u);
    ExpectBox(d.Detections()[0], 0, 0, 0.5f, 2.0f / 3);
    d.Detect(big.px.data(), big.w, big.h, 0, 0.5f, 8.0f);
    ASSERT_EQ(d.Detections().size(), 1u);
    EXPECT_FLOAT_EQ(d.Detections()[0].area, 1.0f);
}

TEST(BlobDetector, UnusableInputGivesNoRegions)
{
    const Field f = Draw({"###", "###", "###", "###"});
    BlobDetector d;
    // The sizes of -8 have a positive product, so a test of the product alone would accept them.
    // Channel 4 would land on the red of the next texel.
    const struct
    {
        const char* name;
        const float* px;
        int w, h, channel;
    } cases[] = {
        {"no pixels", nullptr, f.w, f.h, 0},
        {"narrower than a cell", f.px.data(), 3, f.h, 0},
        {"lower than a cell", f.px.data(), f.w, 3, 0},
        {"zero size", f.px.data(), 0, 0, 0},
        {"negative size", f.px.data(), -8, -8, 0},
        {"channel 4", f.px.data(), f.w, f.h, 4},
        {"channel -1", f.px.data(), f.w, f.h, -1},
    };
    for (const auto& c : cases)
    {
        // A usable field first fills the list, so the empty list afterwards proves that the
        // rejected call cleared it.
        d.Detect(f.px.data(), f.w, f.h, 0, 0.5f, 8.0f);
        ASSERT_EQ(d.Detections().size(), 1u);
        d.Detect(c.px, c.w, c.h, c.channel, 0.5f, 8.0f);
        EXPECT_TRUE(d.Detections().empty()) << c.name;
    }
}
