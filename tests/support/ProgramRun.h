#pragma once
// Running fxhost (or any program) from a test, in a temporary folder of its
// own that is removed afterwards.
#include "core/Subprocess.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace testkit
{
struct ProgramRun
{
    int rc = -1;
    std::string out, err;
};

inline ProgramRun Run(const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {})
{
    ProgramRun r;
    r.rc = fxhost::RunProgram(args, r.out, r.err, env);
    return r;
}

class TempDir
{
  public:
    explicit TempDir(const std::string& prefix = "fxhost-test")
    {
        std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};
} // namespace testkit
