/*
 * Builds pass programs from resource text and sets up the GL state of one draw. PassScope's member
 * initialisers bind the framebuffer, viewport and program in declaration order; its body then
 * clears if asked and binds the inputs. SetInputSamplers repeats the unit rule used for those
 * bindings, so the two must change together.
 */
#include "framework/Pass.h"

#include "framework/Resources.h"

#include <string>

namespace fx
{
bool CompilePass(ffglex::FFGLShader& program, const char* resource)
{
    std::string_view text = fxres::Text(resource);
    if (text.empty()) return false;
    return program.Compile(ffglex::kPassVertexShader, std::string(text));
}

// A variant of a pass program: `switches` (whole lines) after its #version line.
bool CompilePassVariant(ffglex::FFGLShader& program, const char* resource, const char* switches,
                        const char* vertexShader)
{
    std::string_view text = fxres::Text(resource);
    const size_t eol = text.find('\n');
    // An empty text has no line feed either, so this test covers that case as well.
    if (eol == std::string_view::npos) return false;
    std::string full(text.substr(0, eol + 1));
    // GLSL wants #version first, so the switches go on the second line. The rest of the text
    // follows directly, hence they must end in a line feed.
    full += switches;
    full += text.substr(eol + 1);
    return program.Compile(vertexShader, full);
}

Viewport Viewport::Current()
{
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    return {vp[0], vp[1], vp[2], vp[3]};
}

PassScope::PassScope(const PassTarget& target, const ffglex::FFGLShader& program,
                     const PassInputs& inputs)
    : fbo(target.fbo),
      viewport(target.viewport.x, target.viewport.y, target.viewport.w, target.viewport.h),
      use(program.GetGLID()), activeUnit(0)
{
    if (target.clear)
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    for (int i = 0; i < inputs.Count(); ++i)
    {
        const PassInput& in = inputs[i];
        // The fallback is the input's position in the list, not a count of the inputs without a
        // unit: units {5, -1} bind to 5 and 1.
        const int unit = in.unit >= 0 ? in.unit : i;
        bound[i].emplace(static_cast<GLuint>(unit), in.texture, in.target);
    }
    SetInputSamplers(program, inputs);
    glActiveTexture(GL_TEXTURE0);
}

void SetInputSamplers(const ffglex::FFGLShader& program, const PassInputs& inputs)
{
    for (int i = 0; i < inputs.Count(); ++i)
        program.Set(inputs[i].sampler, inputs[i].unit >= 0 ? inputs[i].unit : i);
}
} // namespace fx
