#pragma once
// The logo as one effect instance sees it.
//
// Per frame, with the instance's GL context current:
//     fxbrand::UpdateLogo(state, logoText);   // logoText: the `Logo` text, or null
//     glBindTexture(GL_TEXTURE_2D, fxbrand::LogoTexture(state));   // on unit 13
//     brandLogoInfo.x = state.loaded, .y = state.aspect; brandLogoPos.w = state.height
// From the ReleaseGL hook:
//     fxbrand::ReleaseLogoGL(state);
//
// UpdateLogo looks at the file at most every 2 seconds (at once when the text
// changes); a new stamp (modification time or size) loads the picture again.
// The texture comes from the process-wide registry (LogoRegistry.h), shared by
// all instances of the same context showing the same file version.
//
// No frame waits on the file: a picture the registry does not have yet is
// read and decoded by the background worker (LogoLoad.h), and once decoded it
// is uploaded a band of rows per frame (LogoUpload.h). Until then the logo
// shown before stays (nothing, for the first). One load is pending per
// instance: a newer request cancels the older one and its result is dropped.
// An instance that goes mid-load only cancels its job; the worker frees it.
#include "framework/Brand/logo/LogoLoad.h"
#include "framework/Brand/logo/LogoPath.h"
#include "framework/Brand/logo/LogoRegistry.h"
#include "framework/Brand/logo/LogoUpload.h"

#include <memory>
#include <string>

namespace fxbrand
{
// The load an instance waits for: the background job, then the banded upload
// of its result.
struct PendingLogo
{
    std::shared_ptr<LogoLoadJob> job;
    LogoUpload upload;

    PendingLogo() = default;
    PendingLogo(const PendingLogo&) = delete;
    PendingLogo& operator=(const PendingLogo&) = delete;
    ~PendingLogo()
    {
        if (job) job->Cancel(); // the upload's texture went in ReleaseGL
    }
};

struct LogoState
{
    LogoRecord* held = nullptr; // one reference in the registry, or none
    bool loaded = false;        // held record's ok
    float aspect = 1.0f;        // held record's aspect
    int height = 1;             // held record's texture height
    LogoWatch watch;            // requested / resolved path, stamp, next check
    PendingLogo pending;        // the load under way, if any
};

// `text` is null when the effect has no `Logo` text parameter. `nowSeconds`
// is the monotonic clock; the overload without it reads the platform's.
void UpdateLogo(LogoState& state, const std::string* text, double nowSeconds);
void UpdateLogo(LogoState& state, const std::string* text);

// For hosts that want reproducible frames (the entry point's settle hook,
// never a frame): looks at the logo as a frame would, waits for its load and
// finishes the upload at once, so the next frame shows it.
void SettleLogo(LogoState& state, const std::string* text, double timeoutSeconds);

// True while a load is pending (decoding, or uploading over frames).
bool LogoLoading(const LogoState& state);

// The held record's texture, or 0.
unsigned LogoTexture(const LogoState& state);

// Drops the held record (the instance then holds nothing).
void ReleaseLogo(LogoState& state);

// The ReleaseGL hook's part: drops the record and any pending load (deleting
// its partial texture), clears the loaded flag and forgets the resolved file
// and its stamp, so the next frame loads again.
void ReleaseLogoGL(LogoState& state);
} // namespace fxbrand
