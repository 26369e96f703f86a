// The Windows host starts no child programs: video input and output through
// ffmpeg are Linux-only, and every call here says so.
#include "core/Subprocess.h"

namespace fxhost
{
Subprocess::~Subprocess() = default;

bool Subprocess::Start(const std::vector<std::string>& argv, const Options&, std::string& error)
{
    error = "the Windows build of fxhost does not run " +
            (argv.empty() ? std::string("child programs") : argv[0]) +
            "; use PNG output and the built-in scene";
    return false;
}

bool Subprocess::Write(const void*, size_t)
{
    return false;
}

size_t Subprocess::ReadFull(void*, size_t)
{
    return 0;
}

std::string Subprocess::ReadAll()
{
    return std::string();
}

void Subprocess::CloseStdin() {}

int Subprocess::Wait()
{
    return -1;
}

void Subprocess::Kill() {}

std::string Subprocess::Stderr() const
{
    return std::string();
}

std::string Subprocess::LastErrorLine() const
{
    return std::string();
}

int RunProgram(const std::vector<std::string>& argv, std::string& out, std::string& err,
               const std::vector<std::string>&)
{
    out.clear();
    err = "not available in the Windows build";
    return -1;
}
} // namespace fxhost
