#include "framework/FrameParams.h"

#include "ffgl/ffglqs.h"

namespace fx
{
namespace
{
using Read = ffglqs::ParamRead<FrameParams>;

// A parameter read by more than one pass gets one row per pass when the
// passes fall back to different values.
const Read kFrameParamTable[] = {
    {"Mask_Source", 0.0f, &FrameParams::maskSource},
    {"Scope", 1.0f, &FrameParams::scope},
    {"Luma_Key", 0.12f, &FrameParams::lumaKey},
    {"Edge_Smooth", 0.8f, &FrameParams::edgeSmooth},
    {"Motion_Sens", 0.5f, &FrameParams::motionSens},
    {"Motion_Decay", 0.9f, &FrameParams::motionDecay},
    {"Inertia", 1.0f, &FrameParams::inertia},
    {"Render_Scale", 0.0f, &FrameParams::renderScale},
};
} // namespace

FrameParams ReadFrameParams(const ffglqs::Plugin& plugin)
{
    FrameParams p;
    plugin.ReadParams(kFrameParamTable, p);
    return p;
}
} // namespace fx
