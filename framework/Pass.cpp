#include "framework/Pass.h"

namespace fx
{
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
        const int unit = in.unit >= 0 ? in.unit : i;
        bound[i].emplace(static_cast<GLuint>(unit), in.texture);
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
