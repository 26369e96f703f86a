#pragma once
// What `fxhost gallery` shows of each parameter: the values pictured (the
// range's minimum, default and maximum; every option; two texts; no file and
// a file) and the set-up each is pictured in, where the parameter acts: the
// debris parameters with a material and the "Person" scope, the luma key with
// the luma-key mask, the logo placement with a logo, the edge smoothing on the
// built-in scene matted. Parameters the table does not name (another
// module's) are pictured in the plain set-up.
#include "core/Module.h"

#include <string>
#include <vector>

namespace fxhost
{
struct GallerySetup
{
    std::string parameter;
    std::vector<std::string> sets; // "NAME=VALUE", applied before the value pictured
    bool matte = false;            // the built-in scene matted, not opaque
    bool logo = false;             // the gallery's logo in `Logo`
    double seconds = 1.5;          // show time before the picture is taken
    std::string alternative;       // text parameters: the second text
    int maxOptions = 0;            // option parameters: the first N only (0: all)
    std::string meaning;           // one line: what the parameter does
};

// The set-up of `parameter` (the plain one for a name the table lacks).
GallerySetup FindGallerySetup(const std::string& parameter);

// One picture of a strip: its caption and the assignments that make it, on
// top of the module's defaults (the set-up's, with the parameter's own value
// replacing any the set-up gives it; none for the default picture).
struct GalleryShot
{
    std::string caption;
    bool isDefault = false;
    std::vector<std::string> sets; // sorted
};

// The pictures of one parameter in its set-up. `logoPath` is the picture
// used for the logo rows and the second picture of a file parameter.
std::vector<GalleryShot> PlanShots(const ParamInfo& p, const GallerySetup& setup,
                                   const std::string& logoPath);

// "0.02", "0.5", "16": a parameter value as people write it.
std::string ValueText(float v);
} // namespace fxhost
