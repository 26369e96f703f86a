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
    if (!(n >= 2.0f)) return 1;
    return static_cast<int>(n);
}

BlobDetector::BlobDetector()
{
    detections_.reserve(kMaxTracks);
}

void BlobDetector::Reserve(int w, int h)
{
    if (w < kCellSize || h < kCellSize) return;
    const size_t gw = size_t(w / kCellSize), cells = gw * size_t(h / kCellSize);
    grid_.reserve(cells);
    stack_.reserve(cells);
    rowSums_.reserve(gw);
}

void BlobDetector::BuildGrid(const float* rgba, int w, int channel, float threshold)
{
    const size_t stride = size_t(w) * 4;
    for (int cy = 0; cy < gh_; ++cy)
    {
        rowSums_.assign(size_t(gw_), 0.0f);
        for (int r = 0; r < kCellSize; ++r)
        {
            const float* p = rgba + size_t(cy * kCellSize + r) * stride + channel;
            for (int cx = 0; cx < gw_; ++cx, p += 4 * kCellSize)
                rowSums_[size_t(cx)] += p[0] + p[4] + p[8] + p[12];
        }
        uint8_t* row = &grid_[size_t(cy) * size_t(gw_)];
        for (int cx = 0; cx < gw_; ++cx)
            row[cx] = rowSums_[size_t(cx)] / kCellTexels > threshold ? kOn : kOff;
    }
}

// Inserts a region into the best-first list of at most `limit`, after any
// region of the same size, so ties stay in scan order.
void BlobDetector::Keep(const BlobDetection& d, int cells, int limit)
{
    int at = bestCount_;
    while (at > 0 && bestCells_[at - 1] < cells)
        --at;
    if (at >= limit) return;
    const int last = bestCount_ < limit ? bestCount_ : limit - 1;
    for (int i = last; i > at; --i)
    {
        best_[i] = best_[i - 1];
        bestCells_[i] = bestCells_[i - 1];
    }
    best_[at] = d;
    bestCells_[at] = cells;
    if (bestCount_ < limit) ++bestCount_;
}

void BlobDetector::Detect(const float* rgba, int w, int h, int channel, float threshold,
                          float maxBlobs)
{
    detections_.clear();
    bestCount_ = 0;
    const bool usable = rgba && channel >= 0 && channel <= 3 && w >= kCellSize && h >= kCellSize;
    gw_ = usable ? w / kCellSize : 0;
    gh_ = usable ? h / kCellSize : 0;
    if (!usable) return;

    const size_t cells = size_t(gw_) * size_t(gh_);
    grid_.resize(cells);
    if (stack_.capacity() < cells) stack_.reserve(cells);
    BuildGrid(rgba, w, channel, threshold);

    const int limit = KeptBlobCount(maxBlobs);
    const float fw = float(gw_), fh = float(gh_), fcells = float(cells);
    for (size_t start = 0; start < cells; ++start)
    {
        if (grid_[start] != kOn) continue;
        grid_[start] = kTaken;
        stack_.clear();
        stack_.push_back(int(start));
        int count = 0;
        int minX = gw_, minY = gh_, maxX = -1, maxY = -1;
        while (!stack_.empty())
        {
            const int c = stack_.back();
            stack_.pop_back();
            const int x = c % gw_, y = c / gw_;
            ++count;
            minX = x < minX ? x : minX;
            maxX = x > maxX ? x : maxX;
            minY = y < minY ? y : minY;
            maxY = y > maxY ? y : maxY;
            const int next[4] = {x > 0 ? c - 1 : -1, x + 1 < gw_ ? c + 1 : -1, y > 0 ? c - gw_ : -1,
                                 y + 1 < gh_ ? c + gw_ : -1};
            for (int n : next)
            {
                if (n >= 0 && grid_[size_t(n)] == kOn)
                {
                    grid_[size_t(n)] = kTaken;
                    stack_.push_back(n);
                }
            }
        }
        if (count < kMinCells) continue;
        BlobDetection d;
        d.box = {float(minX) / fw, float(minY) / fh, float(maxX + 1) / fw, float(maxY + 1) / fh};
        d.area = float(count) / fcells;
        Keep(d, count, limit);
    }
    detections_.assign(best_, best_ + bestCount_);
}
} // namespace fxblob
