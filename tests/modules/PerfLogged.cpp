// The performance-log test module (PerfClock.h). Its name fills the whole
// 16-byte name field, without a terminating zero.
#include "PerfClock.h"

namespace
{
const bool gClock = perfclock::UseTestClock();
const CFFGLPluginInfo gInfo(PluginFactory<perfclock::Plain>, "ZQ7G", "Veyra PerfLogged", 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
