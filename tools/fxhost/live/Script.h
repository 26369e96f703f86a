#pragma once
// Scripted events for the live window: one command a line, run at frame
// boundaries (the commands are listed with LiveOptions::script).
#include <string>
#include <vector>

namespace fxhost
{
struct Command
{
    int line = 0;
    std::string verb, arg, rest; // "set NAME VALUE": arg NAME, rest VALUE
};

// Reads and checks the verbs of a script; `error` names the file and line.
bool ReadScript(const std::string& path, std::vector<Command>& commands, std::string& error);
} // namespace fxhost
