#pragma once
// Which analysis field the blob read-back copies, and which of its channels
// the detection thresholds.
#include "framework/blob/BlobTypes.h"

namespace fxblob
{
enum class BlobField
{
    Motion,    // newest member of the motion field
    Stabilised // the stabilised field, read everywhere as the mask field
};

struct BlobSource
{
    BlobField field = BlobField::Motion;
    int channel = 0; // 0 red, 3 alpha
};

// mode = integer part of (source + 0.5):
//   0 "Motion"  motion field, red (motion history)
//   1 "Bright"  stabilised field, alpha (luma)
//   2 "Person"  stabilised field, red (mask); with a full-frame scope
//               (scope < 0.5) there is no person mask, so Motion instead.
// Any other value (out of range, NaN) reads Motion.
BlobSource SelectBlobSource(float source, float scope);
inline BlobSource SelectBlobSource(const BlobParams& p)
{
    return SelectBlobSource(p.source, p.scope);
}
} // namespace fxblob
