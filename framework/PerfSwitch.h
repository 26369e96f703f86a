#pragma once
// The performance log's switch, shared by every instance of the process.
//
// Logging is on while FX_PERF is in the environment or a file named
// "perf_on" sits in one of the VeyraFX folders. Both are looked at again at
// most every 3 seconds per process, so dropping or deleting the marker takes
// effect within about 3 s without restarting the host. The log goes to the
// folder holding the marker; with FX_PERF alone, to the first VeyraFX folder
// (or the current directory when there is none).
//
// The clock every part of the log runs on is the monotonic clock in seconds;
// SetPerfClock lets a test drive it instead.
#include <string>

namespace fx
{
constexpr double kPerfCheckInterval = 3.0;  // s between two looks at the switch
constexpr double kPerfReportInterval = 5.0; // s covered by one line of perf.log
constexpr double kPerfClockJump = 10.0;     // a scan due further ahead than this is run now

// Seconds, from the clock the performance log reads.
using PerfClockFn = double (*)();
// Replaces that clock (null: the monotonic clock again). Process-wide.
void SetPerfClock(PerfClockFn clock);
double PerfNow();

// Evaluates the process-wide switch at `now`: rescans the environment and the
// marker when the last scan is 3 s old (or lies more than 10 s in the future,
// after a clock jump), else answers from the last scan. `folder` receives the
// log folder ("" for the current directory; ends in a separator otherwise).
bool PerfSwitchCheck(double now, std::string& folder);

// Name of the marker file and of the log file.
extern const char* const kPerfMarkerName;
extern const char* const kPerfLogName;
} // namespace fx
