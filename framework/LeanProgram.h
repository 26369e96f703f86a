#pragma once
// The lean main program: the effect's main text compiled a second time with
// the looks that a parameter at 0 switches off (the studio 3D look of
// `Studio_3D`, the volume look of `Volume_3D`) left out. It is drawn instead
// of the full program while those parameters are all at 0, so a renderer that
// evaluates both sides of every branch (software rasterisers do) does not pay
// for looks nobody sees. Both programs compile at GL initialisation; no frame
// compiles one. The other main texts a frame draws instead of the full
// program (the base programs without the region marks, each look's base
// without the other look) are programs of this class too.
#include "ffgl/ffglqs.h"

#include <string>
#include <vector>

namespace fx
{
class LeanProgram
{
  public:
    // The main text with the looks left out; empty (the default): none.
    void SetText(std::string mainText) { text = std::move(mainText); }
    bool Wanted() const { return !text.empty(); }

    // Compiles behind the plug-in's header and parameter uniforms and looks
    // the parameter uniforms up. On failure the full program stays in use.
    bool Compile(const ffglqs::Plugin& plugin);
    bool Ready() const { return program.IsReady(); }

    // True when every look the lean program leaves out is off.
    static bool LooksOff(const ffglqs::Plugin& plugin);
    // True when the studio look (`Studio_3D`) is off.
    static bool StudioOff(const ffglqs::Plugin& plugin);
    // True when the volume look (`Volume_3D`) is off.
    static bool VolumeOff(const ffglqs::Plugin& plugin);

    // Binds the program and sets what ffglqs sets on the full one: the
    // standard uniforms and every parameter.
    void Use(const ffglqs::Plugin& plugin, float bpm, float barPhase) const;
    const ffglex::FFGLShader& Program() const { return program; }

    void Release();

  private:
    std::string text;
    ffglex::FFGLShader program;
    std::vector<GLint> paramLocations;
};
} // namespace fx
