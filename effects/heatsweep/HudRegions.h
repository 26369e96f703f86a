#pragma once
// Where the HeatSweep HUD can show: the regions of the main pass that are
// drawn with the HUD (framework/MainRegions.h). The placement repeats the
// geometry of heatsweep.glsl (scaleMarks, person, personMarks, captionMarks)
// and widens every piece by a few pixels, so that a pixel outside every
// region gets no mark; each region carries the bits of the tracked people
// whose marks may reach it.
#include "ffgl/ffglex.h"
#include "framework/MainRegions.h"

namespace heatsweep
{
constexpr int kMaxPeople = 16;
constexpr int kMaxRows = 16;

// What the placement reads, as the program was given it.
struct HudInputs
{
    float resolution[2] = {0, 0};
    int blobCount = 0;
    float blobBox[kMaxPeople][4] = {};  // x0, y0, x1, y1 in uv
    float blobInfo[kMaxPeople][4] = {}; // alpha, id, area, age
    int brandLines = 0;
    float brandWidth[kMaxRows] = {}; // brandRow[k].w: width in line heights
    float logoInfo[4] = {};          // brandLogoInfo
    float logoPos[4] = {};           // brandLogoPos
    float labels = 0, bars = 0, textSize = 1;
};

// Reads the inputs back from the uniforms set on `program` (no GPU work).
void ReadHudInputs(const ffglex::FFGLShader& program, HudInputs& in);

// Appends the HUD regions for a target of out.Width() x out.Height().
void PlaceHudRegions(const HudInputs& in, fx::MainRegionList& out);
} // namespace heatsweep
