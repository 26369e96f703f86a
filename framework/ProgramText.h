#pragma once
// Assembly of an effect's program texts. The effect's GLSL source is wrapped
// with the framework's fixed blocks (switch defines, globals, safe maths, the
// common library, a generated main()) into the text the SDK compiles behind
// its own header and parameter uniforms.
//
// Main text:  switch defines | globals | safe maths |
//             Sanitise( common library + rewritten effect + main wrapper )
// Pre/state:  #define FX_PRE / FX_STATE | globals | safe maths |
//             Sanitise( common library + effect with main() renamed + main() )
//
// Pure string work; no GL.
#include <string>

namespace fx
{
// Redirects every call of smoothstep, normalize, sqrt, pow, atan, log2 and log
// to its fx version. A call is the name not preceded by a letter, digit, "."
// or "_", followed by optional spaces or tabs and "(". Comments are not
// skipped (a rewrite there changes nothing).
std::string SanitiseMath(const std::string& text);

// True when the effect source mentions neither "bodyVel" nor "inertia"
// anywhere, comments included: such an effect gets the framework's generic
// displacement.
bool WantsGenericInertia(const std::string& effectSource);

// The first "void main()" becomes "void fxMainVeyra()"; every "i_uv" becomes
// "fxUV" (plain substring search, so also inside longer names and comments).
std::string RewriteEffectSource(const std::string& effectSource);

struct MainSwitches
{
    bool genericInertia;  // FX_GENERIC_INERTIA
    bool make3D;          // FX_MAKE_3D
    bool motionReveal;    // FX_MOTION_REVEAL
    bool brand;           // FX_BRAND
    bool volume3D = true; // FX_VOLUME_3D: effects may leave their volume look out at 0
    // FX_REGION_MARKS: 0 leaves out the marks an effect draws only inside the
    // regions it names per frame (FXBase::MainRegions); fxRegionBits is the
    // bit set the effect gave the region being drawn.
    bool regionMarks = true;
};

// The main program text (everything after the SDK header and the parameter
// uniforms).
std::string BuildMainText(const std::string& effectSource, const MainSwitches& sw);

// Pre-pass program: calls the effect's fxPre( uv ) and clamps to +-65000.
std::string BuildPreText(const std::string& effectSource);

// State program: calls the effect's fxState( uv ) and clamps to 0..65000.
std::string BuildStateText(const std::string& effectSource);
} // namespace fx
