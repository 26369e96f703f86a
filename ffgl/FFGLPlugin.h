#pragma once
// Host-facing plug-in classes of our SDK layer.
//   CFFGLPluginManager  the parameter table as the host sees it
//   CFFGLPlugin         one instance: GL lifetime, frames, time, beat, values
// ffglqs::Plugin (ffglqs.h) implements both for shader-based effects.
#include "ffgl/FFGLParams.h"
#include "ffgl/FFGLTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace ffgl
{
class CFFGLPluginManager
{
  public:
    virtual ~CFFGLPluginManager() = default;

    size_t GetNumParams() const { return params.size(); }
    // Null for an index out of range.
    ffglqs::Param* GetParamInfo(FFUInt32 index) const
    {
        return index < params.size() ? params[index].get() : nullptr;
    }
    unsigned GetMinInputs() const { return minInputs; }
    unsigned GetMaxInputs() const { return maxInputs; }

  protected:
    void SetMinInputs(unsigned n) { minInputs = n; }
    void SetMaxInputs(unsigned n) { maxInputs = n; }

    std::vector<std::shared_ptr<ffglqs::Param>> params;
    unsigned minInputs = 1, maxInputs = 1;
};

class CFFGLPlugin : public CFFGLPluginManager
{
  public:
    ~CFFGLPlugin() override = default;

    virtual FFResult InitGL(const FFGLViewportStruct* viewport) = 0;
    virtual FFResult DeInitGL() = 0;
    virtual FFResult ProcessOpenGL(ProcessOpenGLStruct* process) = 0;
    virtual FFResult Resize(const FFGLViewportStruct* viewport);

    virtual FFResult SetFloatParameter(FFUInt32 index, float value);
    virtual FFResult SetTextParameter(FFUInt32 index, const char* text);
    // Current value as float bits, or the text pointer for text/file.
    virtual FFMixed GetParameter(FFUInt32 index) const;

    // Background file work (logo pictures, fonts; see FF_FX_SETTLE_LOADS and
    // BackgroundStop.h). SettleLoads: finish every load this instance has pending, so that the
    // next frame shows what a load-free frame would; called with the
    // instance's GL context current, never from a frame. False on timeout.
    virtual bool SettleLoads() { return true; }
    // Adds what this instance holds to a memory census (FF_FX_MEMORY_CENSUS):
    // here the texts of its text and file parameters; effects add their own
    // buffers. Never called from a frame.
    virtual void CountMemory(FxMemoryCensus& census) const;
    // The value as short text in a 16-byte per-instance buffer.
    const char* GetParameterDisplay(FFUInt32 index);

    void SetTime(double seconds) { hostTime = seconds; }
    void SetBeatInfo(float newBpm, float newPhase)
    {
        bpm = newBpm;
        barPhase = newPhase;
    }
    void SetHostInfo(const char* name, const char* version);
    bool IsGLInitialised() const { return glInitialised; }

  protected:
    FFGLViewportStruct currentViewport{0, 0, 0, 0};
    double hostTime = 0.0;
    float bpm = 120.0f;
    float barPhase = 0.0f;
    bool glInitialised = false;
    std::string hostName, hostVersion;

  private:
    char displayBuffer[16] = {};
};
} // namespace ffgl
