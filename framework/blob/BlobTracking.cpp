/*
 * Analysing replaces the detector's list before the tracker steps on it; retracking skips
 * detection and steps on the list as it stands.
 */
#include "framework/blob/BlobTracking.h"

namespace fxblob
{
void BlobAnalysis::Analyse(const float* rgba, int w, int h, int channel, const BlobParams& p)
{
    detector.Detect(rgba, w, h, channel, p.threshold, p.maxBlobs);
    tracker.Step(detector.Detections(), p.smooth);
}

void BlobAnalysis::Retrack(const BlobParams& p)
{
    tracker.Step(detector.Detections(), p.smooth);
}
} // namespace fxblob
