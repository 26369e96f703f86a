#pragma once
// Uploads a decoded logo into a GL texture a few rows at a time, so that no
// frame pays for a whole large picture: the storage is made first, level 0 is
// filled in bands of rows over as many frames as it takes, and the mipmaps are
// made with the last band. The finished texture equals a whole upload of the
// same texels (premultiplied RGBA8, linear-mipmap-linear, clamp to edge).
//
// Render thread only, with the GL context current; every call restores the
// bindings and unpack settings it touches. Release() deletes an unfinished
// texture (ReleaseGL, or a newer logo replacing this one); the destructor does
// no GL work.
#include "framework/Brand/logo/LogoDecode.h"

#include <cstddef>

namespace fxbrand
{
// Texels one frame uploads at most (each band is whole rows, at least one).
constexpr size_t kLogoTexelsPerFrame = size_t(1) << 19; // 2 MiB of RGBA8

class LogoUpload
{
  public:
    LogoUpload() = default;
    LogoUpload(const LogoUpload&) = delete;
    LogoUpload& operator=(const LogoUpload&) = delete;

    // Uploads the next rows of `pixels` (at most `maxTexels`, whole rows);
    // true once every row is in and the mipmaps are made. The first call
    // creates the texture. False with Failed() when GL refused the texture.
    bool Step(const LogoPixels& pixels, size_t maxTexels);
    bool Failed() const { return failed; }

    // The finished texture, handed over (the upload then holds nothing).
    unsigned Take();
    // Deletes an unfinished texture and starts over.
    void Release();
    bool Started() const { return texture != 0 || failed; }

  private:
    unsigned texture = 0;
    int nextRow = 0;
    bool failed = false;
};
} // namespace fxbrand
