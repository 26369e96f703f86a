#pragma once
// Blob tracking, CPU side: everything BlobFX does between the GPU read-back
// and the uniform upload, free of GL so it runs the same in tests.
//
// Once per frame BlobFX copies one analysis field to the CPU through a
// pixel-pack buffer and a fence, without waiting for the GPU. The pieces:
//
//   BlobTypes.h     BlobBox, BlobDetection, BlobTrack, BlobParams (parameter
//                   names and the values used when a parameter is absent).
//   BlobSource.h    SelectBlobSource: which field and channel to read back.
//   BlobDetector.h  regions on the 4 x 4 cell grid of a completed read-back.
//   BlobTracker.h   stable ids, smoothing, fade in and out, removal.
//   BlobUniforms.h  blobBox / blobInfo / blobCount as plain arrays.
//
// BlobAnalysis below ties detection and tracking together the way a frame
// uses them. A read-back cycle in BlobFX::AfterAnalysis then reads:
//
//   if (fieldW < 1 || fieldH < 1) return;          // no read-back, no step
//   BlobParams p = ...each parameter by name, default where absent...;
//   poll the fence (timeout 0):
//     signalled, mapped  -> copy into pixels (a vector kept between frames),
//                           blobs.Analyse(pixels, storedW, storedH, storedCh, p)
//     otherwise          -> blobs.Retrack(p)
//   no fence now -> BlobSource s = SelectBlobSource(p);
//                   read back s.field, store fieldW, fieldH and s.channel.
//
// and BlobFX::SetEffectUniforms:
//
//   BlobUniforms u; blobs.FillUniforms(u);
//   set kUniformBox and kUniformInfo as 16 vec4 each, kUniformCount to u.count.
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
    void Reserve(int w, int h) { detector_.Reserve(w, h); }

    // A read-back completed: detect on it with the size and channel stored
    // when it was issued, then run the tracking step on the new detections.
    void Analyse(const float* rgba, int w, int h, int channel, const BlobParams& p);

    // No new read-back this cycle (still in flight, wait failed, mapping
    // failed): the tracking step runs on the previous detections.
    void Retrack(const BlobParams& p);

    void FillUniforms(BlobUniforms& out) const { FillBlobUniforms(tracker_.Tracks(), out); }

    const std::vector<BlobDetection>& Detections() const { return detector_.Detections(); }
    const std::vector<BlobTrack>& Tracks() const { return tracker_.Tracks(); }
    int NextId() const { return tracker_.NextId(); }

  private:
    BlobDetector detector_;
    BlobTracker tracker_;
};
} // namespace fxblob
