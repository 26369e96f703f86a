#pragma once
// The blob uniforms of the effect program, as plain arrays ready for upload:
//   blobBox   vec4[16]  per track: smoothed box (x0, y0, x1, y1)
//   blobInfo  vec4[16]  per track: (alpha, id, area, age)
//   blobCount int       valid entries, 0..16; the entries after them are zero
#include "framework/blob/BlobTypes.h"
#include <vector>

namespace fxblob
{
constexpr const char* kUniformBox = "blobBox";
constexpr const char* kUniformInfo = "blobInfo";
constexpr const char* kUniformCount = "blobCount";

struct BlobUniforms
{
    float box[kMaxTracks * 4] = {};
    float info[kMaxTracks * 4] = {};
    int count = 0;
};

// Writes the first min(16, count) tracks, in order, and zeros the rest.
void FillBlobUniforms(const BlobTrack* tracks, int count, BlobUniforms& out);
inline void FillBlobUniforms(const std::vector<BlobTrack>& tracks, BlobUniforms& out)
{
    FillBlobUniforms(tracks.data(), int(tracks.size()), out);
}
} // namespace fxblob
