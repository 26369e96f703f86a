/*
 * The constructor declares the parameters, text rows and shader once; MainRegions then turns the
 * uniforms already set on the program into the regions the HUD can cover. The two are tied by name
 * and row order, since the placement looks uniforms up by name.
 */
#include "effects/heatsweep/ZEPH_HeatSweep.h"

#include "framework/Resources.h"

using namespace ffglqs;
using fx::TextLineEntry;

ZEPH_HeatSweep::ZEPH_HeatSweep()
{
    SetMotionFieldPass(true);
    // The heat noise and the ghosts' motion trail, made at the analysis
    // field's size once per frame (fxPre in heatsweep.glsl).
    EnablePreAtFieldSize();

    AddParam(ParamOption::Create("Blob_Source", {"Motion", "Bright", "Person"}, 2));
    AddParam(ParamRange::Create("Threshold", 0.5f, 0.02f, 0.98f));
    // The upper limit equals kMaxPeople, which sizes the per-person arrays; PlaceHudRegions clamps
    // larger counts.
    AddParam(ParamRange::Create("Max_Blobs", 8.0f, 1.0f, 16.0f));
    AddParam(ParamRange::Create("Blob_Smooth", 0.6f, 0.0f, 1.0f));
    AddParam(ParamRange::Create("Ghosts", 0.4f, 0.0f, 1.0f));
    AddParam(ParamRange::Create("Bars", 0.7f, 0.0f, 1.0f));
    AddParam(ParamRange::Create("Labels", 1.0f, 0.0f, 1.0f));
    AddParam(ParamRange::Create("Heat", 0.5f, 0.0f, 1.0f));
    AddParam(ParamRange::Create("Background", 0.0f, 0.0f, 1.0f));
    AddParam(ParamRange::Create("Text_Size", 1.0f, 0.3f, 3.0f));
    AddParam(ParamRange::Create("Motion_Sens", 0.6f, 0.0f, 1.0f));
    AddParam(ParamRange::Create("Motion_Decay", 0.9f, 0.0f, 0.99f));
    AddParam(ParamRange::Create("Volume_3D", 0.0f, 0.0f, 1.0f));
    AddParam(ParamRange::Create("Mix", 1.0f, 0.0f, 1.0f));

    // Row order matters: 4 + 1 captions fill rows 0 to 4, names rows 5 to 12. PlacePerson takes
    // row 5 + (id & 7), so id 10 gets row 7, DJ MARLOW. The degree literal is split because
    // "\xB0C" would read C as a hex digit.
    RegisterTextLines(
        {
            TextLineEntry{"Top_Bar",
                          "HEAT SWEEP|CAM I|\xC2\xB0"
                          "C|AIRPORT TERMINAL",
                          4},
            TextLineEntry{"Bottom_Bar",
                          "THE FOUNDRY ON ELM STREET RIVERTON \xE2\x80\xA2 SATURDAY JUNE 14TH 2025",
                          1},
            TextLineEntry{"Names", "NOVA|KITE RUNNER|DJ MARLOW|BLUEPRINTS|YoY|SEAGLASS|FERN|ARO",
                          8},
        },
        true, 1, 2);

    SetRegionMarks(true);
    SetupEffect(std::string(fxres::Text("heatsweep.glsl")), 1, 5, 2);
}

ZEPH_HeatSweep::~ZEPH_HeatSweep() = default;

void ZEPH_HeatSweep::MainRegions(const ffglex::FFGLShader& program, fx::MainRegionList& out)
{
    // Reset first: a uniform without a location leaves its field untouched, so old values would
    // otherwise survive.
    hud = heatsweep::HudInputs();
    heatsweep::ReadHudInputs(program, hud);
    heatsweep::PlaceHudRegions(hud, out);
}
