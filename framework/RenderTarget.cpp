/*
 * Creates and frees the framebuffers that passes draw into. A RenderTarget owns a texture and the
 * framebuffer around it; a DualTarget owns only a framebuffer, attached to the textures of two or
 * three RenderTargets. It therefore has to be attached again when one of those is reallocated. A
 * failed setup is logged and released, which leaves the object empty.
 */
#include "framework/RenderTarget.h"

#include "ffgl/HostLog.h"
#include "ffgl/ffglex.h"

#include <utility>

namespace fx
{
RenderTarget::RenderTarget(RenderTarget&& other) noexcept
{
    *this = std::move(other);
}

// Swaps instead of freeing: no GL object is deleted here, and the framebuffer and texture this
// target had pass to `other`, which then has to release them.
RenderTarget& RenderTarget::operator=(RenderTarget&& other) noexcept
{
    if (this != &other)
    {
        std::swap(width, other.width);
        std::swap(height, other.height);
        std::swap(internalFormat, other.internalFormat);
        std::swap(fbo, other.fbo);
        std::swap(texture, other.texture);
    }
    return *this;
}

bool RenderTarget::Allocate(int w, int h, GLenum format)
{
    // A target that is already allocated is refused, since overwriting its names would leak both
    // objects. Call Release first to change the size or format.
    if (fbo != 0 || w <= 0 || h <= 0) return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (w > maxSize || h > maxSize)
    {
        ffgl::HostLog("render target %d x %d refused: above the largest texture size %d", w, h,
                      maxSize);
        return false;
    }

    // Puts the caller's framebuffer binding back on each return below, the failure path included.
    ffglex::ScopedFBOBinding restoreFbo(0);
    glGenFramebuffers(1, &fbo);
    ffglex::Texture2DDesc desc;
    desc.width = w;
    desc.height = h;
    desc.internalFormat = format;
    desc.type = format == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
    texture = ffglex::CreateTexture2D(desc);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    width = w;
    height = h;
    internalFormat = format;
    if (!complete)
    {
        ffgl::HostLog("render target %d x %d (format 0x%x) could not be allocated", w, h,
                      static_cast<unsigned>(format));
        Release();
        return false;
    }
    return true;
}

// Can be called repeatedly, because the names are zeroed after deletion. A zero fbo is also what
// lets Allocate run again. The internal format keeps its last value.
void RenderTarget::Release()
{
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (texture) glDeleteTextures(1, &texture);
    fbo = 0;
    texture = 0;
    width = 0;
    height = 0;
}

// The binding and viewport are restored on return, but the GL clear colour stays at transparent
// black.
void RenderTarget::Clear()
{
    if (!fbo) return;
    ffglex::ScopedFBOBinding bindFbo(fbo);
    ffglex::ScopedViewport viewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

bool DualTarget::Attach(const RenderTarget& first, const RenderTarget& second,
                        const RenderTarget* third)
{
    // The old framebuffer goes first, so a failed call leaves nothing attached even if an earlier
    // one had succeeded.
    Release();
    if (!first.Valid() || !second.Valid() || (third && !third->Valid())) return false;
    ffglex::ScopedFBOBinding restoreFbo(0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first.Texture(), 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second.Texture(),
                           0);
    if (third)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D,
                               third->Texture(), 0);
    const GLenum buffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
    // A new framebuffer draws to attachment 0 only. The draw buffer list is stored in the
    // framebuffer itself, so setting it once here is enough. Without a third target, just the
    // first two entries are read.
    glDrawBuffers(third ? 3 : 2, buffers);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        ffgl::HostLog("%s framebuffer %d x %d could not be allocated",
                      third ? "three-target" : "two-target", first.Width(), first.Height());
        Release();
        return false;
    }
    // Only the first target's size is recorded and later used as the viewport, so pass targets of
    // equal size.
    width = first.Width();
    height = first.Height();
    return true;
}

// Deletes the framebuffer alone; the attached textures still belong to their RenderTargets.
void DualTarget::Release()
{
    if (fbo) glDeleteFramebuffers(1, &fbo);
    fbo = 0;
    width = height = 0;
}
} // namespace fx
