#pragma once
// The font an instance renders its text lines in, with installed font files
// read and checked on the background worker (BackgroundLoads.h) instead of in
// a frame.
//
//     const FontEntry* f = pick.Select(SelectFont(fontValue));   // every frame
//     if (f) brandTexture.SetLine(k, *f, text); else the line shows nothing
//
// Select returns the wanted entry when its font is ready: the pixel font, the
// module's own fonts, and installed fonts already in the font cache. Otherwise
// it asks the worker to load it and, until the load is done, returns the entry
// shown before, or null when nothing was shown yet. A newer choice cancels the
// older load. The shown installed font is held, so the cache keeps it.
#include "framework/Brand/fonts/FontCache.h"
#include "framework/Brand/fonts/FontCatalogue.h"
#include "framework/Brand/loads/BackgroundLoads.h"

#include <memory>

namespace fxbrand
{
class FontLoadJob : public BackgroundJob
{
  public:
    explicit FontLoadJob(const FontEntry& entry) : entry(entry) {}
    const FontEntry entry;
    std::shared_ptr<const LoadedFont> font; // valid once Done() (null if cancelled)

  protected:
    void Run() override;
};

class FontPick
{
  public:
    FontPick() = default;
    FontPick(const FontPick&) = delete;
    FontPick& operator=(const FontPick&) = delete;
    ~FontPick();

    // The entry to render with this frame, or null (see above). `wanted` must
    // outlive the pick (catalogue entries do).
    const FontEntry* Select(const FontEntry& wanted);

    // Waits (at most `timeoutSeconds`) for a pending load and adopts it. For
    // the settle hook only.
    void Settle(const FontEntry& wanted, double timeoutSeconds);

    bool Loading() const { return job != nullptr; }
    // Forgets what was shown (GL release: the rows are rendered again).
    void Reset();

  private:
    const FontEntry* shown = nullptr;
    std::shared_ptr<const LoadedFont> held; // the shown installed font
    std::shared_ptr<FontLoadJob> job;
    const FontEntry* jobEntry = nullptr;
};

// True when rendering in `entry` needs no file read: the pixel font, the
// module's own fonts, or an installed font the cache holds (returned in `font`).
bool FontReady(const FontEntry& entry, std::shared_ptr<const LoadedFont>& font);
} // namespace fxbrand
