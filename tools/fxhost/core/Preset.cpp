/*
 * Turns a plug-in's parameter values into preset text, and preset text back into assignments.
 * Saving runs through FormatPreset and then WriteTextFile; loading runs through ReadPreset, which
 * checks names against the module but sets nothing, so the caller applies the result to an
 * instance. Quote and Unquote must stay inverses: an escape added to one needs its match in the
 * other, or saved text no longer loads.
 */
#include "core/Preset.h"

#include "core/Instance.h"
#include "core/Module.h"
#include "core/Video.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fxhost
{
namespace
{
std::string Quote(const std::string& s)
{
    std::string o = "\"";
    for (char c : s)
    {
        switch (c)
        {
        case '"':
            o += "\\\"";
            break;
        case '\\':
            o += "\\\\";
            break;
        case '\n':
            o += "\\n";
            break;
        case '\t':
            o += "\\t";
            break;
        case '\r':
            o += "\\r";
            break;
        default:
            o += c;
        }
    }
    return o + "\"";
}

// The inside of a quoted value; false when the quotes or an escape are broken.
bool Unquote(const std::string& s, std::string& out)
{
    out.clear();
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    for (size_t i = 1; i + 1 < s.size(); ++i)
    {
        char c = s[i];
        if (c == '"') return false;
        if (c != '\\')
        {
            out += c;
            continue;
        }
        // A backslash just before the final quote escapes it, so nothing closes the value: "a\"
        // has size 4 and fails here at i = 2.
        if (i + 2 >= s.size()) return false;
        switch (s[++i])
        {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

std::string Trim(const std::string& s)
{
    // Files are read in binary mode, so CRLF line ends leave a \r that has to go here.
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::string Number(float v)
{
    // The shortest text that reads back as the same float.
    char buf[32];
    // Nine significant digits are enough for every finite float. 0.5 passes at six digits; one
    // third fails at six and seven and becomes 0.33333334 at eight.
    for (int digits = 6; digits <= 9; ++digits)
    {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return buf;
}
} // namespace

bool ReadPreset(const std::string& path, const Module& module, std::vector<std::string>& sets,
                std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    struct stat st;
    if (!in || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        error = "cannot read preset " + path;
        return false;
    }
    std::string line;
    int number = 0;
    std::vector<std::string> out;
    while (std::getline(in, line))
    {
        ++number;
        const std::string where = "preset " + path + " line " + std::to_string(number) + ": ";
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        // The first = splits the line, so a value may hold more of them: Top_Bar = "A=B" gives
        // Top_Bar=A=B.
        size_t eq = t.find('=');
        if (eq == std::string::npos)
        {
            error = where + "expected NAME = VALUE";
            return false;
        }
        std::string name = Trim(t.substr(0, eq)), value = Trim(t.substr(eq + 1));
        int index = module.Find(name);
        if (index < 0)
        {
            error = where + "unknown parameter \"" + name + "\"";
            return false;
        }
        // Quotes are accepted for other parameters too, because FormatPreset writes option labels
        // quoted.
        if (!value.empty() && value[0] == '"')
        {
            std::string raw;
            if (!Unquote(value, raw))
            {
                error = where + "broken quoted value for \"" + name + "\"";
                return false;
            }
            value = raw;
        }
        else if (module.Params()[static_cast<size_t>(index)].IsText())
        {
            error = where + "the value of \"" + name + "\" must be in double quotes";
            return false;
        }
        out.push_back(name + "=" + value);
    }
    // Added only once the whole file has parsed, so a failure leaves the caller's list as it was.
    sets.insert(sets.end(), out.begin(), out.end());
    return true;
}

std::string FormatPreset(const Module& module, const Instance& instance)
{
    std::ostringstream o;
    o << "# fxhost preset: " << module.Info().name << " (" << module.Info().id << ")\n";
    for (const ParamInfo& p : module.Params())
    {
        o << p.name << " = ";
        if (p.IsText())
        {
            o << Quote(instance.GetText(p.name)) << "\n";
            continue;
        }
        const float v = instance.Get(p.name);
        std::string label;
        // The match is exact, and among equal element values the last label wins. A value between
        // elements is written as a number.
        for (size_t e = 0; e < p.elements.size(); ++e)
            if (p.elementValues[e] == v) label = p.elements[e];
        if (!label.empty())
            o << Quote(label) << "\n";
        else
            o << Number(v) << "\n";
    }
    return o.str();
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error)
{
    if (!MakeParentDirs(path, error)) return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    // Closing flushes the buffer, so a late write error shows in the state tested next.
    f.close();
    if (!f)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Four digits is a minimum width, so 9999 is followed by 10000. Nothing is created here: until the
// caller writes the file, a second call returns the same name.
std::string NextFreeName(const std::string& stem, const std::string& ext)
{
    for (int i = 1;; ++i)
    {
        char num[16];
        std::snprintf(num, sizeof num, "-%04d", i);
        std::string p = stem + num + ext;
        struct stat st;
        if (stat(p.c_str(), &st) != 0) return p;
    }
}
} // namespace fxhost
