#pragma once
// Shows the plug-in's output in the window: its premultiplied picture over a
// grey checkerboard, so transparent parts show as such.
#include <GL/glew.h>

namespace fxhost
{
class Display
{
  public:
    bool Create();
    // Draws `texture` into the rectangle x, y, w, h (framebuffer pixels,
    // origin bottom-left) of the bound framebuffer. Leaves program, vertex
    // array, texture and active unit at 0 / unit 0, and the viewport at
    // the full framebuffer of fbWidth x fbHeight.
    void Draw(GLuint texture, int x, int y, int w, int h, int fbWidth, int fbHeight);
    void Release();

  private:
    GLuint program = 0, vao = 0;
    GLint textureLoc = -1;
};
} // namespace fxhost
