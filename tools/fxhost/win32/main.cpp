// fxhost for Windows: the same commands as on Linux (bench and video aside).
// Arguments are read in UTF-16 and handed on as UTF-8, so module, logo and
// output paths may hold any characters.
#include "core/Cli.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

int main()
{
    int argc = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!wide) return 2;
    std::vector<std::string> utf8;
    for (int i = 0; i < argc; ++i)
    {
        int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string s(n > 0 ? static_cast<size_t>(n) : 1, '\0');
        if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &s[0], n, nullptr, nullptr);
        s.resize(s.find('\0'));
        utf8.push_back(std::move(s));
    }
    LocalFree(wide);
    std::vector<char*> argv;
    for (std::string& s : utf8)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);
    return fxhost::RunCli(argc, argv.data());
}
