// The host's context on Linux: EGL on Mesa's surfaceless platform.
#include "core/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace fxhost
{
// The context is released from the thread first, because EGL puts off destroying one that is still
// current. A display left null by an early failure in Create means there is nothing to free.
GLContext::~GLContext()
{
    if (display)
    {
        eglMakeCurrent(static_cast<EGLDisplay>(display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                       EGL_NO_CONTEXT);
        if (context) eglDestroyContext(static_cast<EGLDisplay>(display), context);
        eglTerminate(static_cast<EGLDisplay>(display));
    }
}

bool GLContext::Create(std::string& error)
{
    // This is an extension entry point, so it is looked up at run time; a null result leads to the
    // eglGetDisplay fallback.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay dpy = EGL_NO_DISPLAY;
    if (getPlatformDisplay)
        dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY) dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (dpy == EGL_NO_DISPLAY)
    {
        error = "no EGL display";
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(dpy, &major, &minor))
    {
        error = "eglInitialize failed";
        return false;
    }
    // Stored as soon as it is initialised, so the destructor cleans up when a later step fails.
    display = dpy;
    // EGL starts out with OpenGL ES as its API; without this call eglCreateContext would not make
    // a desktop context.
    if (!eglBindAPI(EGL_OPENGL_API))
    {
        error = "eglBindAPI(EGL_OPENGL_API) failed";
        return false;
    }
    const EGLint cfgAttr[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig cfg = nullptr;
    EGLint n = 0;
    eglChooseConfig(dpy, cfgAttr, &cfg, 1, &n);
    const EGLint ctxAttr[] = {EGL_CONTEXT_MAJOR_VERSION,
                              4,
                              EGL_CONTEXT_MINOR_VERSION,
                              1,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK,
                              EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                              EGL_NONE};
    // If no config matched, n is 0 and the context is requested without one.
    EGLContext ctx =
        eglCreateContext(dpy, n > 0 ? cfg : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ctxAttr);
    if (ctx == EGL_NO_CONTEXT)
    {
        error = "cannot create an OpenGL 4.1 core context";
        return false;
    }
    context = ctx;
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx))
    {
        error = "eglMakeCurrent failed";
        return false;
    }
    // Makes GLEW load entry points without relying on the old extension string, which core
    // contexts lack. It must be set before glewInit, which itself needs the context to be current.
    glewExperimental = GL_TRUE;
    GLenum err = glewInit();
    // GLEW built for GLX reports "no GLX display" on EGL although it loaded
    // every entry point.
    if (!((err == GLEW_OK || err == 4) && glGenFramebuffers))
    {
        error = "glewInit failed";
        return false;
    }
    // Drops errors that glewInit may have raised, or CheckHostState would report one later.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // A core context needs a bound VAO for nothing here, but keep the state a
    // host starts with explicit.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return true;
}

void GLContext::MakeCurrent()
{
    eglMakeCurrent(static_cast<EGLDisplay>(display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                   static_cast<EGLContext>(context));
}
} // namespace fxhost
