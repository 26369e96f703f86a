// The same as PerfLogged (PerfClock.h), as a second module with its own
// process-wide state: the test that runs with no VeyraFX folder at all uses it.
#include "PerfClock.h"

namespace
{
const bool gClock = perfclock::UseTestClock();
const CFFGLPluginInfo gInfo(PluginFactory<perfclock::Plain>, "ZQ7N", "Veyra PerfBare", 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
