// A test module from the same layer that leaks one texture per frame (made
// after the main draw, never released): the soak must notice.
#include "ffgl/FFGLPluginInfo.h"
#include "framework/FXBase.h"

namespace
{
class LeakyEffect : public fx::FXBase
{
  public:
    LeakyEffect()
    {
        SetupEffect("void main() { fragColor = texture( inputTexture, i_uv ); }\n", 0, 0, 2);
    }

  protected:
    void AfterMainDraw() override
    {
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
};

const CFFGLPluginInfo gInfo(PluginFactory<LeakyEffect>, "ZQ7L", "Veyra Leaky", 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
