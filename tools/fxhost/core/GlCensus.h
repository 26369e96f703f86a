#pragma once
// Counts the GL objects alive in the current context: textures, framebuffers,
// buffers and programs. A module's objects are the count taken with its
// instances alive minus the count taken before the first one (the host's own).
//
// The count probes names with glIsTexture and its kin, from 1 up past both the
// highest live name seen so far and the name the driver hands out next (found
// by generating and deleting one object of each kind), so it finds every
// object whichever way the driver allocates names. A texture or buffer name
// that was generated but never bound is not an object yet and is not counted.
#include <string>

namespace fxhost
{
struct GlObjectCount
{
    int textures = 0, framebuffers = 0, buffers = 0, programs = 0;
    int Total() const { return textures + framebuffers + buffers + programs; }
    GlObjectCount operator-(const GlObjectCount& o) const
    {
        return {textures - o.textures, framebuffers - o.framebuffers, buffers - o.buffers,
                programs - o.programs};
    }
    std::string Describe() const; // "tex 12 fbo 9 buf 2 prog 14"
};

class GlCensus
{
  public:
    GlObjectCount Count();

  private:
    unsigned highest[4] = {0, 0, 0, 0}; // highest live name seen, per kind
};
} // namespace fxhost
