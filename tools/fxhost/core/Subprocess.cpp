/*
 * Starts a program with posix_spawnp, exchanges bytes with it over pipes and collects its exit
 * status. Start leaves this side's pipe ends in inFd and outFd and the error file in errFd, and
 * the read and write methods work on those. A pid above 0 means a child not yet reaped; Wait
 * resets it, so a later Wait or Kill touches no process. Read the output before Wait, which closes
 * both pipes; the error file stays readable until the object is destroyed.
 */
#include "core/Subprocess.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fxhost
{
namespace
{
void CloseFd(int& fd)
{
    if (fd >= 0) close(fd);
    // With -1 stored, a second call does nothing instead of closing an unrelated file that has
    // since been given the same number.
    fd = -1;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}
} // namespace

Subprocess::~Subprocess()
{
    if (pid > 0) Kill();
    CloseFd(inFd);
    CloseFd(outFd);
    CloseFd(errFd);
}

bool Subprocess::Start(const std::vector<std::string>& argv, const Options& options,
                       std::string& error)
{
    if (argv.empty())
    {
        error = "no program given";
        return false;
    }
    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
    auto closeAll = [&]
    {
        for (int* p : {inPipe, outPipe})
            for (int i = 0; i < 2; ++i)
                if (p[i] >= 0) close(p[i]);
    };
    // Close-on-exec keeps this side's ends out of the child. A child holding the write end of its
    // own input would never see it end. The copies made by dup2 below lose the flag, so they
    // survive.
    if ((options.pipeStdin && pipe2(inPipe, O_CLOEXEC) != 0) ||
        (options.pipeStdout && pipe2(outPipe, O_CLOEXEC) != 0))
    {
        error = std::string("cannot create a pipe: ") + strerror(errno);
        closeAll();
        return false;
    }
    if (options.captureStderr)
    {
        char path[] = "/tmp/fxhost-stderr-XXXXXX";
        errFd = mkostemp(path, O_CLOEXEC);
        if (errFd < 0)
        {
            error = std::string("cannot create a temporary file: ") + strerror(errno);
            closeAll();
            return false;
        }
        // The file has no name from here on and vanishes with its last open descriptor, however
        // the processes end.
        unlink(path);
    }

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (options.pipeStdin)
        posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
    else
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (options.pipeStdout) posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&fa, errFd, 2);

    // The child must not inherit an ignored SIGPIPE: ffmpeg relies on it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t def;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    sigaddset(&def, SIGINT);
    posix_spawnattr_setsigdefault(&attr, &def);
    // Without this flag the set of signals above would be ignored.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> envStore;
    for (char** e = environ; e && *e; ++e)
        envStore.emplace_back(*e);
    for (const std::string& x : options.extraEnv)
    {
        // The key keeps its "=", so "A=1" replaces "A=0" but leaves "AB=2" alone.
        std::string key = x.substr(0, x.find('=') + 1);
        for (auto it = envStore.begin(); it != envStore.end();)
            it = it->compare(0, key.size(), key) == 0 ? envStore.erase(it) : it + 1;
        envStore.push_back(x);
    }
    // These arrays point into the strings of envStore and argStore, which must not change or go
    // away before the spawn.
    std::vector<char*> envp, args;
    for (std::string& s : envStore)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore(argv);
    for (std::string& s : argStore)
        args.push_back(s.data());
    args.push_back(nullptr);

    int rc = posix_spawnp(&pid, args[0], &fa, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // The child has its own copies now. If this side kept the write end of the output pipe,
    // ReadAll would never reach the end of the data.
    if (inPipe[0] >= 0) close(inPipe[0]);
    if (outPipe[1] >= 0) close(outPipe[1]);
    // posix_spawnp returns the error number itself, hence strerror(rc) and not errno.
    if (rc != 0)
    {
        pid = -1;
        if (inPipe[1] >= 0) close(inPipe[1]);
        if (outPipe[0] >= 0) close(outPipe[0]);
        error = "cannot run " + argv[0] + ": " + strerror(rc);
        return false;
    }
    inFd = inPipe[1];
    outFd = outPipe[0];
    return true;
}

bool Subprocess::Write(const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    // A pipe may take only part of the data, so it goes on from where the last write stopped. With
    // the input closed, it returns true only for an empty write.
    while (size > 0 && inFd >= 0)
    {
        ssize_t n = write(inFd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return size == 0;
}

size_t Subprocess::ReadFull(void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    size_t got = 0;
    while (got < size && outFd >= 0)
    {
        ssize_t n = read(outFd, p + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        // End of data and a read error both end the loop; the caller sees a short count.
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

std::string Subprocess::ReadAll()
{
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = ReadFull(buf, sizeof buf)) > 0)
        s.append(buf, n);
    return s;
}

void Subprocess::CloseStdin()
{
    CloseFd(inFd);
}

int Subprocess::Wait()
{
    // A child that reads its input to the end would otherwise never finish, and neither would the
    // wait.
    CloseFd(inFd);
    if (pid > 0)
    {
        int st = 0;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR)
        {
        }
        // A child killed by SIGKILL (9) gives 137. The value is kept, so a second Wait returns it
        // again.
        status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
        pid = -1;
    }
    CloseFd(outFd);
    return status;
}

void Subprocess::Kill()
{
    if (pid > 0) kill(pid, SIGKILL);
    Wait();
}

std::string Subprocess::Stderr() const
{
    std::string s;
    if (errFd < 0) return s;
    char buf[4096];
    ssize_t n;
    off_t off = 0;
    // pread leaves the file offset alone, which the child shares, so this can be called
    // repeatedly. Reading stops at about 1 MiB.
    while ((n = pread(errFd, buf, sizeof buf, off)) > 0 && s.size() < (1u << 20))
    {
        s.append(buf, static_cast<size_t>(n));
        off += n;
    }
    return s;
}

std::string Subprocess::LastErrorLine() const
{
    // Trimmed first, so that "a\nb\n" gives "b" and not the empty text after the last line break.
    std::string all = Trim(Stderr());
    size_t nl = all.find_last_of('\n');
    return Trim(nl == std::string::npos ? all : all.substr(nl + 1));
}

int RunProgram(const std::vector<std::string>& argv, std::string& out, std::string& err,
               const std::vector<std::string>& extraEnv)
{
    Subprocess p;
    Subprocess::Options o;
    o.pipeStdout = true;
    o.extraEnv = extraEnv;
    if (!p.Start(argv, o, err)) return -1;
    // Output is drained before the wait, since a child blocked on a full pipe would never exit.
    out = p.ReadAll();
    int rc = p.Wait();
    err = p.Stderr();
    return rc;
}
} // namespace fxhost
