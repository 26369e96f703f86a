/*
 * Finds connected bright regions in a field of floats. Detect has BuildGrid reduce the texels to
 * on and off cells, flood-fills each region from its first cell in scan order, and passes those
 * that are big enough to Keep, which holds the sorted best list. The grid doubles as the visited
 * map, so it is rebuilt on each usable call.
 */
#include "framework/blob/BlobDetector.h"

namespace fxblob
{
namespace
{
constexpr int kMinCells = 3;
constexpr float kCellTexels = float(kCellSize * kCellSize);
} // namespace

int KeptBlobCount(float maxBlobs)
{
    const float n = maxBlobs + 0.5f;
    if (n >= 16.0f) return 16;
    // The negated test is also true for NaN, which therefore gives 1. A value of 7.6 becomes 8.1
    // and gives 8.
    if (!(n >= 2.0f)) return 1;
    return static_cast<int>(n);
}

BlobDetector::BlobDetector()
{
    detections.reserve(kMaxTracks);
}

void BlobDetector::Reserve(int w, int h)
{
    if (w < kCellSize || h < kCellSize) return;
    const size_t cols = size_t(w / kCellSize), cells = cols * size_t(h / kCellSize);
    grid.reserve(cells);
    stack.reserve(cells);
    rowSums.reserve(cols);
}

void BlobDetector::BuildGrid(const float* rgba, int w, int channel, float threshold)
{
    const size_t stride = size_t(w) * 4;
    for (int cy = 0; cy < gh; ++cy)
    {
        rowSums.assign(size_t(gw), 0.0f);
        for (int r = 0; r < kCellSize; ++r)
        {
            const float* p = rgba + size_t(cy * kCellSize + r) * stride + channel;
            // Texels are four floats apart, so these are the four texels of one cell in this row;
            // p then moves 16 floats on to the next cell.
            for (int cx = 0; cx < gw; ++cx, p += 4 * kCellSize)
                rowSums[size_t(cx)] += p[0] + p[4] + p[8] + p[12];
        }
        uint8_t* row = &grid[size_t(cy) * size_t(gw)];
        for (int cx = 0; cx < gw; ++cx)
            row[cx] = rowSums[size_t(cx)] / kCellTexels > threshold ? kOn : kOff;
    }
}

// Inserts a region into the best-first list of at most `limit`, after any
// region of the same size, so ties stay in scan order.
void BlobDetector::Keep(const BlobDetection& d, int cells, int limit)
{
    // With sizes 9, 5, 5 and a limit of 3, a region of 7 goes to index 1 and pushes the last 5
    // out, while another 5 would land at index 3 and be refused.
    int at = bestCount;
    while (at > 0 && bestCells[at - 1] < cells)
        --at;
    if (at >= limit) return;
    const int last = bestCount < limit ? bestCount : limit - 1;
    for (int i = last; i > at; --i)
    {
        best[i] = best[i - 1];
        bestCells[i] = bestCells[i - 1];
    }
    best[at] = d;
    bestCells[at] = cells;
    if (bestCount < limit) ++bestCount;
}

void BlobDetector::Detect(const float* rgba, int w, int h, int channel, float threshold,
                          float maxBlobs)
{
    detections.clear();
    bestCount = 0;
    const bool usable = rgba && channel >= 0 && channel <= 3 && w >= kCellSize && h >= kCellSize;
    // Set to 0 for unusable input, so the grid size agrees with the empty result.
    gw = usable ? w / kCellSize : 0;
    gh = usable ? h / kCellSize : 0;
    if (!usable) return;

    const size_t cells = size_t(gw) * size_t(gh);
    grid.resize(cells);
    if (stack.capacity() < cells) stack.reserve(cells);
    BuildGrid(rgba, w, channel, threshold);

    const int limit = KeptBlobCount(maxBlobs);
    const float fw = float(gw), fh = float(gh), fcells = float(cells);
    for (size_t start = 0; start < cells; ++start)
    {
        if (grid[start] != kOn) continue;
        // Cells are marked when pushed, not when popped, so none enters the stack twice and the
        // reserved capacity is enough.
        grid[start] = kTaken;
        stack.clear();
        stack.push_back(int(start));
        int count = 0;
        int minX = gw, minY = gh, maxX = -1, maxY = -1;
        while (!stack.empty())
        {
            const int c = stack.back();
            stack.pop_back();
            const int x = c % gw, y = c / gw;
            ++count;
            minX = x < minX ? x : minX;
            maxX = x > maxX ? x : maxX;
            minY = y < minY ? y : minY;
            maxY = y > maxY ? y : maxY;
            // The edge tests give -1 for a missing neighbour; without them c - 1 and c + 1 would
            // wrap into the adjacent row.
            const int next[4] = {x > 0 ? c - 1 : -1, x + 1 < gw ? c + 1 : -1, y > 0 ? c - gw : -1,
                                 y + 1 < gh ? c + gw : -1};
            for (int n : next)
            {
                if (n >= 0 && grid[size_t(n)] == kOn)
                {
                    grid[size_t(n)] = kTaken;
                    stack.push_back(n);
                }
            }
        }
        if (count < kMinCells) continue;
        BlobDetection d;
        // The upper edges are exclusive, hence the + 1: columns 30 to 59 of 120 give 0.25 to 0.5.
        // Fractions refer to the whole cells, not to the texels left out at the border.
        d.box = {float(minX) / fw, float(minY) / fh, float(maxX + 1) / fw, float(maxY + 1) / fh};
        d.area = float(count) / fcells;
        Keep(d, count, limit);
    }
    detections.assign(best, best + bestCount);
}
} // namespace fxblob
