#pragma once
// The one recipe every internal pass follows: bind the target (saving the
// framebuffer bindings), set the viewport to the target, use the program, bind
// the inputs to units 0, 1, 2 with their samplers, set the pass uniforms, draw
// the quad, unbind unit by unit, stop using the program, restore the
// framebuffers. The caller restores the host viewport after a stage.
#include "ffgl/ffglex.h"
#include "framework/RenderTarget.h"

#include <initializer_list>

namespace fx
{
struct PassInput
{
    const char* sampler; // uniform name
    GLuint texture;
};

template <typename SetUniforms>
void RunPass(const RenderTarget& target, const ffglex::FFGLShader& program,
             const ffglex::FFGLScreenQuad& quad, std::initializer_list<PassInput> inputs,
             SetUniforms&& setUniforms)
{
    GLint prevDraw = 0, prevRead = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &prevDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prevRead);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, target.width, target.height);
    glUseProgram(program.GetGLID());
    GLuint unit = 0;
    for (const PassInput& in : inputs)
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, in.texture);
        program.Set(in.sampler, static_cast<int>(unit));
        ++unit;
    }
    setUniforms(program);
    quad.Draw();
    while (unit > 0)
    {
        --unit;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glUseProgram(0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(prevDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(prevRead));
}
} // namespace fx
