#pragma once
// ffglqs: quick-start base for shader effects. A subclass registers its
// parameters and fragment text in its constructor (no GL work there); the
// base compiles the program at GL initialisation, advances the clock, binds
// the program and sets the standard and parameter uniforms every frame, then
// calls RenderFrame.
//
// Fragment text of every program = SDK header (version, fragColor, the
// standard uniforms, i_uv, inputTexture) + "uniform float <name>;" per
// parameter ("uniform bool" for boolean and event) + the body.
#include "ffgl/FFGLPlugin.h"
#include "ffgl/ffglex.h"

#include <memory>
#include <string>
#include <vector>

namespace ffglqs
{
// One parameter read of a layer's per-frame table: the parameter's name, the
// value used when the effect has not registered it, and where it goes.
// Option parameters give their index.
template <typename Struct> struct ParamRead
{
    const char* name;
    float fallback;
    float Struct::*field;
};

class Plugin : public ffgl::CFFGLPlugin
{
  public:
    Plugin();
    ~Plugin() override = default;

    FFResult InitGL(const FFGLViewportStruct* viewport) override;
    FFResult DeInitGL() override;
    FFResult ProcessOpenGL(ProcessOpenGLStruct* process) override;

    // Parameters, in registration order.
    void AddParam(std::shared_ptr<Param> p) { params.push_back(std::move(p)); }
    const std::vector<std::shared_ptr<Param>>& GetParams() const { return params; }
    // Exact-name lookup; null when absent.
    Param* FindParam(const char* name) const;
    // Value of the named parameter, or `fallback` when absent.
    float ParamValue(const char* name, float fallback) const;
    bool HasParam(const char* name) const { return FindParam(name) != nullptr; }
    // Every read of `table` into `out`.
    template <typename Struct, size_t N>
    void ReadParams(const ParamRead<Struct> (&table)[N], Struct& out) const
    {
        for (const ParamRead<Struct>& r : table)
            out.*(r.field) = ParamValue(r.name, r.fallback);
    }

    void SetFragmentShader(std::string body) { fragmentBody = std::move(body); }
    // Compile the effect program through ffglex::WithOneFragmentFunction: for
    // an effect that draws it only now and then (other programs draw the
    // usual frame).
    void SetOneFragmentFunction(bool on) { oneFragmentFunction = on; }
    const std::string& GetFragmentShader() const { return fragmentBody; }
    // SDK header + parameter uniforms + body.
    std::string BuildFragmentText(const std::string& body) const;

    float GetTime() const { return time; }
    float GetDeltaTime() const { return deltaTime; }
    int GetFrame() const { return frame; }
    const FFGLViewportStruct& GetViewport() const { return currentViewport; }

  protected:
    // Hooks for the effect framework.
    virtual bool OnGLInit() { return true; }
    virtual bool RenderFrame(ProcessOpenGLStruct* process) = 0;
    virtual void ReleaseGL() {}
    // Advances frame, time and deltaTime at the start of every frame.
    virtual void AdvanceClock();

    // The host's standard uniforms and every parameter, set on another
    // program of the effect (in use) by name.
    void SetStandardUniformsOn(const ffglex::FFGLShader& program) const;

    ffglex::FFGLShader shader;
    ffglex::FFGLScreenQuad quad;
    float time = 0.0f;
    float deltaTime = 0.0f;
    int frame = 0;
    int64_t createdNs = 0;

  private:
    void SetStandardUniforms();
    std::string fragmentBody;
    bool oneFragmentFunction = false;
    std::vector<GLint> paramLocations;
    // The context this instance joined the program library in (InitGL).
    void* libraryContext = nullptr;
};

class Effect : public Plugin
{
  public:
    Effect() = default;
};

// Makes sure the GL entry points are loaded for the current context.
bool LoadGL();
} // namespace ffglqs
