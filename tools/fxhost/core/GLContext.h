#pragma once
// A headless OpenGL 4.1 core context (EGL, surfaceless Mesa platform; on
// Windows WGL on a hidden window, see win32/GLContextWgl.cpp) with a
// "host framebuffer": an FBO with an RGBA8 colour texture, as a live-video
// host would hand a plug-in.
#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fxhost
{
class GLContext
{
  public:
    GLContext() = default;
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Creates the display and context and makes it current. `error` says why
    // on failure.
    bool Create(std::string& error);
    void MakeCurrent();
    void* Handle() const { return context; }
    bool Valid() const { return context != nullptr; }

  private:
    void* display = nullptr; // EGL display; on Windows the hidden window
    void* context = nullptr;
    void* surface = nullptr; // on Windows the window's device context
};

// An RGBA8 colour texture behind a framebuffer object.
struct HostFramebuffer
{
    GLuint fbo = 0, texture = 0;
    int width = 0, height = 0;

    bool Create(int w, int h);
    void Release();
    // Blocking read-back, rows bottom-up (GL order). Host side only.
    std::vector<uint8_t> Read() const;
};

// An RGBA8 texture of hardware size hw x hh whose lower-left w x h holds the
// picture (premultiplied, rows bottom-up).
struct InputTexture
{
    GLuint texture = 0;
    int width = 0, height = 0, hwWidth = 0, hwHeight = 0;

    bool Create(int w, int h, int hw, int hh);
    void Upload(const uint8_t* rgbaBottomUp);
    void Release();
};

// Binds the default-state expectations of a host: what a plug-in must leave
// behind after each call. Returns a description of every difference ("" when
// the state is as expected).
std::string CheckHostState(GLuint hostFbo, const int viewport[4]);
} // namespace fxhost
