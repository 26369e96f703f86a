/*
 * Serves the same platform calls from Windows: the environment, file status and file opening go
 * through UTF-16, while directory listing uses the narrow calls and the ANSI code page. UTF-8
 * strings enter and leave through the conversions of WinText.h. Folder lookups read the
 * environment or the shell afresh on each call, and failures return false, null or an empty
 * string.
 */
#include "platform/Platform.h"

#include "platform/win32/WinText.h"

#include <windows.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cwchar>

namespace fxplat
{
std::string GetEnv(const char* name, bool* found)
{
    if (found) *found = false;
    if (!name || !*name) return std::string();
    // The process environment block, read live and in UTF-16, so a value set
    // by the host after load is seen and non-ASCII values arrive intact.
    const std::wstring wname = ToWideText(name);
    std::wstring value(256, L'\0');
    // The value can grow between two calls, so a longer one is retried with the size just
    // reported. After four short buffers the variable is reported as not found.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        // A return of 0 means either an empty value or a failure, and only the last error tells
        // them apart. It is cleared first so that an older error is not mistaken for this call's.
        SetLastError(ERROR_SUCCESS);
        DWORD n =
            GetEnvironmentVariableW(wname.c_str(), &value[0], static_cast<DWORD>(value.size()));
        if (n == 0)
        {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::string();
            if (found) *found = true; // set, but empty
            return std::string();
        }
        // On success n leaves out the terminator, so it is below the buffer size. A value of 300
        // characters first returns 301 against 256, then 300 against 301.
        if (n < value.size())
        {
            value.resize(n);
            if (found) *found = true;
            return FromWideText(value);
        }
        value.assign(n, L'\0'); // n counts the terminator when the buffer was short
    }
    return std::string();
}

std::string DocumentsFolder()
{
    // Looked up at run time so the module does not depend on shell32 at load.
    using GetFolderPathFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    HMODULE shell = LoadLibraryA("shell32.dll");
    if (!shell) return std::string();
    auto getFolderPath = reinterpret_cast<GetFolderPathFn>(
        reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
    std::string out;
    wchar_t path[MAX_PATH] = {};
    const int kPersonalFolder = 5; // CSIDL_PERSONAL: the user's Documents
    if (getFolderPath && SUCCEEDED(getFolderPath(nullptr, kPersonalFolder, nullptr, 0, path)))
    {
        path[MAX_PATH - 1] = L'\0';
        out = FromWideText(path);
        // Three characters are kept so that a drive root such as "C:\" does not become "C:", which
        // means the current folder on that drive.
        while (out.size() > 3 && (out.back() == '\\' || out.back() == '/'))
            out.pop_back();
    }
    // The function pointer must not be called past this point; out already holds its own copy of
    // the path.
    FreeLibrary(shell);
    return out;
}

std::vector<std::string> FontFolders()
{
    std::vector<std::string> out;
    std::string windir = GetEnv("WINDIR");
    if (windir.empty()) windir = "C:\\Windows";
    out.push_back(JoinPath(windir, "Fonts"));
    const std::string local = GetEnv("LOCALAPPDATA");
    if (!local.empty()) out.push_back(JoinPath(local, "Microsoft\\Windows\\Fonts"));
    return out;
}

char PathSeparator()
{
    return '\\';
}

std::string JoinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty()) return name;
    if (dir.back() == '\\' || dir.back() == '/') return dir + name;
    return dir + "\\" + name;
}

bool ListDirectory(const std::string& dir, std::vector<DirEntry>& out, size_t maxEntries)
{
    out.clear();
    std::string ansiDir;
    // A folder name with no exact ANSI form is refused here, before the search could match some
    // other folder.
    if (dir.empty() || !ToAnsiText(dir, ansiDir)) return false;
    const std::string pattern = JoinPath(ansiDir, "*");
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    do
    {
        // Reaching the cap ends the listing early but still returns true, and the break leads to
        // FindClose as the normal end does.
        if (out.size() >= maxEntries) break;
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        DirEntry e;
        e.name = FromAnsiText(name);
        e.isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Anything that is neither a folder nor a device counts as a file. Links are judged by
        // their own attributes, not by their target's.
        e.isFile = !e.isDir && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
        out.push_back(std::move(e));
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return true;
}

bool StatPath(const std::string& path, FileInfo& out)
{
    out = FileInfo();
    if (path.empty()) return false;
    std::wstring wide = ToWideText(path);
    // The runtime's stat refuses a folder named with a trailing separator.
    while (wide.size() > 3 && (wide.back() == L'\\' || wide.back() == L'/'))
        wide.pop_back();
    struct _stat64 st;
    if (wide.empty() || _wstat64(wide.c_str(), &st) != 0) return false;
    out.exists = true;
    out.isFile = (st.st_mode & _S_IFMT) == _S_IFREG;
    out.isDir = (st.st_mode & _S_IFMT) == _S_IFDIR;
    out.size = static_cast<uint64_t>(st.st_size);
    // The runtime gives whole seconds, so two changes within the same second yield the same
    // mtimeNs.
    out.mtimeNs = static_cast<int64_t>(st.st_mtime) * 1000000000LL;
    return true;
}

FILE* OpenFile(const std::string& path, const char* mode)
{
    if (path.empty() || !mode) return nullptr;
    const std::wstring wide = ToWideText(path);
    const std::wstring wmode = ToWideText(mode);
    // Text that could not be converted comes back empty, and is treated as a failed open.
    if (wide.empty() || wmode.empty()) return nullptr;
    return _wfopen(wide.c_str(), wmode.c_str());
}

std::tm LocalTimeNow()
{
    std::time_t t = std::time(nullptr);
    std::tm out{};
    if (localtime_s(&out, &t) != 0) out = std::tm{};
    return out;
}

int64_t MonotonicNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void* CurrentGLContext()
{
    return reinterpret_cast<void*>(wglGetCurrentContext());
}

void DebugOutput(const char* message)
{
    if (message) OutputDebugStringA(message);
}
} // namespace fxplat
