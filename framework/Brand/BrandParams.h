#pragma once
// The brand layer's parameters as one frame reads them, each read once, by
// exact name, from one table that holds the value a missing parameter gives.
// Options are kept as indices (rounded, halves away from zero, not clamped:
// the font catalogue clamps its own).
#include "ffgl/ffglqs.h"
#include "framework/Brand/BrandLines.h"

#include <string>

namespace fxbrand
{
struct BrandParams
{
    int font = 0;                      // `Font` option index
    int logoPlace = 0;                 // `Logo_Place` option index, 0 = "Off"
    float logoSize = 1.0f;             // `Logo_Size`
    float logoX = 0.0f;                // `Logo_X`
    float logoY = 0.0f;                // `Logo_Y`
    float logoOpacity = 1.0f;          // `Logo_Opacity`
    const std::string* logo = nullptr; // `Logo` text; null when missing or not text
};

struct BrandParamRead
{
    const char* name;
    float fallback; // when the parameter is missing
    void (*store)(BrandParams& params, float value);
};

inline const BrandParamRead kBrandParamReads[] = {
    {"Font", 0.0f, [](BrandParams& p, float v) { p.font = RoundIndex(v); }},
    {"Logo_Place", 0.0f, [](BrandParams& p, float v) { p.logoPlace = RoundIndex(v); }},
    {"Logo_Size", 1.0f, [](BrandParams& p, float v) { p.logoSize = v; }},
    {"Logo_X", 0.0f, [](BrandParams& p, float v) { p.logoX = v; }},
    {"Logo_Y", 0.0f, [](BrandParams& p, float v) { p.logoY = v; }},
    {"Logo_Opacity", 1.0f, [](BrandParams& p, float v) { p.logoOpacity = v; }},
};

inline BrandParams ReadBrandParams(const ffglqs::Plugin& plugin)
{
    BrandParams params;
    for (const BrandParamRead& read : kBrandParamReads)
        read.store(params, plugin.ParamValue(read.name, read.fallback));
    const ffglqs::Param* logo = plugin.FindParam("Logo");
    if (logo && logo->IsText())
        params.logo = &static_cast<const ffglqs::ParamText*>(logo)->GetText();
    return params;
}
} // namespace fxbrand
