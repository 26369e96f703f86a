#pragma once
// The fxhost command line: `info`, `render` (the default) and `bench`.
// Exit codes: 0 success, 1 a failure while working, 2 a malformed command line.
#include <iosfwd>
#include <string>
#include <vector>

namespace fxhost
{
int RunCli(int argc, char** argv);

// The same with explicit streams, for tests.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
} // namespace fxhost
