/*
 * Runs the life of a shader effect: loading GL, building and compiling its fragment text, setting
 * uniforms each frame and releasing everything. InitGL must succeed before ProcessOpenGL draws;
 * each frame then advances the clock, puts the program in use, sets its uniforms and calls the
 * subclass's RenderFrame. Parameters and their cached uniform locations are matched by index.
 */
#include "ffgl/ffglqs.h"

#include "ffgl/ProgramLibrary.h"
#include "platform/Platform.h"

#include <cstring>

namespace ffglqs
{
bool LoadGL()
{
    static bool loaded = false;
    // A failed load is not remembered, so the next call tries again.
    if (loaded && glGenFramebuffers) return true;
    glewExperimental = GL_TRUE;
    GLenum err = glewInit();
    // GLEW built for GLX answers "no GLX display" (4) on an EGL or other
    // non-GLX context although it resolved every entry point: accept that
    // when a core entry point is there.
    loaded = (err == GLEW_OK || err == 4) && glGenFramebuffers != nullptr &&
             glCreateShader != nullptr && glFenceSync != nullptr;
    // glewInit may leave a GL error behind on core contexts.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    return loaded;
}

Plugin::Plugin()
{
    createdNs = fxplat::MonotonicNs();
}

Param* Plugin::FindParam(const char* name) const
{
    if (!name) return nullptr;
    for (const auto& p : params)
        if (p->GetName() == name) return p.get();
    return nullptr;
}

float Plugin::ParamValue(const char* name, float fallback) const
{
    const Param* p = FindParam(name);
    return p ? p->GetValue() : fallback;
}

std::string Plugin::BuildFragmentText(const std::string& body) const
{
    std::string t = "#version 410 core\n"
                    "uniform vec2 resolution;\n"
                    "uniform float time;\n"
                    "uniform float deltaTime;\n"
                    "uniform int frame;\n"
                    "uniform float bpm;\n"
                    "uniform float phase;\n"
                    "uniform sampler2D inputTexture;\n"
                    "in vec2 i_uv;\n"
                    "out vec4 fragColor;\n";
    for (const auto& p : params)
    {
        bool isBool = p->GetType() == ffgl::FF_TYPE_BOOLEAN || p->GetType() == ffgl::FF_TYPE_EVENT;
        t += isBool ? "uniform bool " : "uniform float ";
        t += p->GetName();
        t += ";\n";
    }
    t += body;
    return t;
}

FFResult Plugin::InitGL(const FFGLViewportStruct* viewport)
{
    if (!viewport || !LoadGL()) return ffgl::FF_FAIL;
    ffglex::ScopedHostState hostState;
    currentViewport = *viewport;
    // A repeated InitGL without DeInitGL must not join twice, since DeInitGL leaves only once.
    if (!libraryContext) libraryContext = ffglex::ProgramLibrary::Join(); // once per lifetime
    const std::string fragment = BuildFragmentText(fragmentBody);
    bool ok =
        quad.Initialise() &&
        shader.Compile(ffglex::kEffectVertexShader,
                       oneFragmentFunction ? ffglex::WithOneFragmentFunction(fragment) : fragment);
    // Parameter uniform locations, looked up once per GL lifetime.
    paramLocations.assign(params.size(), -1);
    if (ok)
        for (size_t i = 0; i < params.size(); ++i)
            paramLocations[i] = shader.Location(params[i]->GetName().c_str());
    // Set before OnGLInit because DeInitGL returns early without it and would free nothing after a
    // failure. ReleaseGL therefore also runs when OnGLInit failed or was never called, and must
    // cope with resources that do not exist.
    glInitialised = true;
    if (ok) ok = OnGLInit();
    // Leave the state hosts expect even after a failed initialisation.
    glUseProgram(0);
    if (!ok)
    {
        DeInitGL();
        return ffgl::FF_FAIL;
    }
    return ffgl::FF_SUCCESS;
}

FFResult Plugin::DeInitGL()
{
    if (!glInitialised) return ffgl::FF_SUCCESS;
    ffglex::ScopedHostState hostState;
    shader.FreeGLResources();
    quad.Release();
    ReleaseGL();
    // Comes after the references are dropped, so that the last instance to leave finds its
    // programs idle and has them deleted.
    ffglex::ProgramLibrary::Leave(libraryContext);
    libraryContext = nullptr;
    glInitialised = false;
    return ffgl::FF_SUCCESS;
}

void Plugin::AdvanceClock()
{
    ++frame;
    // Subtracting in whole nanoseconds and dividing as double keeps precision until the final
    // float. As time starts at 0, a first frame 0.5 s after construction gets deltaTime 0.5.
    float now = static_cast<float>(static_cast<double>(fxplat::MonotonicNs() - createdNs) / 1e9);
    deltaTime = now - time;
    time = now;
}

void Plugin::SetStandardUniforms()
{
    shader.Set("resolution", static_cast<float>(currentViewport.width),
               static_cast<float>(currentViewport.height));
    shader.Set("time", time);
    shader.Set("deltaTime", deltaTime);
    shader.Set("frame", frame);
    shader.Set("bpm", bpm);
    shader.Set("phase", barPhase);
    // A parameter added after InitGL has no location yet; the second bound skips it until the next
    // InitGL.
    for (size_t i = 0; i < params.size() && i < paramLocations.size(); ++i)
    {
        const GLint loc = paramLocations[i];
        if (loc < 0) continue;
        const Param* p = params[i].get();
        if (p->GetType() == ffgl::FF_TYPE_BOOLEAN || p->GetType() == ffgl::FF_TYPE_EVENT)
            glUniform1i(loc, p->GetValue() > 0.5f ? 1 : 0);
        else
            glUniform1f(loc, p->GetValue());
    }
}

void Plugin::SetStandardUniformsOn(const ffglex::FFGLShader& program) const
{
    // Goes by name because paramLocations holds locations of the main program, which mean nothing
    // in another one.
    program.Set("resolution", static_cast<float>(currentViewport.width),
                static_cast<float>(currentViewport.height));
    program.Set("time", time);
    program.Set("deltaTime", deltaTime);
    program.Set("frame", frame);
    program.Set("bpm", bpm);
    program.Set("phase", barPhase);
    for (const auto& p : params)
    {
        if (p->GetType() == ffgl::FF_TYPE_BOOLEAN || p->GetType() == ffgl::FF_TYPE_EVENT)
            program.Set(p->GetName().c_str(), p->GetValue() > 0.5f ? 1 : 0);
        else
            program.Set(p->GetName().c_str(), p->GetValue());
    }
}

FFResult Plugin::ProcessOpenGL(ProcessOpenGLStruct* process)
{
    if (!glInitialised || !shader.IsReady()) return ffgl::FF_FAIL;
    ffglex::ScopedHostState hostState;
    // Must precede SetStandardUniforms, which sends the new time and frame.
    AdvanceClock();
    glUseProgram(shader.GetGLID());
    SetStandardUniforms();
    bool ok = RenderFrame(process);
    return ok ? ffgl::FF_SUCCESS : ffgl::FF_FAIL;
}
} // namespace ffglqs
