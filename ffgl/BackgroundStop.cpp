#include "ffgl/BackgroundStop.h"

#include <atomic>

namespace ffgl
{
namespace
{
// Trivially destructible: usable from any call, even during process exit.
std::atomic<BackgroundStopFunction> gStop{nullptr};
} // namespace

void SetBackgroundStop(BackgroundStopFunction fn)
{
    gStop.store(fn);
}

void StopBackgroundWork()
{
    if (BackgroundStopFunction fn = gStop.load()) fn();
}
} // namespace ffgl
