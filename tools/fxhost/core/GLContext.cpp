/*
 * Wraps the OpenGL objects a host lends to a plug-in and checks the state the plug-in leaves
 * behind. A picture goes into an InputTexture through Upload, the plug-in draws into a
 * HostFramebuffer, and Read fetches the result as bytes. Create must come before Upload or Read,
 * with the GL context current, and Release must be called by hand because neither struct has a
 * destructor. CheckHostState compares the live GL state with GL's defaults and the host's own
 * framebuffer and viewport.
 */
#include "core/GLContext.h"

#include <sstream>

namespace fxhost
{
// May be called again, since the old objects go first. Texture and framebuffer bindings end at 0,
// whatever was bound before. On false the objects stay allocated until Release.
bool HostFramebuffer::Create(int w, int h)
{
    Release();
    width = w;
    height = h;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps; with only level 0 present the texture would be
    // incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // glTexImage2D with a null pointer leaves the contents undefined, so start from transparent
    // black.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

void HostFramebuffer::Release()
{
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (texture) glDeleteTextures(1, &texture);
    fbo = texture = 0;
}

// Saves the two bindings and the alignment it changes and puts them back, so a read between frames
// does not disturb the state.
std::vector<uint8_t> HostFramebuffer::Read() const
{
    std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
    GLint prevRead = 0, prevPack = 0, prevAlign = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prevRead);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &prevPack);
    glGetIntegerv(GL_PACK_ALIGNMENT, &prevAlign);
    // With a pack buffer bound, glReadPixels would take px.data() as an offset into that buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // Rows must be packed tightly: at alignment 8 a 3-pixel row of 12 bytes would take 16 and
    // overrun px.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glPixelStorei(GL_PACK_ALIGNMENT, prevAlign);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(prevRead));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(prevPack));
    return px;
}

bool InputTexture::Create(int w, int h, int hw, int hh)
{
    Release();
    width = w;
    height = h;
    hwWidth = hw;
    hwHeight = hh;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Zeroes make the area outside w x h transparent black; Upload does not touch that area.
    std::vector<uint8_t> zero(static_cast<size_t>(hw) * hh * 4, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, hw, hh, 0, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
    // Goes back to GL's default of 4, not to a saved value.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture != 0;
}

// Reads width * height * 4 tightly packed bytes. No pixel unpack buffer may be bound, or rgba
// would be taken as an offset into it.
void InputTexture::Upload(const uint8_t* rgba)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void InputTexture::Release()
{
    if (texture) glDeleteTextures(1, &texture);
    texture = 0;
}

std::string CheckHostState(GLuint hostFbo, const int viewport[4])
{
    std::ostringstream out;
    auto expect = [&](const char* what, GLint got, GLint want)
    {
        if (got != want) out << what << " is " << got << ", expected " << want << "; ";
    };
    auto geti = [](GLenum e)
    {
        GLint v = 0;
        glGetIntegerv(e, &v);
        return v;
    };
    expect("program", geti(GL_CURRENT_PROGRAM), 0);
    expect("active texture", geti(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    GLint units = geti(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    if (units > 32) units = 32;
    // The loop below moves the active unit, so remember the current one and restore it afterwards;
    // the check must not alter what it inspects.
    GLint active = geti(GL_ACTIVE_TEXTURE);
    for (GLint u = 0; u < units; ++u)
    {
        glActiveTexture(GL_TEXTURE0 + u);
        GLint t = geti(GL_TEXTURE_BINDING_2D);
        if (t) out << "texture " << t << " bound on unit " << u << "; ";
    }
    glActiveTexture(static_cast<GLenum>(active));
    expect("array buffer", geti(GL_ARRAY_BUFFER_BINDING), 0);
    expect("element buffer", geti(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    expect("uniform buffer", geti(GL_UNIFORM_BUFFER_BINDING), 0);
    expect("pixel pack buffer", geti(GL_PIXEL_PACK_BUFFER_BINDING), 0);
    expect("pixel unpack buffer", geti(GL_PIXEL_UNPACK_BUFFER_BINDING), 0);
    expect("vertex array", geti(GL_VERTEX_ARRAY_BINDING), 0);
    expect("draw framebuffer", geti(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(hostFbo));
    expect("read framebuffer", geti(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(hostFbo));
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    for (int i = 0; i < 4; ++i)
        if (vp[i] != viewport[i])
        {
            out << "viewport is " << vp[0] << "," << vp[1] << "," << vp[2] << "," << vp[3] << "; ";
            break;
        }
    // The query can write two values, front and back, so a single GLint could be overrun.
    GLint pm[2];
    glGetIntegerv(GL_POLYGON_MODE, pm);
    expect("polygon mode", pm[0], GL_FILL);
    expect("cull face", glIsEnabled(GL_CULL_FACE), GL_FALSE);
    expect("front face", geti(GL_FRONT_FACE), GL_CCW);
    expect("blend", glIsEnabled(GL_BLEND), GL_FALSE);
    expect("blend equation", geti(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
    expect("blend src", geti(GL_BLEND_SRC_RGB), GL_ONE);
    expect("blend dst", geti(GL_BLEND_DST_RGB), GL_ZERO);
    expect("depth test", glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
    expect("depth func", geti(GL_DEPTH_FUNC), GL_LESS);
    GLboolean dm = GL_FALSE, cm[4];
    glGetBooleanv(GL_DEPTH_WRITEMASK, &dm);
    expect("depth mask", dm, GL_TRUE);
    glGetBooleanv(GL_COLOR_WRITEMASK, cm);
    for (int i = 0; i < 4; ++i)
        expect("colour mask", cm[i], GL_TRUE);
    // Asked last, so errors raised by the queries above show up too. glGetError clears the flag it
    // returns.
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) out << "GL error 0x" << std::hex << err << std::dec << " pending; ";
    return out.str();
}
} // namespace fxhost
