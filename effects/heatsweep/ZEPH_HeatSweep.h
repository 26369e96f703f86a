#pragma once
// The HeatSweep effect: a heat-camera look with a HUD of temperature scales,
// captions, and a frame, name tag and body temperature on every tracked
// person. Everything it does per frame lives in its bases; this class
// declares parameters, text lines and the shader, and names the regions the
// HUD can show in (HudRegions.h), so that the rest of the picture is drawn
// without it.
#include "effects/heatsweep/HudRegions.h"
#include "framework/Brand/Branded.h"
#include "framework/blob/BlobFX.h"

class ZEPH_HeatSweep : public fx::Branded<fx::BlobFX>
{
  public:
    ZEPH_HeatSweep();
    ~ZEPH_HeatSweep() override;

  protected:
    void MainRegions(const ffglex::FFGLShader& program, fx::MainRegionList& out) override;

  private:
    heatsweep::HudInputs hud;
};
