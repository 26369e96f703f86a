/*
 * Builds a shortened main text as its own GL program and feeds it the frame's values. Compile
 * caches one uniform location per parameter in GetParams order, and Use pairs the two lists by
 * index, so that order must hold until the next Compile.
 */
#include "framework/LeanProgram.h"

namespace fx
{
bool LeanProgram::Compile(const ffglqs::Plugin& plugin)
{
    // Runs before the Wanted test, so clearing the text and compiling again also drops the earlier
    // program.
    Release();
    if (!Wanted()) return false;
    if (!program.Compile(ffglex::kEffectVertexShader, plugin.BuildFragmentText(text)))
    {
        Release();
        return false;
    }
    const auto& params = plugin.GetParams();
    // -1 is GL's answer for a uniform the linked program doesn't use; Use skips those entries.
    paramLocations.assign(params.size(), -1);
    for (size_t i = 0; i < params.size(); ++i)
        paramLocations[i] = program.Location(params[i]->GetName().c_str());
    return true;
}

bool LeanProgram::LooksOff(const ffglqs::Plugin& plugin)
{
    // The same test as the shader's: a look shows above 0.001.
    return StudioOff(plugin) && VolumeOff(plugin);
}

bool LeanProgram::VolumeOff(const ffglqs::Plugin& plugin)
{
    return plugin.ParamValue("Volume_3D", 0.0f) <= 0.001f;
}

bool LeanProgram::StudioOff(const ffglqs::Plugin& plugin)
{
    return plugin.ParamValue("Studio_3D", 0.0f) <= 0.001f;
}

void LeanProgram::Use(const ffglqs::Plugin& plugin, float bpm, float barPhase) const
{
    glUseProgram(program.GetGLID());
    const FFGLViewportStruct& vp = plugin.GetViewport();
    program.Set("resolution", static_cast<float>(vp.width), static_cast<float>(vp.height));
    program.Set("time", plugin.GetTime());
    program.Set("deltaTime", plugin.GetDeltaTime());
    program.Set("frame", plugin.GetFrame());
    program.Set("bpm", bpm);
    program.Set("phase", barPhase);
    const auto& params = plugin.GetParams();
    // The second bound covers parameters registered after Compile, which have no cached location.
    for (size_t i = 0; i < params.size() && i < paramLocations.size(); ++i)
    {
        const GLint loc = paramLocations[i];
        if (loc < 0) continue;
        const ffglqs::Param* p = params[i].get();
        // Switches are sent as 0 or 1: 0.5 still gives 0, 0.51 gives 1.
        if (p->GetType() == ffgl::FF_TYPE_BOOLEAN || p->GetType() == ffgl::FF_TYPE_EVENT)
            glUniform1i(loc, p->GetValue() > 0.5f ? 1 : 0);
        else
            glUniform1f(loc, p->GetValue());
    }
}

void LeanProgram::Release()
{
    // The text stays, so Compile can build the program again.
    program.FreeGLResources();
    paramLocations.clear();
}
} // namespace fx
