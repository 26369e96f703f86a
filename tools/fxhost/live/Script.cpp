/*
 * Parses a script file into a list of commands and checks only their form: a known verb followed
 * by an argument. Whether the argument makes sense is left to the code that runs them. Reading
 * stops at the first bad line, and commands read before it stay in the vector.
 */
#include "live/Script.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fxhost
{
bool ReadScript(const std::string& path, std::vector<Command>& commands, std::string& error)
{
    std::ifstream in(path);
    if (!in)
    {
        error = "cannot read script " + path;
        return false;
    }
    std::string text;
    int number = 0;
    while (std::getline(in, text))
    {
        ++number;
        // Files with CRLF line ends would otherwise carry the carriage return into the last value.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        size_t a = text.find_first_not_of(" \t");
        if (a == std::string::npos || text[a] == '#') continue;
        Command c;
        c.line = number;
        std::istringstream words(text.substr(a));
        words >> c.verb >> c.arg;
        // "set NAME VALUE": the value is the rest of the line, spaces and all.
        size_t at = text.find(c.arg, text.find(c.verb, a) + c.verb.size());
        // Exactly one separator is dropped: "set Gain 0.5" finds "Gain" at 4 and takes the rest
        // from 9, while further spaces remain part of the value.
        if (!c.arg.empty() && at != std::string::npos && at + c.arg.size() < text.size())
            c.rest = text.substr(at + c.arg.size() + 1);
        static const char* verbs[] = {"frames", "set", "reset", "key", "panel", "window", "resize"};
        if (std::none_of(std::begin(verbs), std::end(verbs),
                         [&](const char* v) { return c.verb == v; }) ||
            c.arg.empty())
        {
            error = "script " + path + " line " + std::to_string(number) + ": cannot read \"" +
                    text + "\"";
            return false;
        }
        commands.push_back(c);
    }
    return true;
}
} // namespace fxhost
