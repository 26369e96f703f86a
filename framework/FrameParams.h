#pragma once
// The framework's parameters as one frame reads them: read once at the start
// of the frame from one table (FrameParams.cpp) that holds each read's name
// and the value used when the effect has not registered that parameter.
// Option parameters keep their index.
namespace ffglqs
{
class Plugin;
}

namespace fx
{
struct FrameParams
{
    float maskSource = 0.0f;  // Mask_Source (option index)
    float scope = 0.0f;       // Scope (option index); absent counts as "Person"
    float lumaKey = 0.0f;     // Luma_Key
    float edgeSmooth = 0.0f;  // Edge_Smooth, field stabiliser
    float motionSens = 0.0f;  // Motion_Sens, motion pass
    float motionDecay = 0.0f; // Motion_Decay, motion pass
    float inertia = 0.0f;     // Inertia, physics and inertia passes
    float renderScale = 0.0f; // Render_Scale (option index)
};

FrameParams ReadFrameParams(const ffglqs::Plugin& plugin);
} // namespace fx
