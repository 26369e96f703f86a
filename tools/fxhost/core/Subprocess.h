#pragma once
// A child program (ffmpeg, ffprobe, fxhost itself) started without a shell,
// so file names need no quoting. Its standard input and output can be pipes;
// its standard error goes to a temporary file that is read after it ends, so
// a chatty child can never block on a full pipe.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace fxhost
{
class Subprocess
{
  public:
    struct Options
    {
        bool pipeStdin = false;
        bool pipeStdout = false;
        bool captureStderr = true; // else inherited
        // Extra environment entries "NAME=VALUE" on top of ours.
        std::vector<std::string> extraEnv;
    };

    Subprocess() = default;
    ~Subprocess(); // kills and reaps a child still running
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    // argv[0] is looked up in PATH. `error` says why it could not start.
    bool Start(const std::vector<std::string>& argv, const Options& options, std::string& error);

    // Writes all bytes to the child's standard input; false when it has gone.
    bool Write(const void* data, size_t size);
    // Reads exactly `size` bytes; returns the count read (less at end of data).
    size_t ReadFull(void* data, size_t size);
    // Reads the child's standard output to its end.
    std::string ReadAll();
    void CloseStdin();

    // Waits for the child; the exit code, or 128 + signal, or -1.
    int Wait();
    void Kill(); // SIGKILL + reap
    bool Running() const { return pid > 0; }
    pid_t Pid() const { return pid; }

    // What the child wrote to its standard error (after Wait).
    std::string Stderr() const;
    // The last non-empty line of Stderr(), for one-line error messages.
    std::string LastErrorLine() const;

  private:
    pid_t pid = -1;
    int inFd = -1, outFd = -1, errFd = -1;
    int status = -1;
};

// Runs a program to its end and returns its exit code (-1 when it could not
// start); its standard output lands in `out`, its standard error in `err`.
int RunProgram(const std::vector<std::string>& argv, std::string& out, std::string& err,
               const std::vector<std::string>& extraEnv = {});
} // namespace fxhost
