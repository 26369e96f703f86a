// A module that only copies its input, built from the same layer: the floor
// the benchmarks compare against.
#include "ffgl/FFGLPluginInfo.h"
#include "ffgl/ffglqs.h"

namespace
{
class PassThrough : public ffglqs::Effect
{
  public:
    PassThrough()
    {
        SetMinInputs(1);
        SetMaxInputs(1);
        SetFragmentShader("uniform vec2 maxUV;\n"
                          "void main() { fragColor = texture( inputTexture, i_uv ); }\n");
    }

  protected:
    bool RenderFrame(ProcessOpenGLStruct* process) override
    {
        // Checked before any GL call, so a frame without a usable input returns false and leaves
        // the GL state as it was.
        if (!process || process->numInputTextures < 1 || !process->inputTextures ||
            !process->inputTextures[0])
            return false;
        const FFGLTextureStruct& in = *process->inputTextures[0];
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, in.Handle);
        shader.Set("inputTexture", 0);
        // The share of the texture that holds the picture: a 1920x1080 image in a 2048x2048
        // texture gives 0.9375 and about 0.527. A hardware size of zero is replaced by 1 to avoid
        // dividing by zero.
        shader.Set("maxUV",
                   static_cast<float>(in.Width) /
                       static_cast<float>(in.HardwareWidth ? in.HardwareWidth : 1),
                   static_cast<float>(in.Height) /
                       static_cast<float>(in.HardwareHeight ? in.HardwareHeight : 1));
        quad.Draw();
        glBindTexture(GL_TEXTURE_2D, 0);
        return true;
    }
};

// Nothing here refers to this object by name; constructing it as the module loads is what makes
// the effect known to the FFGL layer.
const CFFGLPluginInfo gInfo(PluginFactory<PassThrough>, "ZQ7P", "Veyra PassThru", 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
