#pragma once
// The few POSIX calls the host's shared code makes, in their Windows forms.
// Force-included into the Windows build of fxhost only (never the module).
#if defined(_WIN32)
#include <direct.h>
#include <io.h>
#include <process.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <windows.h>

#ifndef PATH_MAX
#define PATH_MAX 260
#endif

// Sets the variable for the runtime's getenv and for the process environment
// block, which the module reads.
inline int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && getenv(name)) return 0;
    SetEnvironmentVariableA(name, value);
    return _putenv_s(name, value);
}

inline char* realpath(const char* path, char* resolved)
{
    return _fullpath(resolved, path, PATH_MAX);
}

inline int fx_mkdir(const char* path, int)
{
    return _mkdir(path);
}
#define mkdir(path, mode) fx_mkdir(path, mode)
#endif
