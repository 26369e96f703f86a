/*
 * Packs tracks into four-float slots, track 2 filling floats 8 to 11, after resetting the whole
 * struct so that no slot keeps an earlier frame's values; null tracks or a count below 1 give
 * count 0.
 */
#include "framework/blob/BlobUniforms.h"

namespace fxblob
{
void FillBlobUniforms(const BlobTrack* tracks, int count, BlobUniforms& out)
{
    out = BlobUniforms{};
    out.count = tracks && count > 0 ? (count < kMaxTracks ? count : kMaxTracks) : 0;
    for (int i = 0; i < out.count; ++i)
    {
        const BlobTrack& t = tracks[i];
        float* b = out.box + 4 * i;
        float* n = out.info + 4 * i;
        b[0] = t.box.x0;
        b[1] = t.box.y0;
        b[2] = t.box.x1;
        b[3] = t.box.y1;
        n[0] = t.alpha;
        n[1] = float(t.id);
        n[2] = t.area;
        n[3] = t.age;
    }
}
} // namespace fxblob
