#pragma once
// The HeatBlobs test module takes its blob list from the environment: these
// set it (and any other variable) for as long as they live.
#include "heatsweep_ref.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace gputest
{
class ScopedEnv
{
  public:
    ScopedEnv(const char* name, const std::string& value) : name(name)
    {
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { unsetenv(name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name;
};

// "count x0 y0 x1 y1 alpha id ..." as HEATBLOBS reads it.
inline std::string HeatBlobsText(int count, const std::vector<heatref::Blob>& blobs)
{
    std::string s = std::to_string(count);
    char buf[160];
    for (const heatref::Blob& b : blobs)
    {
        std::snprintf(buf, sizeof buf, " %.9g %.9g %.9g %.9g %.9g %.9g", b.x0, b.y0, b.x1, b.y1,
                      b.alpha, b.id);
        s += buf;
    }
    return s;
}

// Sets the blob uniforms for the frames run while it lives.
class BlobsEnv : public ScopedEnv
{
  public:
    BlobsEnv(int count, const std::vector<heatref::Blob>& blobs)
        : ScopedEnv("HEATBLOBS", HeatBlobsText(count, blobs))
    {
    }
};
} // namespace gputest
