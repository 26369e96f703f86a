#pragma once
// The host's log: a host may hand over a log function with SetLogCallback.
// Compile errors, allocation failures and refused inputs are reported there,
// one line each, beside whatever else the code prints. Any layer may call
// HostLog; without a host function it does nothing.
//
// Rate limit: a burst of kHostLogBurst lines, then one line per second; a
// line that goes through after dropped ones says how many were dropped. A
// failure repeated every frame therefore cannot flood the host's log.
namespace ffgl
{
using HostLogFunction = void (*)(const char*);

constexpr int kHostLogBurst = 8;

// Stores the host's function (null switches logging off) and resets the limit.
void SetHostLogFunction(HostLogFunction fn);

// printf-style; line breaks become spaces; at most 511 characters. Allocates nothing.
void HostLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// A host calls its log function from its own thread only. Lines logged on a
// thread of the module's own (marked with this call) are kept instead, up to
// kHostLogBurst of them (later ones are counted as dropped), and handed to the
// host by the next FlushHostLog on a host thread.
void KeepHostLogOnThisThread();
// Hands the kept lines to the host. Cheap when there are none (every frame).
void FlushHostLog();
} // namespace ffgl
