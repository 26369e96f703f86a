#pragma once
// The values the blob tracker passes between its steps: boxes, detections,
// tracks, and the parameters it reads from the effect each frame.
// All boxes are in normalised field coordinates (0..1), y up.
#include <cstddef>

namespace fxblob
{
// Most tracks kept at once, and the length of the blob uniform arrays.
constexpr int kMaxTracks = 16;
// Side of one detection cell, in field texels.
constexpr int kCellSize = 4;

struct BlobBox
{
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;

    float CentreX() const { return (x0 + x1) * 0.5f; }
    float CentreY() const { return (y0 + y1) * 0.5f; }
};

// One region of one read-back.
struct BlobDetection
{
    BlobBox box;
    float area = 0.0f; // fraction of the grid's cells the region covers
};

// One tracked blob.
struct BlobTrack
{
    BlobBox box;        // smoothed: what is drawn
    BlobBox target;     // box of the detection last matched
    float alpha = 0.0f; // 0..1, fades in while seen and out once lost
    float area = 0.0f;  // of the detection last matched
    float age = 0.0f;   // seconds, counted at 60 steps per second
    int id = 0;         // unique per instance, increasing with creation
    int missed = 0;     // consecutive tracking steps without a match
};

// The parameters the tracker reads each frame (BlobFX reads them from its
// parameter table); a default BlobParams holds the values used when the effect
// has not registered them.
struct BlobParams
{
    float source = 0.0f;    // Blob_Source: 0 "Motion", 1 "Bright", 2 "Person"
    float scope = 1.0f;     // Scope: below 0.5 means full frame
    float threshold = 0.5f; // Threshold: a cell is on above this mean
    float maxBlobs = 8.0f;  // Max_Blobs: regions kept per read-back
    float smooth = 0.5f;    // Blob_Smooth: box smoothing, 0..1
};
} // namespace fxblob
