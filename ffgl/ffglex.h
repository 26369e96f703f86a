#pragma once
// GL helpers of our SDK layer: shader compilation, the full-screen quad and
// scoped bindings that put back whatever was bound before.
#include <GL/glew.h>

#include <string>

namespace ffglex
{
// Vertex shader of effect programs: passes i_uv = vUV * maxUV.
extern const char* const kEffectVertexShader;
// Vertex shader of internal passes: passes uv = vUV.
extern const char* const kPassVertexShader;

class FFGLShader
{
  public:
    FFGLShader() = default;
    FFGLShader(const FFGLShader&) = delete;
    FFGLShader& operator=(const FFGLShader&) = delete;
    ~FFGLShader() = default; // GL objects go in FreeGLResources only

    // Compiles and links; on failure writes "Vertex Shader error: " or
    // "Fragment Shader error: " and the driver log to the debugger output and
    // standard output, and returns false.
    bool Compile(const std::string& vertexText, const std::string& fragmentText);
    void FreeGLResources();
    bool IsReady() const { return program != 0; }
    GLuint GetGLID() const { return program; }

    // Uniform setters on the program currently in use; a missing uniform is
    // silently ignored.
    GLint Location(const char* name) const;
    void Set(const char* name, int v) const;
    void Set(const char* name, float v) const;
    void Set(const char* name, float x, float y) const;
    void Set(const char* name, float x, float y, float z, float w) const;

  private:
    GLuint program = 0;
};

// Two triangles covering clip space; attribute 0 vec4 position, 1 vec2 uv.
class FFGLScreenQuad
{
  public:
    bool Initialise();
    void Draw() const; // binds and unbinds its own vertex array
    void Release();
    bool IsReady() const { return vao != 0; }

  private:
    GLuint vao = 0, vbo = 0;
};

class ScopedFBOBinding
{
  public:
    // Binds `fbo` for drawing and reading; restores both previous bindings.
    explicit ScopedFBOBinding(GLuint fbo);
    ~ScopedFBOBinding();

  private:
    GLint prevDraw = 0, prevRead = 0;
};

class ScopedShaderBinding
{
  public:
    explicit ScopedShaderBinding(GLuint program);
    ~ScopedShaderBinding();

  private:
    GLint prev = 0;
};

class ScopedSamplerActivation
{
  public:
    explicit ScopedSamplerActivation(GLuint unit);
    ~ScopedSamplerActivation();

  private:
    GLint prev = GL_TEXTURE0;
};

class Scoped2DTextureBinding
{
  public:
    explicit Scoped2DTextureBinding(GLuint texture);
    ~Scoped2DTextureBinding();

  private:
    GLint prev = 0;
};

class ScopedViewport
{
  public:
    ScopedViewport(); // remembers the current viewport
    ~ScopedViewport();

  private:
    GLint vp[4] = {0, 0, 0, 0};
};

// Brackets every call that does GL work (instantiate, process, deinstantiate).
// On entry it puts the state the plug-in relies on in place (hosts do not
// always hand over a clean state: blending, depth, scissor, stencil, culling,
// sampler objects, pixel-pack and pixel-unpack buffers, pixel store layout).
// On exit it leaves what hosts expect back: program 0, unit 0 active, no
// texture or buffer bound, VAO 0, fill, no culling, blending and depth test
// off, colour mask on; scissor, stencil, sRGB, samplers, pixel store layout
// and clear colour go back to the host's own values.
class ScopedHostState
{
  public:
    ScopedHostState();
    ~ScopedHostState();
    ScopedHostState(const ScopedHostState&) = delete;
    ScopedHostState& operator=(const ScopedHostState&) = delete;

  private:
    static constexpr int kUnits = 16;
    static constexpr int kPixelStore = 8;
    GLboolean scissor, stencil, srgb;
    GLint pixelStore[kPixelStore];
    GLfloat clearColour[4];
    GLint samplers[kUnits];
};
} // namespace ffglex
