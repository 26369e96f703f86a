// The host's context on Windows: a hidden window whose device context carries
// an OpenGL 4.1 core context made through wglCreateContextAttribsARB. That
// function is found only through a current context, so a legacy context is
// made first and dropped once the real one exists.
#include "core/GLContext.h"

#include <GL/wglew.h>
#include <windows.h>

namespace fxhost
{
namespace
{
const wchar_t kWindowClass[] = L"fxhost_hidden_gl_window";

bool RegisterWindowClass()
{
    // Registration lasts for the process, so later contexts reuse it; a class that already exists
    // under this name counts as success too.
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    // Gives the window a private device context, so the handle kept in surface and its pixel
    // format last as long as the window.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    registered = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

using CreateContextAttribsFn = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
} // namespace

// Also cleans up after a Create that stopped partway, since the window, device context and core
// context are stored as soon as they exist. The context is unbound before it is deleted, and the
// window goes last because the other two depend on it.
GLContext::~GLContext()
{
    if (context)
    {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(static_cast<HGLRC>(context));
    }
    if (display)
    {
        if (surface) ReleaseDC(static_cast<HWND>(display), static_cast<HDC>(surface));
        DestroyWindow(static_cast<HWND>(display));
    }
}

bool GLContext::Create(std::string& error)
{
    if (!RegisterWindowClass())
    {
        error = "cannot register a window class";
        return false;
    }
    // Never shown: only its device context is used.
    HWND window = CreateWindowExW(0, kWindowClass, L"fxhost", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
    {
        error = "cannot create a hidden window";
        return false;
    }
    display = window;
    HDC dc = GetDC(window);
    surface = dc;
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    // The format must be set before wglCreateContext, and a window accepts one only once.
    // ChoosePixelFormat picks the nearest match, so the sizes above are requests, not guarantees.
    const int format = ChoosePixelFormat(dc, &pfd);
    if (format == 0 || !SetPixelFormat(dc, format, &pfd))
    {
        error = "no OpenGL pixel format on the hidden window";
        return false;
    }
    HGLRC legacy = wglCreateContext(dc);
    if (!legacy || !wglMakeCurrent(dc, legacy))
    {
        if (legacy) wglDeleteContext(legacy);
        error = "cannot create a legacy OpenGL context";
        return false;
    }
    auto createAttribs = reinterpret_cast<CreateContextAttribsFn>(
        reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
    HGLRC core = nullptr;
    if (createAttribs)
    {
        const int attribs[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                               4,
                               WGL_CONTEXT_MINOR_VERSION_ARB,
                               1,
                               WGL_CONTEXT_PROFILE_MASK_ARB,
                               WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                               0};
        core = createAttribs(dc, nullptr, attribs);
    }
    // The legacy context is dropped before core is checked, so it is freed whether or not the real
    // one was made.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    if (!core)
    {
        error = createAttribs ? "cannot create an OpenGL 4.1 core context"
                              : "wglCreateContextAttribsARB is missing";
        return false;
    }
    // Stored before it is made current, so the destructor deletes it if a later step fails.
    context = core;
    if (!wglMakeCurrent(dc, core))
    {
        error = "wglMakeCurrent failed";
        return false;
    }
    // Asks GLEW to load entry points even where the extension string does not list them, as can
    // happen on a core profile; the framebuffer pointer is then tested as well.
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK || !glGenFramebuffers)
    {
        error = "glewInit failed";
        return false;
    }
    // glewInit can leave an error behind on a core profile; emptying the queue keeps later checks
    // from blaming their own calls.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // Rows start on 4-byte boundaries: three RGB pixels of 9 bytes take 12 in client memory.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return true;
}

void GLContext::MakeCurrent()
{
    wglMakeCurrent(static_cast<HDC>(surface), static_cast<HGLRC>(context));
}
} // namespace fxhost
