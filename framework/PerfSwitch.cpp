#include "framework/PerfSwitch.h"

#include "framework/Brand/logo/LogoPath.h"
#include "platform/Platform.h"

#include <cstdio>
#include <vector>

namespace fx
{
const char* const kPerfMarkerName = "perf_on";
const char* const kPerfLogName = "perf.log";

namespace
{
PerfClockFn gClock = nullptr;

// Shared by all instances without a lock: the host calls every instance from
// its one render thread.
struct SwitchState
{
    double nextScan = 0.0;
    bool enabled = false;
    std::string folder;
    std::vector<std::string> folders; // scratch, kept between scans
    std::string path;                 // scratch
};

SwitchState& State()
{
    static SwitchState s;
    return s;
}

// A marker that exists but cannot be opened counts as absent.
bool MarkerIn(const std::string& folder, std::string& path)
{
    path.assign(folder).append(kPerfMarkerName);
    fxplat::FileInfo info;
    if (!fxplat::StatPath(path, info) || !info.isFile) return false;
    FILE* f = fxplat::OpenFile(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

void Scan(SwitchState& s)
{
    fxplat::GetEnv("FX_PERF", &s.enabled);
    s.folder.clear();
    fxbrand::BrandFolders(s.folders);
    for (const std::string& f : s.folders)
    {
        if (!MarkerIn(f, s.path)) continue;
        s.enabled = true;
        s.folder.assign(f);
        return;
    }
    if (s.enabled && !s.folders.empty()) s.folder.assign(s.folders.front());
}
} // namespace

void SetPerfClock(PerfClockFn clock)
{
    gClock = clock;
}

double PerfNow()
{
    if (gClock) return gClock();
    return static_cast<double>(fxplat::MonotonicNs()) / 1e9;
}

bool PerfSwitchCheck(double now, std::string& folder)
{
    SwitchState& s = State();
    if (now >= s.nextScan || s.nextScan > now + kPerfClockJump)
    {
        s.nextScan = now + kPerfCheckInterval;
        Scan(s);
    }
    folder.assign(s.folder);
    return s.enabled;
}
} // namespace fx
