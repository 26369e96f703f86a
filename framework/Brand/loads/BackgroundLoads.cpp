#include "framework/Brand/loads/BackgroundLoads.h"

#include "ffgl/BackgroundStop.h"
#include "ffgl/HostLog.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace fxbrand
{
namespace
{
// Loads may take their time; frames may not. On a machine whose renderer
// shares the CPU cores (a software renderer, a busy laptop) the worker yields
// to the host's threads.
void LowerThisThreadsPriority()
{
#if defined(_WIN32)
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#elif defined(__linux__)
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
#endif
}
} // namespace

struct BackgroundWorker
{
    std::mutex lock;
    std::condition_variable wake; // a job was queued, or stop
    std::condition_variable idle; // the worker went idle or ended
    std::deque<std::shared_ptr<BackgroundJob>> queue;
    std::thread thread;
    bool running = false; // the thread is in Loop
    bool busy = false;    // a job is running
    bool stopping = false;

    static constexpr auto kIdleEnd = std::chrono::seconds(2);

    static void Finish(BackgroundJob& job) { job.done.store(true, std::memory_order_release); }

    void Loop()
    {
        LowerThisThreadsPriority();
        ffgl::KeepHostLogOnThisThread(); // handed to the host on its own thread
        std::unique_lock<std::mutex> guard(lock);
        for (;;)
        {
            wake.wait_for(guard, kIdleEnd, [&] { return stopping || !queue.empty(); });
            if (stopping || queue.empty())
            {
                running = false;
                idle.notify_all();
                return;
            }
            std::shared_ptr<BackgroundJob> job = std::move(queue.front());
            queue.pop_front();
            busy = true;
            guard.unlock();
            if (!job->Cancelled()) job->Run();
            Finish(*job);
            job.reset(); // the owner may be gone: this frees the job
            guard.lock();
            busy = false;
            if (queue.empty()) idle.notify_all();
        }
    }
};

namespace
{
// Never destroyed: a static destructor must not join a thread (DLL unload on
// Windows), and a worker still running at process exit must find it intact.
BackgroundWorker& Worker()
{
    static BackgroundWorker* worker = new BackgroundWorker;
    return *worker;
}

// Read once, by the first submit (on a host thread), so that the worker never
// reads the environment while a host thread may be changing it.
const std::string& TestGatePath()
{
    static const std::string path = []
    {
        const char* gate = std::getenv("FX_LOAD_GATE");
        return std::string(gate ? gate : "");
    }();
    return path;
}
} // namespace

void SubmitBackground(std::shared_ptr<BackgroundJob> job)
{
    if (!job) return;
    TestGatePath();
    ffgl::SetBackgroundStop(&StopBackground);
    BackgroundWorker& w = Worker();
    std::lock_guard<std::mutex> guard(w.lock);
    w.queue.push_back(std::move(job));
    if (!w.running)
    {
        // A worker that ended on its own is past its last use of the lock.
        if (w.thread.joinable()) w.thread.join();
        try
        {
            w.thread = std::thread([&w] { w.Loop(); });
            w.running = true;
        }
        catch (...)
        {
            // No thread: the job stays queued until a later submit starts one.
        }
    }
    w.wake.notify_one();
}

bool WaitBackgroundIdle(double timeoutSeconds)
{
    BackgroundWorker& w = Worker();
    std::unique_lock<std::mutex> guard(w.lock);
    return w.idle.wait_for(guard, std::chrono::duration<double>(timeoutSeconds),
                           [&] { return w.queue.empty() && !w.busy; });
}

void StopBackground()
{
    BackgroundWorker& w = Worker();
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(w.lock);
        for (auto& job : w.queue)
        {
            job->Cancel();
            BackgroundWorker::Finish(*job);
        }
        w.queue.clear();
        w.stopping = true;
        thread = std::move(w.thread);
        w.wake.notify_all();
    }
    if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> guard(w.lock);
    w.stopping = false;
    w.running = false;
}

size_t BackgroundJobsPending()
{
    BackgroundWorker& w = Worker();
    std::lock_guard<std::mutex> guard(w.lock);
    return w.queue.size() + (w.busy ? 1 : 0);
}

void WaitAtTestGate(const BackgroundJob& job)
{
    const std::string& gate = TestGatePath();
    if (gate.empty()) return;
    for (;;)
    {
        if (job.Cancelled()) return;
        std::FILE* f = std::fopen(gate.c_str(), "rb");
        if (!f) return;
        std::fclose(f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
} // namespace fxbrand
