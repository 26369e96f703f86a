#pragma once
// Blob tracking, CPU side: everything BlobFX does between the GPU read-back
// and the uniform upload, free of GL so it runs the same in tests.
//
// Once per frame BlobFX copies one analysis field to the CPU through a
// pixel-pack buffer and a fence, without waiting for the GPU. The pieces:
//
//   BlobTypes.h     BlobBox, BlobDetection, BlobTrack, BlobParams (a default
//                   BlobParams holds the values used when a parameter is absent).
//   BlobSource.h    SelectBlobSource: which field and channel to read back.
//   BlobDetector.h  regions on the 4 x 4 cell grid of a completed read-back.
//   BlobTracker.h   stable ids, smoothing, fade in and out, removal.
//   BlobUniforms.h  blobBox / blobInfo / blobCount as plain arrays.
//
// BlobAnalysis below ties detection and tracking together the way a frame
// uses them. BlobFX::AfterAnalysis reads its parameter table once, then:
//
//   poll the fence (timeout 0):
//     signalled, mapped  -> copy into pixels, blobs.Analyse(pixels, w, h, channel, p)
//                           with the size and channel stored at issue
//     otherwise          -> blobs.Retrack(p)
//   no fence now -> read back the field SelectBlobSource(p) names.
//
// BlobFX::SetEffectUniforms fills BlobUniforms and uploads them.
//
// Detections, tracks and the next id live here, not with the GL objects, so
// they survive ReleaseGL and field size changes. After the first frame at a
// given field size nothing here allocates.
#include "framework/blob/BlobDetector.h"
#include "framework/blob/BlobSource.h"
#include "framework/blob/BlobTracker.h"
#include "framework/blob/BlobTypes.h"
#include "framework/blob/BlobUniforms.h"

namespace fxblob
{
class BlobAnalysis
{
  public:
    // Optional: size the buffers for a w x h field ahead of the first read-back.
    void Reserve(int w, int h) { detector.Reserve(w, h); }

    // A read-back completed: detect on it with the size and channel stored
    // when it was issued, then run the tracking step on the new detections.
    void Analyse(const float* rgba, int w, int h, int channel, const BlobParams& p);

    // No new read-back this cycle (still in flight, wait failed, mapping
    // failed): the tracking step runs on the previous detections.
    void Retrack(const BlobParams& p);

    void FillUniforms(BlobUniforms& out) const { FillBlobUniforms(tracker.Tracks(), out); }

    const std::vector<BlobDetection>& Detections() const { return detector.Detections(); }
    const std::vector<BlobTrack>& Tracks() const { return tracker.Tracks(); }
    int NextId() const { return tracker.NextId(); }

  private:
    BlobDetector detector;
    BlobTracker tracker;
};
} // namespace fxblob
