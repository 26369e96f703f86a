/*
 * Puts a pipe in place of standard error, while a thread copies what arrives to the original
 * descriptor and picks out report lines for Latest. Nothing is captured until Start succeeds; Stop
 * restores the descriptor, then joins the thread. The mutex guards the one string that both sides
 * touch.
 */
#include "live/StageTap.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace fxhost
{
StageTap::~StageTap()
{
    Stop();
}

bool StageTap::Start()
{
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    std::fflush(stderr);
    original = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (original < 0 || dup2(p[1], STDERR_FILENO) < 0)
    {
        close(p[0]);
        close(p[1]);
        if (original >= 0) close(original);
        original = -1;
        return false;
    }
    // Descriptor 2 is now this process's write end, so restoring it in Stop can end the read;
    // keeping this copy open would leave the join waiting.
    close(p[1]);
    readEnd = p[0];
    pump = std::thread([this] { Pump(); });
    return true;
}

void StageTap::Stop()
{
    if (original < 0) return;
    std::fflush(stderr);
    // Standard error back to where it was; that closes the pipe's last write
    // end, and the pump sees the end.
    dup2(original, STDERR_FILENO);
    if (pump.joinable()) pump.join();
    close(original);
    close(readEnd);
    original = readEnd = -1;
}

std::string StageTap::Latest()
{
    std::lock_guard<std::mutex> g(lock);
    return latest;
}

void StageTap::Pump()
{
    std::string line;
    char buf[4096];
    for (;;)
    {
        ssize_t n = read(readEnd, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t off = 0; off < n;)
        {
            ssize_t w = write(original, buf + off, static_cast<size_t>(n - off));
            if (w <= 0) break;
            off += w;
        }
        for (ssize_t i = 0; i < n; ++i)
        {
            if (buf[i] != '\n')
            {
                // Text past 4096 characters is dropped from the match only. The line outlives each
                // read, so a report split across two chunks is still found.
                if (line.size() < 4096) line += buf[i];
                continue;
            }
            const char* prefix = "passes ms: ";
            if (line.compare(0, std::strlen(prefix), prefix) == 0)
            {
                std::lock_guard<std::mutex> g(lock);
                latest = line.substr(std::strlen(prefix));
            }
            line.clear();
        }
    }
}
} // namespace fxhost
