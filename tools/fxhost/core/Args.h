#pragma once
// The argument walker every fxhost command parses its line with:
// "--name value" and "--name=value", flags, and plain words.
#include <cstdlib>
#include <string>
#include <vector>

namespace fxhost
{
class Args
{
  public:
    Args(const std::vector<std::string>& a, size_t from) : args(a), i(from) {}
    bool Done() const { return i >= args.size(); }
    const std::string& Peek() const { return args[i]; }

    // True (and the value) when the current argument is `name`.
    bool Option(const char* name, std::string& value, std::string& error)
    {
        const std::string& a = args[i];
        const std::string n = name;
        if (a.compare(0, n.size() + 1, n + "=") == 0)
        {
            value = a.substr(n.size() + 1);
            ++i;
            return true;
        }
        if (a != n) return false;
        if (i + 1 >= args.size())
        {
            error = n + " needs a value";
            ++i;
            return true;
        }
        value = args[i + 1];
        i += 2;
        return true;
    }
    bool Flag(const char* name)
    {
        if (args[i] != name) return false;
        ++i;
        return true;
    }
    std::string Take() { return args[i++]; }

  private:
    const std::vector<std::string>& args;
    size_t i;
};

// A whole number from lo to hi, nothing else on the line.
inline bool ParseCount(const std::string& text, int lo, int hi, int& value)
{
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < lo || v > hi) return false;
    value = static_cast<int>(v);
    return true;
}
} // namespace fxhost
