/*
 * Decides which pictures the gallery makes for a parameter and in which surroundings.
 * FindGallerySetup looks up the parameter's row in a fixed table, and PlanShots turns that row and
 * the parameter's own description into a list of captioned shots. Each shot carries its settings
 * as "Name=Value" strings; a default shot leaves the parameter itself out, so the module's own
 * default applies. The final lists are sorted, which lets the renderer recognise equal pictures by
 * comparing text.
 */
#include "core/GallerySetups.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fxhost
{
namespace
{
// These lists must stay above kTable. Objects in one source file are initialised in the order they
// are defined, and the table's rows read the lists while it is being built.
const std::vector<std::string> kPlain = {};
const std::vector<std::string> kKeyed = {"Scope=Person", "Mask_Source=Luma Key"};
// Opaque black outside people, so grey motion trails show.
const std::vector<std::string> kKeyedOnBlack = {"Scope=Person", "Mask_Source=Luma Key",
                                                "Background=1"};
// For rows that should leave Mask_Source at its default or test it themselves.
const std::vector<std::string> kPerson = {"Scope=Person"};
const std::vector<std::string> kLumaMask = {"Mask_Source=Luma Key"};
// Collide, Ground and Material only show something while pieces are breaking off, so their rows
// turn debris on. The Debris and Material rows can use the same list, because PlanShots drops the
// setting of the parameter under test.
const std::vector<std::string> kDebris = {"Material=Solid", "Debris=1", "Scope=Person",
                                          "Mask_Source=Luma Key"};
const std::vector<std::string> kLogoCorner = {"Logo_Place=Top Right"};
// Shared by the rows for the logo's size, offsets and opacity, which also ask PlanShots to supply
// the logo picture.
const std::vector<std::string> kLogoCentre = {"Logo_Place=Center"};
const std::vector<std::string> kBigText = {"Text_Size=2"}; // captions readable in a small picture

// One row per parameter of HeatSweep: its set-up and what it means.
const std::vector<GallerySetup> kTable = {
    {"Blob_Source", kKeyed, false, false, 1.5, "", 0,
     "What the tracker follows: moving regions, bright areas or the person mask."},
    {"Threshold", kKeyed, false, false, 1.5, "", 0,
     "How strong a region must be before it is tracked."},
    {"Max_Blobs", kKeyed, false, false, 1.5, "", 0, "How many people are tracked at most."},
    {"Blob_Smooth", kKeyed, false, false, 2, "", 0,
     "How smoothly the frames follow the people: 0 jumps, 1 glides behind."},
    {"Ghosts", kKeyedOnBlack, false, false, 1.5, "", 0,
     "Grey trails of moving regions outside people."},
    {"Bars", kPlain, false, false, 1, "", 0, "The temperature scales down both sides."},
    {"Labels", kPlain, false, false, 1.5, "", 0,
     "Frames, name tags, temperatures, captions, logo and rule."},
    {"Heat", kPlain, false, false, 1, "", 0,
     "Noise in the heat value: 0 follows brightness alone."},
    {"Background", kKeyed, false, false, 1, "", 0,
     "Alpha floor outside people: 0 transparent, 1 opaque black."},
    {"Text_Size", kPlain, false, false, 1.5, "", 0, "Size of the name tags and captions."},
    {"Motion_Sens", kKeyedOnBlack, false, false, 1.5, "", 0,
     "Sensitivity of the motion analysis (ghosts, motion tracking)."},
    {"Motion_Decay", kKeyedOnBlack, false, false, 1.5, "", 0, "How long motion trails last."},
    {"Volume_3D", kKeyed, false, false, 1, "", 0, "Volume shading of keyed silhouettes."},
    {"Mix", kPlain, false, false, 1, "", 0, "The effect against the input."},
    {"Top_Bar", kBigText, false, false, 1, "MAIN STAGE|CAM 2|°F|RIVER HALL", 0,
     "Four captions along the top, split at \"|\"; {TIME} and {DATE} show the clock."},
    {"Bottom_Bar", kBigText, false, false, 1, "LIVE FROM THE DOCKS • FRIDAY NIGHT", 0,
     "The caption along the bottom."},
    {"Names", kBigText, false, false, 1.5, "ALEX|SAM|RIO|JUNE|KAI|MOSS|LUX|IVY", 0,
     "Eight name tags split at \"|\", given to people by id."},
    {"Font", kBigText, false, false, 1, "", 9,
     "Font of captions and tags: pixel font, eight embedded fonts, then installed ones."},
    {"Logo", kLogoCorner, false, false, 1, "", 0,
     "The logo picture; empty: logo.png in a VeyraFX folder, if there is one."},
    {"Logo_Place", kPlain, false, true, 1, "", 0,
     "Where the logo goes: after the fourth caption, a corner or the centre."},
    {"Logo_Size", kLogoCentre, false, true, 1, "", 0, "Size of the logo."},
    {"Logo_X", kLogoCentre, false, true, 1, "", 0, "Logo offset across."},
    {"Logo_Y", kLogoCentre, false, true, 1, "", 0, "Logo offset up."},
    {"Logo_Opacity", kLogoCentre, false, true, 1, "", 0, "Opacity of the logo."},
    {"Studio_3D", kPlain, false, false, 1, "", 0, "The studio 3D look."},
    {"Debris", kDebris, false, false, 2.5, "", 0,
     "How many pieces break off where the body moves fast (up to 96 at once)."},
    {"Collide", kDebris, false, false, 2.5, "", 0, "How hard pieces collide with the body."},
    {"Ground", kDebris, false, false, 2.5, "", 0,
     "The floor: pieces bounce and settle on it, or fall out of the picture."},
    {"Material", kDebris, false, false, 2.5, "", 0,
     "How the pieces move and look; \"None\" switches debris off."},
    {"Edge_Smooth", kPerson, true, false, 1.5, "", 0,
     "Temporal smoothing of the mask and of keyed edges; 0 switches it off."},
    {"Inertia", kKeyed, false, false, 1.5, "", 0, "How far the look rides the body's motion."},
    {"Scope", kLumaMask, false, false, 1, "", 0,
     "Where the effect applies: the whole frame, or inside the person mask."},
    {"Mask_Source", kPerson, false, false, 1, "", 0,
     "The person mask: the input's alpha, or a luma key."},
    {"Luma_Key", kKeyed, false, false, 1, "", 0, "Threshold of the luma key."},
    {"Render_Scale", kPlain, false, false, 1, "", 0,
     "Render smaller and upscale (\"Auto\" caps at 3840 x 2160)."},
};

// Returns the part before the first "=", so "Mask_Source=Luma Key" gives "Mask_Source". Without a
// "=" find returns npos and the whole text comes back.
std::string NameOf(const std::string& assignment)
{
    return assignment.substr(0, assignment.find('='));
}

// A value that reads back as the same float.
std::string ExactText(float v)
{
    char text[32];
    // Nine significant digits are enough to bring back any finite float exactly: 0.1f becomes
    // "0.100000001". The buffer has ample room for the sign and exponent.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

// Range values: minimum, default, maximum, and the middle when the default
// is an end.
std::vector<GalleryShot> RangeShots(const ParamInfo& p)
{
    // min and max may come in either order, so sort them before comparing the default with the
    // ends.
    const float lo = std::min(p.min, p.max), hi = std::max(p.min, p.max), d = p.defaultValue;
    std::vector<std::pair<float, std::string>> values = {{lo, "min"}, {d, "default"}, {hi, "max"}};
    // For a range of 0 to 1, a default of 0.3 keeps the three values 0, 0.3 and 1. A default of 1
    // would show the same picture twice, so the values become 0, 0.5 and 1, with the last labelled
    // "default = max".
    if (d <= lo || d >= hi)
    {
        values = {{lo, d <= lo ? "default = min" : "min"},
                  {(lo + hi) / 2, ""},
                  {hi, d >= hi ? "default = max" : "max"}};
    }
    std::vector<GalleryShot> shots;
    for (const auto& [v, what] : values)
    {
        GalleryShot s;
        s.caption = (what.empty() ? "" : what + " ") + ValueText(v);
        // The first seven letters cover "default", "default = min" and "default = max"; the
        // unlabelled middle value does not match.
        s.isDefault = what.compare(0, 7, "default") == 0;
        // The setting uses ExactText, since the caption's three digits could round to a different
        // value.
        if (!s.isDefault) s.sets = {p.name + "=" + ExactText(v)};
        shots.push_back(s);
    }
    return shots;
}

// Makes one shot per option, in the module's order. The default value is the index of an element,
// rounded because it is stored as a float.
std::vector<GalleryShot> OptionShots(const ParamInfo& p, int maxOptions)
{
    std::vector<GalleryShot> shots;
    const int current = static_cast<int>(std::lround(p.defaultValue));
    for (size_t e = 0; e < p.elements.size(); ++e)
    {
        // A limit of 0 means no limit. Font has 9, so only elements 0 to 8 are shown.
        if (maxOptions > 0 && static_cast<int>(e) >= maxOptions) break;
        GalleryShot s;
        s.isDefault = static_cast<int>(e) == current;
        s.caption = p.elements[e] + (s.isDefault ? " (default)" : "");
        // Options are set by their name, not by their index.
        if (!s.isDefault) s.sets = {p.name + "=" + p.elements[e]};
        shots.push_back(s);
    }
    return shots;
}

// Off comes first whatever the default is. With a default of 1 the shots are "off", which sets the
// parameter to 0, and "on (default)", which sets nothing.
std::vector<GalleryShot> SwitchShots(const ParamInfo& p)
{
    const bool on = p.defaultValue >= 0.5f;
    return {{on ? "off" : "off (default)", !on,
             on ? std::vector<std::string>{p.name + "=0"} : std::vector<std::string>{}},
            {on ? "on (default)" : "on", on,
             on ? std::vector<std::string>{} : std::vector<std::string>{p.name + "=1"}}};
}

// Makes two shots, the default and one contrasting value. A file parameter contrasts with the logo
// at logoPath, other text with the set-up's alternative or, if that is empty, "SAMPLE TEXT".
std::vector<GalleryShot> TextShots(const ParamInfo& p, const GallerySetup& setup,
                                   const std::string& logoPath)
{
    if (p.type == 14) // a file: none (or the default file) and the gallery's logo
        return {{p.defaultText.empty() ? "no file (default)" : "default file", true, {}},
                {"a logo", false, {p.name + "=" + logoPath}}};
    const std::string other = setup.alternative.empty() ? "SAMPLE TEXT" : setup.alternative;
    return {{"default text", true, {}}, {"\"" + other + "\"", false, {p.name + "=" + other}}};
}
} // namespace

// For captions only: three significant digits, so 0.33333 reads "0.333" and 1234 reads "1.23e+03".
// Use ExactText for a value that is to be set.
std::string ValueText(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", static_cast<double>(v));
    return text;
}

// A parameter without a row, such as one from another module, gets a default set-up that carries
// just its name, so it can still have a strip. Names must match exactly.
GallerySetup FindGallerySetup(const std::string& parameter)
{
    for (const GallerySetup& s : kTable)
        if (s.parameter == parameter) return s;
    GallerySetup plain;
    plain.parameter = parameter;
    return plain;
}

// The order of the tests matters: text comes first, then anything with a list of elements, and
// only then is the type number looked at. Whatever is left counts as a range.
std::vector<GalleryShot> PlanShots(const ParamInfo& p, const GallerySetup& setup,
                                   const std::string& logoPath)
{
    std::vector<GalleryShot> shots;
    if (p.IsText())
        shots = TextShots(p, setup, logoPath);
    else if (!p.elements.empty())
        shots = OptionShots(p, setup.maxOptions);
    else if (p.type == 0) // boolean
        shots = SwitchShots(p);
    else
        shots = RangeShots(p);
    // A copy, because the set-up is const and the logo may have to be added for this call.
    std::vector<std::string> base = setup.sets;
    if (setup.logo) base.push_back("Logo=" + logoPath);
    for (GalleryShot& s : shots)
    {
        // Leaves out a base setting for the parameter under test, which would clash with the
        // shot's own value or override the default. In the Material row, "Material=Solid" is
        // dropped from each shot while "Debris=1" and the two mask settings stay.
        for (const std::string& b : base)
            if (NameOf(b) != p.name) s.sets.push_back(b);
        // Gives equal sets of values the same order, as ShotKey in the renderer needs. The default
        // shots of Threshold and Max_Blobs both end up as "Mask_Source=Luma Key", "Scope=Person"
        // and are rendered once. The order of settings within a table row therefore has no effect.
        std::sort(s.sets.begin(), s.sets.end());
    }
    return shots;
}
} // namespace fxhost
