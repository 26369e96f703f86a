#pragma once
// One logo file read, checked and decoded on the background worker
// (BackgroundLoads.h). The render thread reads `ok` and `pixels` once the job
// is done, uploads them (LogoUpload.h) and drops the job.
#include "framework/Brand/loads/BackgroundLoads.h"
#include "framework/Brand/logo/LogoDecode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fxbrand
{
class LogoLoadJob : public BackgroundJob
{
  public:
    LogoLoadJob(std::string path, int64_t stamp) : path(std::move(path)), stamp(stamp) {}

    const std::string path;
    const int64_t stamp;
    // Valid once Done(): the picture, or ok false (unreadable, refused,
    // undecodable, or cancelled).
    bool ok = false;
    LogoPixels pixels;
    std::vector<fxplat::LargeBytes> mips; // levels 1 .. n (LogoUpload.h)

  protected:
    void Run() override;
};

// Drops a used job. The texels of a large picture are freed on the worker,
// followed by ReturnFreedMemory, so that neither costs a frame.
void DropLogoJob(std::shared_ptr<LogoLoadJob>& job);

// Gives the pages of freed decode buffers back to the system after a large
// decode (the C library keeps them otherwise). Does nothing where the C
// library offers no way to.
void ReturnFreedMemory();

// Source pictures at least this many pixels count as large.
constexpr uint64_t kLargeDecodePixels = uint64_t(1) << 20;
} // namespace fxbrand
