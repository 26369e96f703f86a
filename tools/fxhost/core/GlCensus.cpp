/*
 * Counts live textures, framebuffers, buffers and programs by testing names one after another.
 * Count() gets a fresh name of each kind from NextNames and lets Probe test up to a limit derived
 * from it. The arrays all use the same order of kinds, and the highest names found are kept for
 * the next call. A GL context must be current.
 */
#include "core/GlCensus.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>

namespace fxhost
{
namespace
{
constexpr unsigned kMargin = 256;

// The name the driver hands out next for each kind.
void NextNames(unsigned next[4])
{
    GLuint t = 0, f = 0, b = 0;
    glGenTextures(1, &t);
    glDeleteTextures(1, &t);
    glGenFramebuffers(1, &f);
    glDeleteFramebuffers(1, &f);
    glGenBuffers(1, &b);
    glDeleteBuffers(1, &b);
    GLuint p = glCreateProgram();
    glDeleteProgram(p);
    next[0] = t;
    next[1] = f;
    next[2] = b;
    next[3] = p;
}

int Probe(GLboolean (*is)(GLuint), unsigned limit, unsigned& highest)
{
    int n = 0;
    for (unsigned name = 1; name <= limit; ++name)
        if (is(name))
        {
            ++n;
            highest = std::max(highest, name);
        }
    return n;
}

// GLEW supplies the newer queries as macros over loaded pointers; these wrappers give all four one
// plain function type.
GLboolean IsTexture(GLuint n)
{
    return glIsTexture(n);
}
GLboolean IsFramebuffer(GLuint n)
{
    return glIsFramebuffer(n);
}
GLboolean IsBuffer(GLuint n)
{
    return glIsBuffer(n);
}
GLboolean IsProgram(GLuint n)
{
    return glIsProgram(n);
}
} // namespace

std::string GlObjectCount::Describe() const
{
    char s[96];
    std::snprintf(s, sizeof s, "tex %d fbo %d buf %d prog %d", textures, framebuffers, buffers,
                  programs);
    return s;
}

GlObjectCount GlCensus::Count()
{
    unsigned next[4];
    NextNames(next);
    GLboolean (*is[4])(GLuint) = {IsTexture, IsFramebuffer, IsBuffer, IsProgram};
    int n[4];
    // Next name 12 and highest 40 probe 1 to 296.
    for (int k = 0; k < 4; ++k)
        n[k] = Probe(is[k], std::max(next[k], highest[k]) + kMargin, highest[k]);
    while (glGetError() != GL_NO_ERROR)
    {
    }
    return {n[0], n[1], n[2], n[3]};
}
} // namespace fxhost
