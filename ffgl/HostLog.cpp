/*
 * Formats messages and passes them to the host's function through one token bucket shared by all
 * threads. Marked threads store their lines in a fixed array instead, and FlushHostLog later sends
 * those through HostLog on the calling thread. The limiter and the kept lines have separate locks,
 * and the flush releases the second before taking the first.
 */
#include "ffgl/HostLog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace ffgl
{
namespace
{
constexpr int64_t kRefillNs = 1000000000; // one line per second after the burst

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Limiter
{
    std::mutex lock;
    double tokens = kHostLogBurst;
    int64_t lastNs = 0;
    unsigned dropped = 0;

    void Reset()
    {
        tokens = kHostLogBurst;
        lastNs = NowNs();
        dropped = 0;
    }

    // True when a line may go out now; counts the ones that may not.
    bool Take(unsigned& droppedBefore)
    {
        const int64_t now = NowNs();
        // Refills one token per second, up to the burst. With 0.4 tokens left and 0.5 s gone by,
        // the bucket holds 0.9, so the line is dropped; 0.1 s later one can pass.
        if (now > lastNs)
            tokens = std::min<double>(kHostLogBurst, tokens + static_cast<double>(now - lastNs) /
                                                                  static_cast<double>(kRefillNs));
        lastNs = now;
        if (tokens < 1.0)
        {
            ++dropped;
            return false;
        }
        tokens -= 1.0;
        droppedBefore = dropped;
        dropped = 0;
        return true;
    }
};

std::atomic<HostLogFunction>& Function()
{
    static std::atomic<HostLogFunction> fn{nullptr};
    return fn;
}

Limiter& Limit()
{
    static Limiter limiter;
    return limiter;
}

thread_local bool tlKeep = false;

// Lines from the module's own threads, waiting for a host thread.
struct Kept
{
    std::mutex lock;
    // Written under the lock, but atomic so that FlushHostLog can see an empty store without
    // locking.
    std::atomic<int> count{0};
    char lines[kHostLogBurst][512];
    unsigned dropped = 0;
};

Kept& KeptLines()
{
    static Kept kept;
    return kept;
}

void Keep(const char* line)
{
    Kept& k = KeptLines();
    std::lock_guard<std::mutex> hold(k.lock);
    const int n = k.count.load(std::memory_order_relaxed);
    if (n >= kHostLogBurst)
    {
        ++k.dropped;
        return;
    }
    std::snprintf(k.lines[n], sizeof k.lines[n], "%s", line);
    k.count.store(n + 1, std::memory_order_release);
}
} // namespace

void KeepHostLogOnThisThread()
{
    tlKeep = true;
}

void FlushHostLog()
{
    Kept& k = KeptLines();
    // A marked thread must not flush, because HostLog would put its lines straight back into the
    // store.
    if (k.count.load(std::memory_order_acquire) == 0 || tlKeep) return;
    // Copied to the stack so that the lock is free while the host's function runs and loading
    // threads can go on logging.
    char lines[kHostLogBurst][512];
    int n = 0;
    unsigned dropped = 0;
    {
        std::lock_guard<std::mutex> hold(k.lock);
        n = k.count.load(std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
            std::memcpy(lines[i], k.lines[i], sizeof lines[i]);
        dropped = k.dropped;
        k.dropped = 0;
        k.count.store(0, std::memory_order_relaxed);
    }
    // The kept text is an argument, not the format, because it may contain percent signs.
    for (int i = 0; i < n; ++i)
        HostLog("%s", lines[i]);
    if (dropped > 0) HostLog("(%u more lines from loading dropped)", dropped);
}

void SetHostLogFunction(HostLogFunction fn)
{
    Limiter& l = Limit();
    std::lock_guard<std::mutex> hold(l.lock);
    l.Reset();
    Function().store(fn);
}

void HostLog(const char* format, ...)
{
    const HostLogFunction fn = Function().load();
    if (!fn || !format) return;
    if (tlKeep)
    {
        // Kept as it comes; the rate limit applies when it is handed over.
        char kept[512];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(kept, sizeof kept, format, args);
        va_end(args);
        if (n >= 0) Keep(kept);
        return;
    }
    Limiter& l = Limit();
    // Held while fn runs, so limited calls to it never overlap. fn must not call HostLog or
    // SetHostLogFunction itself, as this mutex is not recursive.
    std::lock_guard<std::mutex> hold(l.lock);
    unsigned dropped = 0;
    if (!l.Take(dropped)) return;

    char line[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the length the full text needs: a 600-character message gives n = 600,
    // while the buffer holds 511.
    size_t len = std::min(static_cast<size_t>(n), sizeof line - 1);
    for (size_t i = 0; i < len; ++i)
        if (line[i] == '\n' || line[i] == '\r' || line[i] == '\t') line[i] = ' ';
    while (len > 0 && line[len - 1] == ' ')
        line[--len] = '\0';
    // The note gets only the room left: after 500 characters, 11 of its own fit.
    if (dropped > 0)
        std::snprintf(line + len, sizeof line - len, " (%u earlier lines dropped)", dropped);
    fn(line);
}
} // namespace ffgl
