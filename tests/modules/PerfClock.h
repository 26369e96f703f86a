#pragma once
// The performance-log test modules (PerfLogged, PerfBare): a plain effect
// that shows its input, whose performance log runs on the clock of the test
// binary (perftest_now, exported by tests/gpu/perf_log_test.cpp) when it is
// loaded there, so that the tests decide what time it is. Loaded anywhere
// else, the log keeps the monotonic clock.
#include "ffgl/FFGLPluginInfo.h"
#include "framework/FXBase.h"
#include "framework/PerfSwitch.h"

#include <dlfcn.h>

namespace perfclock
{
class Plain : public fx::FXBase
{
  public:
    Plain() { SetupEffect("void main()\n{\n    fragColor = srcPM( i_uv / maxUV );\n}\n", 0, 0, 0); }
};

inline bool UseTestClock()
{
    using Fn = double (*)();
    if (auto fn = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "perftest_now"))) fx::SetPerfClock(fn);
    return true;
}
} // namespace perfclock
