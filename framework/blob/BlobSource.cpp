#include "framework/blob/BlobSource.h"

namespace fxblob
{
BlobSource SelectBlobSource(float source, float scope)
{
    // Compare before converting: a value outside int's range must not reach the cast.
    const float m = source + 0.5f;
    int mode = (m >= 0.0f && m < 3.0f) ? static_cast<int>(m) : 0;
    if (mode == 2 && scope < 0.5f) mode = 0;
    switch (mode)
    {
    case 1:
        return {BlobField::Stabilised, 3};
    case 2:
        return {BlobField::Stabilised, 0};
    default:
        return {BlobField::Motion, 0};
    }
}
} // namespace fxblob
