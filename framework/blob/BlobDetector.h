#pragma once
// Region detection on a read-back analysis field.
//
// The field is cut into 4 x 4 texel cells (the rightmost w mod 4 columns and
// the topmost h mod 4 rows are left out). A cell is on when the mean of the
// chosen channel over its 16 texels is strictly above the threshold. On cells
// joined by an edge (not a corner) form a region; regions of fewer than 3
// cells are noise. The biggest regions are kept, largest first.
//
// The grid, the fill stack and the result list keep their capacity between
// calls: once a field of a given size has been seen, Detect allocates nothing.
#include "framework/blob/BlobTypes.h"
#include <cstdint>
#include <vector>

namespace fxblob
{
// Regions kept per read-back for a Max_Blobs value: integer part of
// (maxBlobs + 0.5), 16 above 15, 1 below 2 (and for NaN).
int KeptBlobCount(float maxBlobs);

class BlobDetector
{
  public:
    BlobDetector();

    // Optional: size the buffers for a w x h field ahead of the first Detect.
    void Reserve(int w, int h);

    // Replaces Detections() with the regions of `rgba` (w x h texels, four
    // floats each, row 0 at the bottom) in channel 0..3, at most
    // KeptBlobCount(maxBlobs) of them, largest first (ties in scan order).
    // A null field, a size below one cell or a channel outside 0..3 gives an
    // empty list.
    void Detect(const float* rgba, int w, int h, int channel, float threshold, float maxBlobs);

    const std::vector<BlobDetection>& Detections() const { return detections; }
    int GridWidth() const { return gw; }
    int GridHeight() const { return gh; }

  private:
    void BuildGrid(const float* rgba, int w, int channel, float threshold);
    void Keep(const BlobDetection& d, int cells, int limit);

    enum : uint8_t
    {
        kOff = 0,
        kOn = 1,
        kTaken = 2
    };

    int gw = 0, gh = 0;
    std::vector<uint8_t> grid;  // per cell: kOff, kOn, or kTaken by a flood fill
    std::vector<float> rowSums; // per cell column, while one row of cells is summed
    std::vector<int> stack;     // flood fill; each cell is pushed at most once
    BlobDetection best[kMaxTracks];
    int bestCells[kMaxTracks] = {};
    int bestCount = 0;
    std::vector<BlobDetection> detections;
};
} // namespace fxblob
