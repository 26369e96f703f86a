#pragma once
// One plug-in instance driven through the entry point: instantiate with a
// viewport, set parameters by name, set time and beat, process frames into
// the host framebuffer, deinstantiate. With state checking on, the GL state
// hosts expect back is checked after every call that draws.
#include "core/GLContext.h"
#include "core/Module.h"

#include <string>

namespace fxhost
{
class Instance
{
  public:
    explicit Instance(const Module& module) : module(module) {}
    ~Instance(); // deinstantiates when still alive (context must be current)

    bool Instantiate(int width, int height, std::string& error);
    bool Deinstantiate();
    bool Alive() const { return handle != nullptr; }
    void* Handle() const { return handle; }

    // Value in the parameter's own range (option: index). Errors name the
    // parameter and say why.
    bool Set(const std::string& name, float value, std::string& error);
    bool SetText(const std::string& name, const std::string& text, std::string& error);
    // "NAME=VALUE" as typed on a command line (numbers, option labels, text).
    bool SetFromString(const std::string& assignment, std::string& error);
    float Get(const std::string& name) const;
    std::string GetText(const std::string& name) const;
    std::string DisplayName(unsigned index) const;

    void SetTime(double seconds);
    void SetBeat(float bpm, float barPhase);
    bool Resize(int width, int height);

    // Binds `fb` with its full viewport as a host does (or with `viewport`,
    // x y w h inside it, when given), then process OpenGL with `input` (null
    // input -> a frame without input).
    FFResult Process(const HostFramebuffer& fb, const InputTexture* input,
                     const int viewport[4] = nullptr);

    // When on, every Process/Instantiate/Deinstantiate checks the state; the
    // first difference is kept here.
    bool checkState = false;
    std::string stateError;

  private:
    void Check(const char* call, GLuint fbo, const int vp[4]);
    const Module& module;
    void* handle = nullptr;
};
} // namespace fxhost
