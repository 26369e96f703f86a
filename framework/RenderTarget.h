#pragma once
// Offscreen render targets: one framebuffer with one 2D colour texture
// (RGBA8, RGBA16F or RGBA32F; linear filtering; clamped to the edge), the
// ping-pong pair of a temporal pass, and its warm-up counter.
#include <GL/glew.h>

namespace fx
{
struct RenderTarget
{
    int width = 0;
    int height = 0;
    GLenum internalFormat = GL_RGBA8;
    GLuint fbo = 0;
    GLuint texture = 0;

    // Fails at once when a framebuffer is still held (release first). The
    // framebuffer bindings current before the call are restored. An incomplete
    // framebuffer releases everything and fails.
    bool Allocate(int w, int h, GLenum format);
    // Idempotent; safe on a released target.
    void Release();
    bool Valid() const { return fbo != 0; }
    bool Matches(int w, int h) const { return fbo != 0 && width == w && height == h; }
    // Clears to transparent black at (0, 0, width, height); restores the
    // framebuffer bindings and the viewport.
    void Clear();
};

// Two targets and the index of the one holding the newest result. A pass
// reads [index] as "previous", writes [index ^ 1], then flips.
struct PingPong
{
    RenderTarget t[2];
    int index = 0;

    RenderTarget& Newest() { return t[index]; }
    RenderTarget& Next() { return t[index ^ 1]; }
    void Flip() { index ^= 1; }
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
