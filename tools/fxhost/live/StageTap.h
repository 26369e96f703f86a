#pragma once
// Listens to this process's standard error for the module's stage timer
// report ("passes ms: stab ... debris ...") so the window can show it.
// Everything written to standard error still reaches it.
#include <mutex>
#include <string>
#include <thread>

namespace fxhost
{
class StageTap
{
  public:
    ~StageTap();
    bool Start();
    void Stop();
    // The newest report without its "passes ms:" prefix ("" before the first).
    std::string Latest();

  private:
    void Pump();
    int original = -1, readEnd = -1;
    std::thread pump;
    std::mutex lock;
    std::string latest;
};
} // namespace fxhost
