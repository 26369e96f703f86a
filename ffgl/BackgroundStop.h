#pragma once
// Work a module keeps running between host calls (a background thread)
// registers how to stop it. The entry point stops it when the last instance
// has been deinstantiated and when the host deinitialises the module, both
// ordinary calls made before a host may unload the module, so no thread of the
// module runs once its code can go away. Nothing is stopped from a static
// destructor (on Windows those run under the loader lock, where joining a
// thread deadlocks).
namespace ffgl
{
using BackgroundStopFunction = void (*)();

// Idempotent; the last function registered is the one called.
void SetBackgroundStop(BackgroundStopFunction fn);

// Calls the registered function, if any.
void StopBackgroundWork();
} // namespace ffgl
