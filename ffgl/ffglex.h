#pragma once
// GL helpers of our SDK layer: shader compilation, the full-screen quad and
// scoped bindings that put back whatever was bound before.
#include <GL/glew.h>

#include <string>
#include <vector>

namespace ffglex
{
// Vertex shader of effect programs: passes i_uv = vUV * maxUV (texture
// space) and i_screenUV = vUV (the position on the output, 0 to 1).
extern const char* const kEffectVertexShader;
// Vertex shader of internal passes: passes uv = vUV.
extern const char* const kPassVertexShader;

// A fragment text with a statement that discards no fragment (none has a
// negative window position) on the line of main()'s opening brace. A software
// rasteriser (Mesa's llvmpipe) generates a program that may discard once,
// where it otherwise generates it twice (for the blocks a primitive covers
// whole and for those on its edges): half the code generation when the
// program is first drawn, for a dearer pixel (the edge function's masks and
// stores), about a fifth more for a main program drawn over a whole 8-bit
// picture and more into float targets. For programs that draw small areas
// or seldom; the passes keep their texts. Line numbers in the driver's
// messages stay those of the text.
std::string WithOneFragmentFunction(const std::string& fragmentText);

class FFGLShader
{
  public:
    FFGLShader() = default;
    FFGLShader(const FFGLShader&) = delete;
    FFGLShader& operator=(const FFGLShader&) = delete;
    ~FFGLShader() = default; // GL objects go in FreeGLResources only

    // Compiles and links, or shares the program of the same texts already
    // linked in the current context (ProgramLibrary.h). On failure writes
    // "Vertex Shader error: " or "Fragment Shader error: " and the driver log
    // to the debugger output and standard output, and returns false.
    bool Compile(const std::string& vertexText, const std::string& fragmentText);
    void FreeGLResources();
    bool IsReady() const { return program != 0; }
    GLuint GetGLID() const { return program; }

    // Uniform setters on the program currently in use; a missing uniform is
    // silently ignored. Locations are looked up once per compiled program and
    // remembered by name (as many entries as the code uses names).
    GLint Location(const char* name) const;
    void Set(const char* name, int v) const;
    void Set(const char* name, float v) const;
    void Set(const char* name, float x, float y) const;
    void Set(const char* name, float x, float y, float z, float w) const;

  private:
    struct CachedLocation
    {
        std::string name;
        GLint location;
    };
    GLuint program = 0;
    void* context = nullptr; // the GL context the program belongs to
    mutable std::vector<CachedLocation> locations;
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

// Scoped guards: each saves what it changes on construction and puts it back
// on destruction. Every place that binds GL state inside a host's context
// uses these. Guards are neither copied nor moved.
class Guard
{
  protected:
    Guard() = default;
    ~Guard() = default;

  public:
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

class ScopedFBOBinding : Guard
{
  public:
    // Binds `fbo` for drawing and reading; restores both previous bindings.
    explicit ScopedFBOBinding(GLuint fbo);
    ~ScopedFBOBinding();

  private:
    GLint prevDraw = 0, prevRead = 0;
};

class ScopedShaderBinding : Guard
{
  public:
    explicit ScopedShaderBinding(GLuint program);
    ~ScopedShaderBinding();

  private:
    GLint prev = 0;
};

// Makes texture unit `unit` active; restores the previously active unit.
class ScopedSamplerActivation : Guard
{
  public:
    explicit ScopedSamplerActivation(GLuint unit);
    ~ScopedSamplerActivation();

  private:
    GLint prev = GL_TEXTURE0;
};

// Binds a 2D texture (or one of another target) on the active unit, or on
// `unit` (which is left active both after construction and after
// destruction); restores the previous binding of that unit and target.
class Scoped2DTextureBinding : Guard
{
  public:
    explicit Scoped2DTextureBinding(GLuint texture);
    Scoped2DTextureBinding(GLuint unit, GLuint texture, GLenum target = GL_TEXTURE_2D);
    ~Scoped2DTextureBinding();

  private:
    GLint prev = 0;
    GLint unit = -1; // -1: the unit that was active
    GLenum target = GL_TEXTURE_2D;
};

class ScopedViewport : Guard
{
  public:
    ScopedViewport();                                       // remembers the current viewport
    ScopedViewport(GLint x, GLint y, GLsizei w, GLsizei h); // ... and sets this one
    ~ScopedViewport();

  private:
    GLint vp[4] = {0, 0, 0, 0};
};

// Binds `buffer` to `target` (a pixel pack or unpack buffer, for example).
class ScopedBufferBinding : Guard
{
  public:
    ScopedBufferBinding(GLenum target, GLuint buffer);
    ~ScopedBufferBinding();

  private:
    GLenum target;
    GLint prev = 0;
};

class ScopedVertexArrayBinding : Guard
{
  public:
    explicit ScopedVertexArrayBinding(GLuint vao);
    ~ScopedVertexArrayBinding();

  private:
    GLint prev = 0;
};

// Sets one glPixelStorei parameter.
class ScopedPixelStore : Guard
{
  public:
    ScopedPixelStore(GLenum name, GLint value);
    ~ScopedPixelStore();

  private:
    GLenum name;
    GLint prev = 0;
};

// A 2D texture with its sampler settings: level 0 of width x height from
// `pixels` (null: uninitialised), clamped to the edge. The 2D binding of the
// active unit is restored; 0 when the driver gives no texture name.
struct Texture2DDesc
{
    int width = 0, height = 0;
    GLenum internalFormat = GL_RGBA8;
    GLenum format = GL_RGBA;
    GLenum type = GL_UNSIGNED_BYTE;
    const void* pixels = nullptr;
    GLenum minFilter = GL_LINEAR;
    GLenum magFilter = GL_LINEAR;
    bool mipmaps = false; // generate the mipmap chain after the upload
    GLint maxLevel = -1;  // GL_TEXTURE_MAX_LEVEL when 0 or more; else the default
};
GLuint CreateTexture2D(const Texture2DDesc& desc);

// Brackets every call that does GL work (instantiate, process, deinstantiate).
// On entry it puts the state the plug-in relies on in place (hosts do not
// always hand over a clean state: blending, depth, scissor, stencil, culling,
// sampler objects, pixel-pack and pixel-unpack buffers, pixel store layout).
// On exit it leaves what hosts expect back: program 0, unit 0 active, no
// texture or buffer bound, VAO 0, fill, no culling, blending and depth test
// off, colour mask on; scissor, stencil, sRGB, samplers, pixel store layout
// and clear colour go back to the host's own values.
class ScopedHostState : Guard
{
  public:
    ScopedHostState();
    ~ScopedHostState();

  private:
    static constexpr int kUnits = 16;
    static constexpr int kPixelStore = 8;
    GLboolean scissor, stencil, srgb;
    GLint pixelStore[kPixelStore];
    GLfloat clearColour[4];
    GLint samplers[kUnits];
};
} // namespace ffglex
