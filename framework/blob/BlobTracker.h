#pragma once
// Follows detected regions from step to step with stable ids.
//
// One Step per frame, whether or not a new read-back arrived (between
// read-backs it is given the previous detections again):
//  - each track, in creation order, takes the nearest free detection whose
//    centre lies strictly within 0.12 of its target's centre (earlier
//    detection on a tie); unmatched tracks count a miss;
//  - each detection left free starts a new track (alpha 0, next id) while
//    fewer than 16 tracks exist, otherwise it is dropped;
//  - boxes move towards their targets by k = 0.7 - 0.62 * smooth; alpha
//    moves 20 % of the way to 1, or to 0 once a track has missed more than 3
//    steps; age grows by 1/60;
//  - a track that has missed more than 3 steps and whose alpha fell below
//    0.02 is removed.
// All factors are per step, not per second. Steps allocate nothing.
#include "framework/blob/BlobTypes.h"
#include <cstdint>
#include <vector>

namespace fxblob
{
// Centre distance below which a detection continues a track.
constexpr float kMatchDistance = 0.12f;
// Steps a track may miss before it fades out.
constexpr int kMaxMissed = 3;
// Alpha below which a faded-out track is removed.
constexpr float kRemoveAlpha = 0.02f;

// Box smoothing factor for a Blob_Smooth value: 0.7 at 0, 0.08 at 1. Values
// outside 0..1 are clamped and NaN counts as 0.5, so boxes always converge.
float BlobSmoothingFactor(float smooth);

class BlobTracker
{
  public:
    BlobTracker();

    void Step(const BlobDetection* detections, int count, float smooth);
    void Step(const std::vector<BlobDetection>& d, float smooth)
    {
        Step(d.data(), int(d.size()), smooth);
    }

    // In creation order, at most kMaxTracks.
    const std::vector<BlobTrack>& Tracks() const { return tracks; }
    // Id the next new track gets; starts at 1 and never goes back.
    int NextId() const { return nextId; }

  private:
    int NearestFree(const BlobBox& target, const BlobDetection* d, int count) const;

    std::vector<BlobTrack> tracks;
    std::vector<uint8_t> taken; // per detection of the current step
    int nextId = 1;
};
} // namespace fxblob
