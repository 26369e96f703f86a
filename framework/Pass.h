#pragma once
// The one recipe every pass follows: bind the target (saving the framebuffer
// bindings), set the viewport to the target's, optionally clear it, use the
// program, bind the inputs to their units with their samplers, set the pass
// uniforms, draw the quad; then unbind unit by unit, put back the program,
// the viewport and the framebuffer bindings.
//
//   RunPass(maskField, maskProgram, quad, {{"inputTexture", f.input}},
//           [&](const ffglex::FFGLShader& p) { p.Set("lumaKey", lumaKey); });
//
// A pass that needs more than one draw or work after its draw opens a
// PassScope itself. Inputs without a unit take 0, 1, 2 ... in order; the main
// program's inputs name their unit (framework/TextureUnits.h).
#include "ffgl/ffglex.h"
#include "framework/RenderTarget.h"

#include <initializer_list>
#include <optional>

namespace fx
{
struct Viewport
{
    GLint x = 0, y = 0;
    GLsizei w = 0, h = 0;
    static Viewport Current();
};

// Where a pass draws: a render target (the shared scaled and debris targets
// are render targets too), two targets at once, or the host framebuffer at
// the host viewport.
struct PassTarget
{
    PassTarget(const RenderTarget& t) : fbo(t.Framebuffer()), viewport{0, 0, t.Width(), t.Height()}
    {
    }
    PassTarget(const DualTarget& t) : fbo(t.Framebuffer()), viewport{0, 0, t.Width(), t.Height()} {}
    static PassTarget Host(GLuint hostFbo, const Viewport& hostViewport)
    {
        return PassTarget(hostFbo, hostViewport);
    }
    // A framebuffer of the module's own, w x h from its origin.
    static PassTarget Framebuffer(GLuint fbo, int w, int h)
    {
        return PassTarget(fbo, Viewport{0, 0, w, h});
    }
    // Cleared to transparent black before the draw.
    PassTarget Cleared() const
    {
        PassTarget t = *this;
        t.clear = true;
        return t;
    }

    GLuint fbo = 0;
    Viewport viewport;
    bool clear = false;

  private:
    PassTarget(GLuint f, const Viewport& vp) : fbo(f), viewport(vp) {}
};

struct PassInput
{
    const char* sampler; // sampler uniform
    GLuint texture;
    int unit = -1;                 // -1: the next of 0, 1, 2 ...
    GLenum target = GL_TEXTURE_2D; // or GL_TEXTURE_2D_ARRAY
};

constexpr int kMaxPassInputs = 16; // every unit of the main program

class PassInputs
{
  public:
    PassInputs() = default;
    PassInputs(std::initializer_list<PassInput> list)
    {
        for (const PassInput& in : list)
            Add(in);
    }
    void Add(const PassInput& in)
    {
        if (count < kMaxPassInputs) items[count++] = in;
    }
    int Count() const { return count; }
    const PassInput& operator[](int i) const { return items[i]; }

  private:
    PassInput items[kMaxPassInputs] = {};
    int count = 0;
};

// One pass in flight: everything is bound on construction and put back, in
// reverse order, on destruction. Leaves unit 0 active while open.
class PassScope
{
  public:
    PassScope(const PassTarget& target, const ffglex::FFGLShader& program,
              const PassInputs& inputs);
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

  private:
    ffglex::ScopedFBOBinding fbo;
    ffglex::ScopedViewport viewport;
    ffglex::ScopedShaderBinding use;
    ffglex::ScopedSamplerActivation activeUnit;
    std::optional<ffglex::Scoped2DTextureBinding> bound[kMaxPassInputs];
};

// Points the sampler of every input at its unit on `program`, which must be in
// use: for a second program drawn inside one PassScope.
void SetInputSamplers(const ffglex::FFGLShader& program, const PassInputs& inputs);

template <typename SetUniforms>
void RunPass(const PassTarget& target, const ffglex::FFGLShader& program,
             const ffglex::FFGLScreenQuad& quad, const PassInputs& inputs,
             SetUniforms&& setUniforms)
{
    PassScope pass(target, program, inputs);
    setUniforms(program);
    quad.Draw();
}

// Compiles a pass program from its resource, with the pass vertex shader.
bool CompilePass(ffglex::FFGLShader& program, const char* resource);
// A variant of a pass program: `switches` (whole lines) after its #version
// line; with the pass vertex shader, or with `vertexShader`.
bool CompilePassVariant(ffglex::FFGLShader& program, const char* resource, const char* switches,
                        const char* vertexShader = ffglex::kPassVertexShader);

// A pass with no uniforms besides its samplers.
inline void RunPass(const PassTarget& target, const ffglex::FFGLShader& program,
                    const ffglex::FFGLScreenQuad& quad, const PassInputs& inputs)
{
    PassScope pass(target, program, inputs);
    quad.Draw();
}
} // namespace fx
