#pragma once
// The brand layer's file work off the render thread: one worker thread for
// the whole module reads, checks and decodes logo pictures and installed
// fonts, one job at a time, in the order asked.
//
//     auto job = std::make_shared<MyJob>(...);   // derives from BackgroundJob
//     fxbrand::SubmitBackground(job);
//     ...
//     if (job->Done()) use the job's result;      // render thread, later frames
//     job->Cancel();                               // a newer request, or the owner goes
//
// A job is shared between its owner and the worker: an owner that goes away
// (an instance deinstantiated mid-load) only cancels its job and drops its
// pointer; the worker finishes or skips the job and frees it. The worker never
// sees the owner.
//
// Lifetime of the thread: started by the first job, it ends by itself after
// two idle seconds. StopBackground (run when the last instance of the module
// goes and when the host deinitialises the module, both ordinary plugMain
// calls) drops the queue, waits for the job that is running and joins the
// thread, so no thread of the module runs once the host may unload it. Nothing
// joins from a static destructor (on Windows that runs under the loader lock
// and would deadlock); the worker's shared state is never destroyed, so a
// process that exits with a job running is safe too.
//
// Bounds: one job runs at a time, so at most one picture is being decoded in
// the process; each owner keeps at most one job that is not cancelled.
#include <atomic>
#include <cstddef>
#include <memory>

namespace fxbrand
{
class BackgroundJob
{
  public:
    virtual ~BackgroundJob() = default;

    bool Done() const { return done.load(std::memory_order_acquire); }
    void Cancel() { cancelled.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return cancelled.load(std::memory_order_relaxed); }

  protected:
    // The work, on the worker thread. Long work looks at Cancelled() between
    // steps. Touches nothing but the job's own members and thread-safe caches.
    virtual void Run() = 0;

  private:
    friend struct BackgroundWorker;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
};

void SubmitBackground(std::shared_ptr<BackgroundJob> job);

// Blocks until no job is queued or running, for at most `timeoutSeconds`.
// True when the worker is idle. For hosts that want every frame reproducible
// (the settle hook of the entry point), never called from a frame.
bool WaitBackgroundIdle(double timeoutSeconds);

// Drops the queued jobs (they count as done, cancelled), waits for the running
// one and joins the worker. The next SubmitBackground starts a new worker.
void StopBackground();

// Jobs queued or running (for tests).
size_t BackgroundJobsPending();

// A test gate: while the file named by the environment variable FX_LOAD_GATE
// (read once, at the first submit in the process) exists, a job that calls
// this waits, until the file is gone or the job is cancelled. Returns at once
// when the variable is not set.
void WaitAtTestGate(const BackgroundJob& job);
} // namespace fxbrand
