#include "framework/Brand/logo/LogoUpload.h"

#include "framework/Brand/UnpackScope.h"
#include "framework/Brand/logo/LogoRegistry.h"

#include <GL/glew.h>

#include <algorithm>

namespace fxbrand
{
bool LogoUpload::Step(const LogoPixels& pixels, size_t maxTexels)
{
    if (failed) return false;
    const int w = pixels.width, h = pixels.height;
    if (w < 1 || h < 1 || pixels.rgba.size() < size_t(w) * h * 4)
    {
        failed = true;
        return false;
    }
    // Through the logo unit, so the units the frame has bound stay as they are.
    ffglex::ScopedSamplerActivation unit(kLogoTextureUnit);
    if (!texture)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        if (!name)
        {
            failed = true;
            return false;
        }
        UnpackScope scope(name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        texture = name;
        nextRow = 0;
    }
    UnpackScope scope(texture);
    const int rows =
        int(std::min<size_t>(size_t(h - nextRow), std::max<size_t>(1, maxTexels / size_t(w))));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, nextRow, w, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels.rgba.data() + size_t(nextRow) * w * 4);
    nextRow += rows;
    if (nextRow < h) return false;
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

unsigned LogoUpload::Take()
{
    unsigned t = texture;
    texture = 0;
    nextRow = 0;
    return t;
}

void LogoUpload::Release()
{
    if (texture)
    {
        GLuint name = texture;
        glDeleteTextures(1, &name);
    }
    texture = 0;
    nextRow = 0;
    failed = false;
}
} // namespace fxbrand
