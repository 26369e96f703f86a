/*
 * Each step matches, then spawns, then eases and removes, all on one track list, so a track born
 * in a step already gets its first fade in that step. Matching measures from the unsmoothed target
 * box, so heavy smoothing delays what is drawn without costing a match. The taken flags carry the
 * result of matching over to spawning.
 */
#include "framework/blob/BlobTracker.h"
#include <algorithm>
#include <cmath>

namespace fxblob
{
namespace
{
constexpr float kFade = 0.2f;
constexpr float kStepSeconds = 1.0f / 60.0f;

void MoveTowards(BlobBox& box, const BlobBox& target, float k)
{
    box.x0 += (target.x0 - box.x0) * k;
    box.y0 += (target.y0 - box.y0) * k;
    box.x1 += (target.x1 - box.x1) * k;
    box.y1 += (target.y1 - box.y1) * k;
}
} // namespace

float BlobSmoothingFactor(float smooth)
{
    // NaN is caught first because std::max(0, NaN) yields 0, which would select the fastest
    // factor, 0.7.
    const float s = std::isnan(smooth) ? 0.5f : std::min(1.0f, std::max(0.0f, smooth));
    return 0.7f - 0.62f * s;
}

BlobTracker::BlobTracker()
{
    tracks.reserve(kMaxTracks);
    taken.reserve(kMaxTracks);
}

int BlobTracker::NearestFree(const BlobBox& target, const BlobDetection* d, int count) const
{
    const float cx = target.CentreX(), cy = target.CentreY();
    int best = -1;
    float bestDist = kMatchDistance;
    for (int i = 0; i < count; ++i)
    {
        if (taken[size_t(i)]) continue;
        const float dx = d[i].box.CentreX() - cx, dy = d[i].box.CentreY() - cy;
        const float dist = std::sqrt(dx * dx + dy * dy);
        if (dist < bestDist) // strict: the earlier detection keeps a tie
        {
            best = i;
            bestDist = dist;
        }
    }
    return best;
}

void BlobTracker::Step(const BlobDetection* detections, int count, float smooth)
{
    // With no detections the step still runs, and every track counts a miss.
    if (!detections || count < 0) count = 0;
    taken.assign(size_t(count), 0);

    for (BlobTrack& t : tracks)
    {
        const int i = NearestFree(t.target, detections, count);
        if (i < 0)
        {
            ++t.missed;
            continue;
        }
        t.target = detections[i].box;
        t.area = detections[i].area;
        t.missed = 0;
        taken[size_t(i)] = 1;
    }

    for (int i = 0; i < count && int(tracks.size()) < kMaxTracks; ++i)
    {
        if (taken[size_t(i)]) continue;
        BlobTrack t;
        t.box = t.target = detections[i].box;
        t.area = detections[i].area;
        t.id = nextId++;
        tracks.push_back(t);
    }

    const float k = BlobSmoothingFactor(smooth);
    for (BlobTrack& t : tracks)
    {
        MoveTowards(t.box, t.target, k);
        const float goal = t.missed > kMaxMissed ? 0.0f : 1.0f;
        // A track at alpha 1 starts to fade on its fourth miss and drops below 0.02 after 18
        // fading steps (0.8^18 is about 0.018), on miss 21. A match before that resets missed and
        // revives it under the same id.
        t.alpha += (goal - t.alpha) * kFade;
        t.age += kStepSeconds;
    }

    tracks.erase(std::remove_if(tracks.begin(), tracks.end(),
                                [](const BlobTrack& t)
                                { return t.missed > kMaxMissed && t.alpha < kRemoveAlpha; }),
                 tracks.end());
}
} // namespace fxblob
