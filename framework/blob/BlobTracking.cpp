#include "framework/blob/BlobTracking.h"

namespace fxblob
{
void BlobAnalysis::Analyse(const float* rgba, int w, int h, int channel, const BlobParams& p)
{
    detector_.Detect(rgba, w, h, channel, p.threshold, p.maxBlobs);
    tracker_.Step(detector_.Detections(), p.smooth);
}

void BlobAnalysis::Retrack(const BlobParams& p)
{
    tracker_.Step(detector_.Detections(), p.smooth);
}
} // namespace fxblob
