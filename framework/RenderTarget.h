#pragma once
// Offscreen render targets: one framebuffer with one 2D colour texture
// (RGBA8, RGBA16F, RGBA32F or RG32F; linear filtering; clamped to the edge), a
// framebuffer that draws into two targets at once, the ping-pong pair of a
// temporal pass, and its warm-up counter.
//
// Targets are move-only and own their GL names; the names are created in
// Allocate and deleted in Release only (the destructor frees memory only).
#include <GL/glew.h>

namespace fx
{
class RenderTarget
{
  public:
    RenderTarget() = default;
    ~RenderTarget() = default; // GL objects go in Release only
    RenderTarget(RenderTarget&& other) noexcept;
    RenderTarget& operator=(RenderTarget&& other) noexcept;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Fails at once when a framebuffer is still held (release first). The
    // framebuffer bindings current before the call are restored. An incomplete
    // framebuffer releases everything and fails.
    bool Allocate(int w, int h, GLenum format);
    // Idempotent; safe on a released target.
    void Release();
    // Clears to transparent black at (0, 0, width, height); restores the
    // framebuffer bindings and the viewport.
    void Clear();

    bool Valid() const { return fbo != 0; }
    bool Matches(int w, int h) const { return fbo != 0 && width == w && height == h; }
    int Width() const { return width; }
    int Height() const { return height; }
    GLenum Format() const { return internalFormat; }
    GLuint Texture() const { return texture; }
    GLuint Framebuffer() const { return fbo; }

  private:
    int width = 0;
    int height = 0;
    GLenum internalFormat = GL_RGBA8;
    GLuint fbo = 0;
    GLuint texture = 0;
};

// One framebuffer with the textures of two (or three) equally sized targets
// on colour attachments 0, 1 (and 2): a pass that writes them in one draw. It
// does not own the textures; release it before (or with) them.
class DualTarget
{
  public:
    DualTarget() = default;
    ~DualTarget() = default; // GL objects go in Release only
    DualTarget(const DualTarget&) = delete;
    DualTarget& operator=(const DualTarget&) = delete;

    // Restores the framebuffer bindings; an incomplete framebuffer is
    // released and fails.
    bool Attach(const RenderTarget& first, const RenderTarget& second,
                const RenderTarget* third = nullptr);
    void Release();

    bool Valid() const { return fbo != 0; }
    int Width() const { return width; }
    int Height() const { return height; }
    GLuint Framebuffer() const { return fbo; }

  private:
    int width = 0, height = 0;
    GLuint fbo = 0;
};

// Two targets and the index of the one holding the newest result. A pass
// reads [index] as "previous", writes [index ^ 1], then flips.
struct PingPong
{
    RenderTarget t[2];
    int index = 0;

    RenderTarget& Newest() { return t[index]; }
    const RenderTarget& Newest() const { return t[index]; }
    RenderTarget& Next() { return t[index ^ 1]; }
    void Flip() { index ^= 1; }
    bool Allocate(int w, int h, GLenum format)
    {
        return t[0].Allocate(w, h, format) && t[1].Allocate(w, h, format);
    }
    void Release()
    {
        t[0].Release();
        t[1].Release();
        index = 0;
    }
};

// Makes a temporal pass run cold for two frames after its targets were
// (re)allocated or its stage restarted.
struct WarmUp
{
    int count = 2;
    void Reset() { count = 2; }
    float Warm() const { return count == 0 ? 1.0f : 0.0f; }
    void Ran()
    {
        if (count > 0) --count;
    }
};
} // namespace fx
