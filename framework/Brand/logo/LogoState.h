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
#include "framework/Brand/logo/LogoPath.h"
#include "framework/Brand/logo/LogoRegistry.h"

#include <string>

namespace fxbrand
{
struct LogoState
{
    LogoRecord* held = nullptr; // one reference in the registry, or none
    bool loaded = false;        // held record's ok
    float aspect = 1.0f;        // held record's aspect
    int height = 1;             // held record's texture height
    LogoWatch watch;            // requested / resolved path, stamp, next check
};

// `text` is null when the effect has no `Logo` text parameter. `nowSeconds`
// is the monotonic clock; the overload without it reads the platform's.
void UpdateLogo(LogoState& state, const std::string* text, double nowSeconds);
void UpdateLogo(LogoState& state, const std::string* text);

// The held record's texture, or 0.
unsigned LogoTexture(const LogoState& state);

// Drops the held record (the instance then holds nothing).
void ReleaseLogo(LogoState& state);

// The ReleaseGL hook's part: drops the record, clears the loaded flag and
// forgets the resolved file and its stamp, so the next frame loads again.
void ReleaseLogoGL(LogoState& state);
} // namespace fxbrand
