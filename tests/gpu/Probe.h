#pragma once
// Helpers of the field and blob GPU tests: decoding the probe modules'
// two-byte values and a census of the GL objects alive in the context.
#include "GpuFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace probe
{
// A value the probe modules wrote as (high, low) bytes of v * 255.
inline double Decode(uint8_t hi, uint8_t lo)
{
    return (hi + lo / 255.0) / 255.0;
}

inline double Smoothstep(double e0, double e1, double x)
{
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

inline double Luma(double r, double g, double b)
{
    return 0.299 * r + 0.587 * g + 0.114 * b;
}

// Names are scanned up to this bound; the census fails loudly if the driver
// ever hands out a name above half of it.
constexpr GLuint kNameBound = 1u << 16;

inline void CheckNameBound()
{
    gputest::Context();
    GLuint t = 0;
    glGenTextures(1, &t);
    glDeleteTextures(1, &t);
    GLuint f = 0;
    glGenFramebuffers(1, &f);
    glDeleteFramebuffers(1, &f);
    EXPECT_LT(std::max(t, f), kNameBound / 2) << "GL names outgrew the census range";
}

// Textures alive in the context with this size and internal format.
inline int CountTextures(int w, int h, GLenum format)
{
    CheckNameBound();
    GLint prev = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &prev);
    int n = 0;
    for (GLuint name = 1; name < kNameBound; ++name)
    {
        if (!glIsTexture(name)) continue;
        glBindTexture(GL_TEXTURE_2D, name);
        GLint tw = 0, th = 0, tf = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &tf);
        if (tw == w && th == h && static_cast<GLenum>(tf) == format) ++n;
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prev));
    return n;
}

// Framebuffers alive in the context; `incomplete` lists those that are not
// complete.
inline int CountFramebuffers(std::string* incomplete = nullptr)
{
    CheckNameBound();
    GLint prev = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prev);
    int n = 0;
    for (GLuint name = 1; name < kNameBound; ++name)
    {
        if (!glIsFramebuffer(name)) continue;
        ++n;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, name);
        GLenum s = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER);
        if (s != GL_FRAMEBUFFER_COMPLETE && incomplete) *incomplete += std::to_string(name) + " ";
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(prev));
    return n;
}
} // namespace probe
