#pragma once
// `fxhost gallery`: a labelled strip per parameter of a module's own table,
// showing what the parameter does (GallerySetups.h says which values and in
// which set-up). Every picture is its own instance run from the first frame
// with its values set, for the set-up's show time at kGalleryFps, so motion,
// smoothing and debris have time to show; the instances of one show time run
// side by side on the same input frames, a few at a time.
#include "core/GallerySetups.h"
#include "core/Module.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace fxhost
{
// The module's time steps follow host time down to 15 frames a second.
constexpr double kGalleryFps = 15;

struct GalleryOptions
{
    std::string module; // empty: the built HeatSweep module
    std::string input;  // empty: the built-in scene
    std::string outDir = "out/gallery";
    std::string logo;              // empty: the gallery draws one
    int width = 320, height = 180; // one picture
    std::vector<std::string> only; // empty: every parameter
    double showTime = 1;           // fraction of each set-up's show time (tests take half)
    bool progress = true;          // shown only when stderr is a terminal
};

struct GalleryCell : GalleryShot
{
    std::vector<uint8_t> rgba; // the plug-in's output, premultiplied, rows bottom-up
};

struct GalleryStrip
{
    ParamInfo param;
    GallerySetup setup;
    std::vector<GalleryCell> cells;
};

// Renders the pictures of every parameter of `module` (those named in
// `options.only` when given; an unknown name is an error) on the current GL
// context. `logoPath` is the logo the logo rows show.
// `progress` (may be null) gets a running count of the pictures made.
bool RenderGallery(const Module& module, const GalleryOptions& options, const std::string& logoPath,
                   std::vector<GalleryStrip>& strips, std::string& error,
                   std::ostream* progress = nullptr);

// Draws the gallery's own logo picture (a PNG) at `path`.
bool WriteGalleryLogo(const std::string& path);

// Writes every strip as `<outDir>/<NN>-<Name>.png` and a list of them,
// `<outDir>/gallery.tsv` (index, name, file, kind, set-up, captions,
// meaning; tab-separated, one line per strip).
bool WriteGallery(const std::vector<GalleryStrip>& strips, const GalleryOptions& options,
                  std::ostream& out, std::string& error);

int GalleryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
} // namespace fxhost
