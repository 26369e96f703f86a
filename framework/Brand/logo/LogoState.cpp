#include "framework/Brand/logo/LogoState.h"

#include "platform/Platform.h"

namespace fxbrand
{
void UpdateLogo(LogoState& state, const std::string* text, double now)
{
    const LogoCheck check = CheckLogoSource(state.watch, text ? text->data() : nullptr,
                                            text ? text->size() : 0, state.held != nullptr, now);
    if (check == LogoCheck::Reload)
    {
        ReleaseLogo(state);
        state.held = AcquireLogoRecord(state.watch.resolved, state.watch.stamp);
    }
    state.loaded = state.held && state.held->ok;
    state.aspect = state.held ? state.held->aspect : 1.0f;
    state.height = state.held ? state.held->height : 1;
}

void UpdateLogo(LogoState& state, const std::string* text)
{
    UpdateLogo(state, text, double(fxplat::MonotonicNs()) / 1e9);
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
    ReleaseLogo(state);
    state.loaded = false;
    ResetLogoWatch(state.watch);
}
} // namespace fxbrand
