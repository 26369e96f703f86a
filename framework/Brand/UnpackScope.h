#pragma once
// Texture uploads from client memory inside a host's GL state.
#include "ffgl/ffglex.h"

namespace fxbrand
{
// Sets what an upload relies on and puts it all back on destruction: no
// unpack buffer (pixels come from client memory), tightly packed rows from the
// start of the client buffer, and the 2D binding of the active unit (bound to
// `texture`, or left as it is with 0 until the caller binds one).
class UnpackScope
{
  public:
    explicit UnpackScope(GLuint texture = 0) : binding(texture) {}

  private:
    ffglex::Scoped2DTextureBinding binding;
    ffglex::ScopedBufferBinding buffer{GL_PIXEL_UNPACK_BUFFER, 0};
    ffglex::ScopedPixelStore alignment{GL_UNPACK_ALIGNMENT, 1};
    ffglex::ScopedPixelStore rowLength{GL_UNPACK_ROW_LENGTH, 0};
    ffglex::ScopedPixelStore skipRows{GL_UNPACK_SKIP_ROWS, 0};
    ffglex::ScopedPixelStore skipPixels{GL_UNPACK_SKIP_PIXELS, 0};
};
} // namespace fxbrand
