#pragma once
// Texture units of the effect's main program, named once. The program text
// receives the same numbers as FX_UNIT_* defines (kMainUnits), so GLSL and C++
// never disagree. Internal passes bind their inputs to units 0, 1, 2 in order.
namespace fx
{
enum MainUnit : int
{
    kUnitInput = 0,
    kUnitMaskField = 1,
    kUnitMotionField = 3,
    kUnitPre = 4,
    kUnitPhysField = 5,
    kUnitRevealField = 6,
    kUnitDisplace = 7, // the look's displacement per pixel (framework/displace)
    kUnitState = 8,
    kUnitEcho0 = 9, // to 12: echoTex0 .. echoTex3
    kUnitBrandLogo = 13,
    kUnitBrandTex = 14,
    kUnitInertiaField = 15,
};

struct UnitName
{
    MainUnit unit;
    const char* define;  // in the program text
    const char* sampler; // the sampler uniform bound to it
};

constexpr UnitName kMainUnits[] = {
    {kUnitInput, "FX_UNIT_INPUT", "inputTexture"},
    {kUnitMaskField, "FX_UNIT_MASK_FIELD", "maskField"},
    {kUnitMotionField, "FX_UNIT_MOTION_FIELD", "motionField"},
    {kUnitPre, "FX_UNIT_PRE", "preTex"},
    {kUnitPhysField, "FX_UNIT_PHYS_FIELD", "physField"},
    {kUnitRevealField, "FX_UNIT_REVEAL_FIELD", "revealField"},
    {kUnitDisplace, "FX_UNIT_DISPLACE", "fxDisplace"},
    {kUnitState, "FX_UNIT_STATE", "stateTex"},
    {kUnitEcho0, "FX_UNIT_ECHO0", "echoTex0"},
    {kUnitBrandLogo, "FX_UNIT_BRAND_LOGO", "brandLogo"},
    {kUnitBrandTex, "FX_UNIT_BRAND_TEX", "brandTex"},
    {kUnitInertiaField, "FX_UNIT_INERTIA_FIELD", "inertiaField"},
};
} // namespace fx
