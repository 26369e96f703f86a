/*
 * Does the slow half of a logo load off the calling thread: Run fills the texels and mips, and
 * DropLogoJob passes a large finished job to a second job that frees them.
 */
#include "framework/Brand/logo/LogoLoad.h"

#include "framework/Brand/logo/LogoUpload.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace fxbrand
{
void LogoLoadJob::Run()
{
    WaitAtTestGate(*this);
    if (Cancelled()) return;
    ok = LoadLogoFile(path, pixels);
    if (ok && !Cancelled()) MakeLogoMips(pixels, mips);
    // Worked out before the cancel branch, which resets the source size to 0; 1024 x 1024 is just
    // large enough.
    const bool large =
        uint64_t(pixels.sourceWidth) * uint64_t(pixels.sourceHeight) >= kLargeDecodePixels;
    if (Cancelled())
    {
        ok = false;
        pixels = LogoPixels();
        mips.clear();
    }
    if (large) ReturnFreedMemory();
}

namespace
{
class FreeTexelsJob : public BackgroundJob
{
  public:
    explicit FreeTexelsJob(std::shared_ptr<LogoLoadJob> used) : used(std::move(used)) {}

  protected:
    void Run() override
    {
        used.reset();
        ReturnFreedMemory();
    }

  private:
    std::shared_ptr<LogoLoadJob> used;
};
} // namespace

void DropLogoJob(std::shared_ptr<LogoLoadJob>& job)
{
    // Done() comes first because Run may still be writing the sizes.
    if (job && job->Done() &&
        uint64_t(job->pixels.sourceWidth) * uint64_t(job->pixels.sourceHeight) >=
            kLargeDecodePixels)
        SubmitBackground(std::make_shared<FreeTexelsJob>(std::move(job)));
    job.reset();
}

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
} // namespace fxbrand
