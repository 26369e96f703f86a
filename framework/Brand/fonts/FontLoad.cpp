/*
 * Keeps font file loads off the calling thread. FontPick::Select answers at once from FontReady or
 * hands a FontLoadJob to the worker, then takes the font from the job on a later call. One job at
 * most is kept, with jobEntry naming the entry it loads.
 */
#include "framework/Brand/fonts/FontLoad.h"

namespace fxbrand
{
void FontLoadJob::Run()
{
    WaitAtTestGate(*this);
    if (Cancelled()) return;
    font = AcquireFont(entry);
    if (Cancelled()) font.reset();
}

bool FontReady(const FontEntry& entry, std::shared_ptr<const LoadedFont>& font)
{
    font.reset();
    if (entry.filePath.empty()) return true; // pixel font or in the module
    font = PeekFont(entry);
    return font != nullptr;
}

FontPick::~FontPick()
{
    if (job) job->Cancel();
}

const FontEntry* FontPick::Select(const FontEntry& wanted)
{
    // A pending job rules out this shortcut: returning to the shown entry must still cancel the
    // other load.
    if (shown == &wanted && !job) return shown;
    if (job && jobEntry != &wanted)
    {
        job->Cancel(); // a newer choice
        job.reset();
        jobEntry = nullptr;
    }
    std::shared_ptr<const LoadedFont> font;
    if (job && job->Done())
    {
        font = job->font;
        job.reset();
        jobEntry = nullptr;
    }
    if (font || (!job && FontReady(wanted, font)))
    {
        shown = &wanted;
        // Null for a font without a file, which releases the previous one.
        held = std::move(font);
        return shown;
    }
    if (!job)
    {
        job = std::make_shared<FontLoadJob>(wanted);
        jobEntry = &wanted;
        SubmitBackground(job);
    }
    return shown;
}

void FontPick::Settle(const FontEntry& wanted, double timeoutSeconds)
{
    // The first call submits the load, the second adopts its result.
    Select(wanted);
    if (job && !job->Done()) WaitBackgroundIdle(timeoutSeconds);
    Select(wanted);
}

void FontPick::Reset()
{
    shown = nullptr;
    held.reset();
}
} // namespace fxbrand
