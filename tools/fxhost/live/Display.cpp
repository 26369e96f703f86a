/*
 * Compiles a shader program that blends a premultiplied texture over a checkerboard computed in
 * the fragment shader, so Create, Draw and Release need the GL context current and Draw needs a
 * Create that returned true.
 */
#include "live/Display.h"

namespace fxhost
{
namespace
{
// No vertex buffer: gl_VertexID 0 to 3 gives the corners (0,0), (1,0), (0,1), (1,1), a strip that
// fills the viewport. uv (0,0) lands bottom-left, which suits bottom-up rows.
const char* kVertex = R"(#version 410 core
out vec2 uv;
void main()
{
    vec2 p = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Cells are 12 framebuffer pixels wide and counted from the window's corner, not the picture's.
// The colour is already multiplied by alpha, so only the grey is weighted: 0.3 at alpha 0.5 over
// 0.42 gives 0.51.
const char* kFragment = R"(#version 410 core
in vec2 uv;
out vec4 colour;
uniform sampler2D picture;
void main()
{
    ivec2 cell = ivec2(gl_FragCoord.xy) / 12;
    float grey = ((cell.x + cell.y) & 1) == 0 ? 0.42 : 0.58;
    vec4 c = texture(picture, uv); // premultiplied
    colour = vec4(c.rgb + (1.0 - c.a) * vec3(grey), 1.0);
}
)";

GLuint Compile(GLenum kind, const char* text)
{
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        glDeleteShader(s);
        return 0;
    }
    return s;
}
} // namespace

bool Display::Create()
{
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
    if (vs && fs)
    {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok)
        {
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A linked program keeps its code, so the shaders can go whether linking worked or not.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (!program) return false;
    textureLoc = glGetUniformLocation(program, "picture");
    // The core profile refuses to draw without a bound vertex array, even one with no attributes.
    glGenVertexArrays(1, &vao);
    return vao != 0;
}

void Display::Draw(GLuint texture, int x, int y, int w, int h, int fbWidth, int fbHeight)
{
    glViewport(x, y, w, h);
    glUseProgram(program);
    glUniform1i(textureLoc, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glViewport(0, 0, fbWidth, fbHeight);
}

void Display::Release()
{
    if (program) glDeleteProgram(program);
    if (vao) glDeleteVertexArrays(1, &vao);
    program = vao = 0;
}
} // namespace fxhost
