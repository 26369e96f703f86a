// The pictures of `fxhost gallery`: one instance per distinct set of values,
// run side by side on the same input frames.
#include "core/Gallery.h"

#include "core/GLContext.h"
#include "core/Instance.h"
#include "core/Render.h"
#include "core/Video.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>

namespace fxhost
{
namespace
{
// Every running instance has its own framebuffer, so this bounds how many exist at a time. 20
// shots of one kind run as 8, 8 and 4.
constexpr size_t kSideBySide = 8; // instances run at once

// One distinct picture: its values, its input and its length.
struct Shot
{
    std::vector<std::string> sets;
    bool matte = false;
    int frames = 1;
    std::vector<uint8_t> rgba;
};

std::string Describe(const std::vector<std::string>& sets)
{
    std::string text;
    for (const std::string& s : sets)
        text += (text.empty() ? "" : ", ") + s;
    return text.empty() ? "the defaults" : text;
}

// Holds references only: the module, the options and the error string belong to the caller of
// RenderGallery and must outlive the runner.
struct Runner
{
    const Module& module;
    const GalleryOptions& options;
    std::string& error;

    std::unique_ptr<FrameSource> OpenSource(bool matte, int frames);
    bool RunBatch(std::vector<Shot*>& batch);
};

// Returns null when the input file cannot be opened. `matte` chooses the alpha of the built-in
// scene and has no effect on a file.
std::unique_ptr<FrameSource> Runner::OpenSource(bool matte, int frames)
{
    if (options.input.empty())
        return std::make_unique<SceneSource>(options.width, options.height,
                                             matte ? SceneAlpha::Matte : SceneAlpha::Opaque);
    auto file = std::make_unique<FileSource>();
    if (!file->Open(options.input, options.width, options.height, kGalleryFps, frames, error))
        return nullptr;
    return file;
}

struct Seat // one instance of a batch and the framebuffer it draws into
{
    std::unique_ptr<Instance> instance;
    HostFramebuffer target;
};

// Gives each shot its own instance and feeds them all the same frames. The batch must not be
// empty, and its shots must agree in `matte` and `frames`, because the first one decides for all.
bool Runner::RunBatch(std::vector<Shot*>& batch)
{
    const int w = options.width, h = options.height, frames = batch.front()->frames;
    auto source = OpenSource(batch.front()->matte, frames);
    if (!source) return false;
    InputTexture input;
    std::vector<Seat> seats(batch.size());
    bool ok = input.Create(w, h, w, h);
    if (!ok) error = "cannot create the input texture";
    for (size_t k = 0; ok && k < batch.size(); ++k)
    {
        seats[k].instance = std::make_unique<Instance>(module);
        ok = seats[k].target.Create(w, h) && seats[k].instance->Instantiate(w, h, error) &&
             ApplySets(*seats[k].instance, batch[k]->sets, error);
        // HostFramebuffer::Create gives no message of its own, so an error that is still empty is
        // put down to the framebuffer.
        if (!ok && error.empty()) error = "cannot create a framebuffer";
    }
    std::vector<uint8_t> picture(static_cast<size_t>(w) * h * 4);
    for (int i = 0; ok && i < frames; ++i)
    {
        // Frame i is taken at i / 15 seconds, so frame 15 is the picture at 1.0 s. One upload
        // serves every instance in the batch.
        ok = source->Next(i / kGalleryFps, picture.data(), error);
        if (ok) input.Upload(picture.data());
        module.SettleLoads();
        for (size_t k = 0; ok && k < seats.size(); ++k)
        {
            AdvanceClock(*seats[k].instance, i, kGalleryFps);
            ok = seats[k].instance->Process(seats[k].target, &input) == ffgl::FF_SUCCESS;
            if (!ok) error = "a frame failed with " + Describe(batch[k]->sets);
        }
    }
    // Runs after a failure too, since the framebuffers have no destructor to free them. Only the
    // last frame is read back, and each instance goes before the framebuffer it drew into.
    for (size_t k = 0; k < seats.size(); ++k)
    {
        if (ok) batch[k]->rgba = seats[k].target.Read();
        seats[k].instance.reset(); // deinstantiates
        seats[k].target.Release();
    }
    input.Release();
    return ok;
}
// The strips of the parameters asked for, with their pictures still empty.
bool PlanStrips(const Module& module, const GalleryOptions& options, const std::string& logoPath,
                std::vector<GalleryStrip>& strips, std::string& error)
{
    // All names are checked first, so a misspelt one fails before any picture is rendered.
    for (const std::string& name : options.only)
        if (module.Find(name) < 0)
        {
            error = "unknown parameter \"" + name + "\" (fxhost info lists the parameters)";
            return false;
        }
    // Strips follow the module's parameter order, not the order in `options.only`, and a name
    // given twice there still makes one strip.
    for (const ParamInfo& p : module.Params())
    {
        const auto& only = options.only;
        if (!only.empty() && std::find(only.begin(), only.end(), p.name) == only.end()) continue;
        GalleryStrip strip{p, FindGallerySetup(p.name), {}};
        for (const GalleryShot& shot : PlanShots(p, strip.setup, logoPath))
            strip.cells.push_back({shot, {}});
        strips.push_back(std::move(strip));
    }
    return true;
}

// Equal keys mean equal pictures. This relies on PlanShots having sorted `sets`; the same values
// in another order would give another key and a second render. Without assignments, 15 opaque
// frames give "opaque 15".
std::string ShotKey(bool matte, int frames, const std::vector<std::string>& sets)
{
    std::string key = (matte ? "matte " : "opaque ") + std::to_string(frames);
    for (const std::string& s : sets)
        key += "\n" + s;
    return key;
}
} // namespace

bool RenderGallery(const Module& module, const GalleryOptions& options, const std::string& logoPath,
                   std::vector<GalleryStrip>& strips, std::string& error, std::ostream* progress)
{
    strips.clear();
    if (!PlanStrips(module, options, logoPath, strips, error)) return false;
    // Pictures with the same values, input and length are made once.
    std::map<std::string, Shot> shots;
    std::vector<std::vector<std::string>> keys(strips.size());
    for (size_t i = 0; i < strips.size(); ++i)
    {
        const GallerySetup& setup = strips[i].setup;
        const double seconds = setup.seconds * options.showTime;
        // 1.5 s at 15 frames a second is 22.5, which lround takes up to 23; with a showTime of 0.5
        // it is 11.25, so 11. The max keeps at least one frame to read back.
        const int frames = std::max(1, static_cast<int>(std::lround(seconds * kGalleryFps)));
        for (const GalleryCell& shot : strips[i].cells)
        {
            keys[i].push_back(ShotKey(setup.matte, frames, shot.sets));
            // emplace keeps an entry that is already there, so strips with the same set-up and
            // length share one default picture. keys[i][k] records which shot belongs to cell k of
            // strip i.
            shots.emplace(keys[i].back(), Shot{shot.sets, setup.matte, frames, {}});
        }
    }
    // Side by side: shots of one input and length, a few at a time.
    std::map<std::pair<bool, int>, std::vector<Shot*>> groups;
    // Pointers into the map stay valid because std::map does not move its nodes; RunBatch fills in
    // the shots through them.
    for (auto& [key, shot] : shots)
        groups[{shot.matte, shot.frames}].push_back(&shot);
    Runner runner{module, options, error};
    size_t done = 0;
    for (auto& [kind, group] : groups)
        for (size_t from = 0; from < group.size(); from += kSideBySide)
        {
            std::vector<Shot*> batch(group.begin() + from,
                                     group.begin() + std::min(group.size(), from + kSideBySide));
            if (!runner.RunBatch(batch)) return false;
            done += batch.size();
            if (progress)
                *progress << "\r  gallery: " << done << "/" << shots.size() << " pictures"
                          << (done == shots.size() ? "\n" : "") << std::flush;
        }
    // Copied rather than moved, because several cells may point to the same shot.
    for (size_t i = 0; i < strips.size(); ++i)
        for (size_t k = 0; k < strips[i].cells.size(); ++k)
            strips[i].cells[k].rgba = shots[keys[i][k]].rgba;
    return true;
}
} // namespace fxhost
