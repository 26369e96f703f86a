/*
 * Serves folder lookup, directory listing, file status, clocks and the current GL context from
 * POSIX, EGL and GLX calls. Folder lookups start from GetEnv on every call and cache nothing, so a
 * changed variable shows at the next call. They build paths from text alone and do not test that a
 * folder exists. Failures come back as false, null or an empty string, not as exceptions of their
 * own.
 */
#include "platform/Platform.h"

#include <EGL/egl.h>
#include <GL/glx.h>
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstdlib>

namespace fxplat
{
std::string GetEnv(const char* name, bool* found)
{
    const char* v = name ? std::getenv(name) : nullptr;
    if (found) *found = v != nullptr;
    return v ? std::string(v) : std::string();
}

static std::string Home()
{
    return GetEnv("HOME");
}

static std::string StripTrailing(std::string p)
{
    // Stops at one character so that the root "/" survives; "/a//" becomes "/a".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

std::string DocumentsFolder()
{
    std::string d = GetEnv("XDG_DOCUMENTS_DIR");
    if (!d.empty()) return StripTrailing(d);
    std::string h = Home();
    return h.empty() ? std::string() : StripTrailing(h) + "/Documents";
}

std::vector<std::string> FontFolders()
{
    std::vector<std::string> out;
    bool found = false;
    std::string dirs = GetEnv("XDG_DATA_DIRS", &found);
    // A variable set to nothing counts as unset here, so the default list applies to both.
    if (!found || dirs.empty()) dirs = "/usr/local/share:/usr/share";
    size_t start = 0;
    // Each pass takes the text up to the next colon, and empty parts add no folder: "/a::/b" gives
    // "/a/fonts" and "/b/fonts". The last part ends at dirs.size(), which puts start one past it
    // and ends the loop.
    while (start <= dirs.size())
    {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string d = dirs.substr(start, end - start);
        if (!d.empty()) out.push_back(StripTrailing(d) + "/fonts");
        start = end + 1;
    }
    std::string dataHome = GetEnv("XDG_DATA_HOME");
    std::string home = Home();
    if (dataHome.empty() && !home.empty()) dataHome = StripTrailing(home) + "/.local/share";
    if (!dataHome.empty()) out.push_back(StripTrailing(dataHome) + "/fonts");
    if (!home.empty()) out.push_back(StripTrailing(home) + "/.fonts");
    return out;
}

char PathSeparator()
{
    return '/';
}

std::string JoinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool ListDirectory(const std::string& dir, std::vector<DirEntry>& out, size_t maxEntries)
{
    out.clear();
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    // The cap is tested before each read, so a longer folder is cut short and still returns true.
    // Entries keep the order readdir gives, which is not sorted.
    while (out.size() < maxEntries)
    {
        dirent* e = readdir(d);
        if (!e) break;
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        DirEntry de;
        de.name = name;
        unsigned char t = e->d_type;
        // Some file systems report no type, and a link reports only itself, so stat follows the
        // path to its target. A dangling link is still listed, with both flags false.
        if (t == DT_UNKNOWN || t == DT_LNK)
        {
            struct stat st;
            if (stat(JoinPath(dir, name).c_str(), &st) == 0)
            {
                de.isDir = S_ISDIR(st.st_mode);
                de.isFile = S_ISREG(st.st_mode);
            }
        }
        else
        {
            de.isDir = t == DT_DIR;
            de.isFile = t == DT_REG;
        }
        out.push_back(std::move(de));
    }
    closedir(d);
    return true;
}

bool StatPath(const std::string& path, FileInfo& out)
{
    out = FileInfo();
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    out.exists = true;
    out.isFile = S_ISREG(st.st_mode);
    out.isDir = S_ISDIR(st.st_mode);
    out.size = static_cast<uint64_t>(st.st_size);
    out.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

FILE* OpenFile(const std::string& path, const char* mode)
{
    if (path.empty() || !mode) return nullptr;
    return std::fopen(path.c_str(), mode);
}

std::tm LocalTimeNow()
{
    std::time_t t = std::time(nullptr);
    std::tm out{};
    // The _r form fills the caller's struct instead of the shared static one, so other threads
    // cannot overwrite the result.
    localtime_r(&t, &out);
    return out;
}

int64_t MonotonicNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void* CurrentGLContext()
{
    // Headless hosts make an EGL context current; a window on X11 (GLFW's
    // default there) has a GLX one, which EGL does not see.
    if (EGLContext egl = eglGetCurrentContext()) return reinterpret_cast<void*>(egl);
    return reinterpret_cast<void*>(glXGetCurrentContext());
}

void DebugOutput(const char* message)
{
    if (message) std::fputs(message, stderr);
}
} // namespace fxplat
