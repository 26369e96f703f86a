// `fxhost gallery`: the command line around Gallery.h.
#include "core/Args.h"
#include "core/GLContext.h"
#include "core/Gallery.h"
#include "core/Render.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <iostream>
#include <ostream>

namespace fxhost
{
namespace
{
const char kGalleryUsage[] =
    "usage: fxhost gallery [MODULE] [--size WxH] [--out DIR] [--input FILE] [--logo FILE]\n"
    "                      [--only NAME,NAME,...] [--no-progress]\n";

int Fail(std::ostream& err, const std::string& message)
{
    err << "fxhost: error: " << message << "\n";
    return 1;
}

// Cuts at commas and drops empty pieces, so "A,,B" gives A and B, and an empty list gives no
// names.
std::vector<std::string> SplitNames(const std::string& list)
{
    std::vector<std::string> names;
    size_t from = 0;
    while (from <= list.size())
    {
        // After the last comma find returns npos, which min turns into the end of the list; `from`
        // then becomes size + 1 and the loop ends.
        const size_t comma = std::min(list.find(',', from), list.size());
        if (comma > from) names.push_back(list.substr(from, comma - from));
        from = comma + 1;
    }
    return names;
}

// Fills `o` from the command line; "" or the complaint.
std::string ParseGallery(const std::vector<std::string>& args, GalleryOptions& o)
{
    // Starts at 1 to step past the command word in args[0].
    Args a(args, 1);
    std::string v, error;
    while (!a.Done() && error.empty())
    {
        // Option has already stored the value when it matches, so the body stays empty.
        if (a.Option("--module", o.module, error) || a.Option("--out", o.outDir, error) ||
            a.Option("--input", o.input, error) || a.Option("--logo", o.logo, error))
        {
        }
        else if (a.Option("--size", v, error))
        {
            // A complaint already made by Option must not be replaced by the one about the size.
            if (error.empty() && !ParseSize(v, o.width, o.height))
                error = "bad --size \"" + v + "\" (expected WxH, e.g. 320x180)";
        }
        else if (a.Option("--only", v, error))
            o.only = SplitNames(v);
        else if (a.Flag("--no-progress"))
            o.progress = false;
        else if (a.Peek().compare(0, 1, "-") != 0 && o.module.empty())
            o.module = a.Take();
        else
            error = "unexpected argument \"" + a.Peek() + "\" for gallery";
    }
    return error;
}

int Run(const GalleryOptions& o, std::ostream& out, std::ostream& err)
{
    // The final 0 keeps a value that is already in the environment. This comes before the module
    // is loaded, so the variable is there whenever the module looks.
    setenv("FX_DEMO_CLOCK", "1", 0); // frames follow host time: the same on every run
    Module module;
    GLContext gl;
    std::string error;
    if (!module.Load(o.module.empty() ? FXHOST_DEFAULT_MODULE : o.module, error))
        return Fail(err, error);
    if (!gl.Create(error)) return Fail(err, "no OpenGL context: " + error);
    std::string logo = o.logo;
    // Used only when no logo is given. The instances get the logo as a path, so the file has to
    // exist until RenderGallery returns.
    const std::string drawn = (o.outDir.empty() ? "." : o.outDir) + "/.gallery-logo.png";
    if (logo.empty())
    {
        if (!WriteGalleryLogo(drawn)) return Fail(err, "cannot write " + drawn);
        logo = drawn;
    }
    else if (access(logo.c_str(), R_OK) != 0)
        return Fail(err, "cannot read the logo " + logo);
    std::vector<GalleryStrip> strips;
    const bool shown = o.progress && isatty(STDERR_FILENO);
    // The && skips writing when rendering fails, so a failed run leaves no strips from half-made
    // pictures.
    const bool ok = RenderGallery(module, o, logo, strips, error, shown ? &err : nullptr) &&
                    WriteGallery(strips, o, out, error);
    // Reached after success and failure alike, so the temporary logo does not stay in the output
    // directory.
    if (logo == drawn) remove(drawn.c_str());
    return ok ? 0 : Fail(err, error);
}
} // namespace

int GalleryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Help is looked for only right after the command word; further on, ParseGallery treats it
    // like any other argument.
    if (args.size() > 1 && (args[1] == "--help" || args[1] == "-h"))
    {
        out << kGalleryUsage;
        return 0;
    }
    GalleryOptions o;
    const std::string error = ParseGallery(args, o);
    if (!error.empty())
    {
        err << "fxhost: " << error << "\n" << kGalleryUsage;
        return 2;
    }
    return Run(o, out, err);
}
} // namespace fxhost
