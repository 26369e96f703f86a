#include "framework/Brand/logo/LogoState.h"

#include "ffgl/HostLog.h"
#include "platform/Platform.h"

#include <cstddef>
#include <limits>

namespace fxbrand
{
namespace
{
void DropPending(LogoState& state)
{
    if (state.pending.job) state.pending.job->Cancel();
    state.pending.job.reset();
    state.pending.upload.Release();
}

void Hold(LogoState& state, LogoRecord* record)
{
    ReleaseLogo(state);
    state.held = record;
}

// A new file (or version) to show: shared at once when this context has it,
// the failure record at once when there is no file, else loaded in the
// background while the current logo stays.
void Request(LogoState& state)
{
    DropPending(state);
    const std::string& path = state.watch.resolved;
    const int64_t stamp = state.watch.stamp;
    if (LogoRecord* shared = ShareLogoRecord(path, stamp))
        Hold(state, shared);
    else if (stamp == 0 || path.empty())
        Hold(state, AcquireFailedLogoRecord(path, stamp));
    else
    {
        state.pending.job = std::make_shared<LogoLoadJob>(path, stamp);
        SubmitBackground(state.pending.job);
    }
}

// Moves a finished job on: at most `maxTexels` texels uploaded this call; the
// new record replaces the held one once the upload is complete.
void Advance(LogoState& state, size_t maxTexels)
{
    PendingLogo& p = state.pending;
    if (!p.job || !p.job->Done()) return;
    LogoLoadJob& job = *p.job;
    LogoRecord* record = nullptr;
    if (job.ok)
    {
        if (!p.upload.Step(job.pixels, job.mips, maxTexels) && !p.upload.Failed()) return;
        const unsigned texture = p.upload.Failed() ? 0u : p.upload.Take();
        record = texture ? AddLogoRecord(job.path, job.stamp, texture, job.pixels)
                         : AcquireFailedLogoRecord(job.path, job.stamp);
    }
    else
        record = AcquireFailedLogoRecord(job.path, job.stamp);
    p.upload.Release();
    DropLogoJob(p.job);
    Hold(state, record);
}

void CopyRecord(LogoState& state)
{
    state.loaded = state.held && state.held->ok;
    state.aspect = state.held ? state.held->aspect : 1.0f;
    state.height = state.held ? state.held->height : 1;
}

void Check(LogoState& state, const std::string* text, double now)
{
    const bool holding = state.held != nullptr || state.pending.job != nullptr;
    const LogoCheck check = CheckLogoSource(state.watch, text ? text->data() : nullptr,
                                            text ? text->size() : 0, holding, now);
    if (check == LogoCheck::Reload) Request(state);
}
} // namespace

void UpdateLogo(LogoState& state, const std::string* text, double now)
{
    ffgl::FlushHostLog(); // what the background loads had to say
    Check(state, text, now);
    Advance(state, kLogoTexelsPerFrame);
    CopyRecord(state);
}

void UpdateLogo(LogoState& state, const std::string* text)
{
    UpdateLogo(state, text, double(fxplat::MonotonicNs()) / 1e9);
}

void SettleLogo(LogoState& state, const std::string* text, double timeoutSeconds)
{
    Check(state, text, double(fxplat::MonotonicNs()) / 1e9);
    if (state.pending.job && !state.pending.job->Done()) WaitBackgroundIdle(timeoutSeconds);
    Advance(state, std::numeric_limits<size_t>::max());
    CopyRecord(state);
    ffgl::FlushHostLog();
}

bool LogoLoading(const LogoState& state)
{
    return state.pending.job != nullptr;
}

unsigned LogoTexture(const LogoState& state)
{
    return state.held ? state.held->texture : 0;
}

void ReleaseLogo(LogoState& state)
{
    ReleaseLogoRecord(state.held);
}

void ReleaseLogoGL(LogoState& state)
{
    DropPending(state);
    ReleaseLogo(state);
    state.loaded = false;
    ResetLogoWatch(state.watch);
}
} // namespace fxbrand
