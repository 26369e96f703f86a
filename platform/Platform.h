#pragma once
// The operating-system services the framework uses, behind one header.
// platform/posix/ implements them for Linux and macOS hosts, platform/win32/
// for Windows. Paths are UTF-8 everywhere; the Windows layer converts them to
// UTF-16 for its file calls.
//
// Every folder the module looks in comes from here, and every one of them can
// be pointed elsewhere through the environment (tests use temporary folders):
//   Documents folder   XDG_DOCUMENTS_DIR, else $HOME/Documents
//                      (Windows: SHGetFolderPathW, found in shell32.dll at run time)
//   font folders       each of XDG_DATA_DIRS (default /usr/local/share:/usr/share)
//                      + "/fonts", then XDG_DATA_HOME (default $HOME/.local/share)
//                      + "/fonts", then $HOME/.fonts
//                      (Windows: %WINDIR%\Fonts, default C:\Windows\Fonts, then
//                      %LOCALAPPDATA%\Microsoft\Windows\Fonts)
#include "platform/LargeBytes.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace fxplat
{
// Environment variable; `found` tells an empty value from an unset one.
std::string GetEnv(const char* name, bool* found = nullptr);

// The user's Documents folder (no trailing separator), or "" when unknown.
std::string DocumentsFolder();

// Folders holding installed fonts: the system's first, then the user's.
std::vector<std::string> FontFolders();

// The separator this platform's paths use.
char PathSeparator();
std::string JoinPath(const std::string& dir, const std::string& name);

struct DirEntry
{
    std::string name; // file name only
    bool isDir = false;
    bool isFile = false;
};
// Lists `dir` (without "." and ".."), at most `maxEntries` entries. False when
// the folder cannot be opened.
bool ListDirectory(const std::string& dir, std::vector<DirEntry>& out, size_t maxEntries = 100000);

struct FileInfo
{
    bool exists = false;
    bool isFile = false;
    bool isDir = false;
    uint64_t size = 0;
    int64_t mtimeNs = 0; // modification time, nanoseconds since the epoch
};
// Status of a path (UTF-8). False when it does not exist or cannot be read.
bool StatPath(const std::string& path, FileInfo& out);

// fopen with a UTF-8 path.
FILE* OpenFile(const std::string& path, const char* mode);

// Reads a whole regular file of at most `maxBytes` bytes. False (and `out`
// empty) when it is missing, not a regular file, larger, or unreadable.
bool ReadFileBounded(const std::string& path, uint64_t maxBytes, LargeBytes& out);

// Local calendar time now.
std::tm LocalTimeNow();

// Monotonic clock in nanoseconds.
int64_t MonotonicNs();

// Identity of the GL context current on this thread (null when none): the
// EGL context, else the GLX one.
void* CurrentGLContext();

// A line for an attached debugger (stderr here, OutputDebugString on Windows).
void DebugOutput(const char* message);
} // namespace fxplat
