#pragma once
// Uploads a decoded logo into a GL texture a few rows at a time, so that no
// frame pays for a whole large picture: the storage of every level is made
// first, then the levels are filled in bands of rows over as many frames as it
// takes. The smaller levels are made on the CPU beforehand (MakeLogoMips, on
// the background worker: each texel the rounded mean of the 2 x 2 texels above
// it), because making them on the GPU costs a software renderer a whole frame
// for a large logo. Premultiplied RGBA8, linear-mipmap-linear, clamp to edge.
//
// Render thread only, with the GL context current; every call restores the
// bindings and unpack settings it touches. Release() deletes an unfinished
// texture (ReleaseGL, or a newer logo replacing this one); the destructor does
// no GL work.
#include "framework/Brand/logo/LogoDecode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fxbrand
{
// Texels one frame uploads at most (each band is whole rows, at least one).
constexpr size_t kLogoTexelsPerFrame = size_t(1) << 18; // 1 MiB of RGBA8

// Levels 1, 2, ... down to 1 x 1 of `pixels` (level 0). Pure CPU work.
void MakeLogoMips(const LogoPixels& pixels, std::vector<fxplat::LargeBytes>& mips);

class LogoUpload
{
  public:
    LogoUpload() = default;
    LogoUpload(const LogoUpload&) = delete;
    LogoUpload& operator=(const LogoUpload&) = delete;

    // Uploads the next rows of `pixels` and then of `mips` (at most
    // `maxTexels`, whole rows, at least one row); true once every level is
    // in. The first call creates the texture. Without `mips` the GPU makes
    // the smaller levels after the last row. False with Failed() when GL
    // refused the texture.
    bool Step(const LogoPixels& pixels, const std::vector<fxplat::LargeBytes>& mips,
              size_t maxTexels);
    bool Failed() const { return failed; }

    // The finished texture, handed over (the upload then holds nothing).
    unsigned Take();
    // Deletes an unfinished texture and starts over.
    void Release();
    bool Started() const { return texture != 0 || failed; }

  private:
    unsigned texture = 0;
    int level = 0;
    int nextRow = 0;
    bool failed = false;
};
} // namespace fxbrand
