// File reading shared by every platform, on top of each platform's StatPath
// and OpenFile.
#include "platform/Platform.h"

#include <cstdio>

namespace fxplat
{
bool ReadFileBounded(const std::string& path, uint64_t maxBytes, LargeBytes& out)
{
    out.clear();
    FileInfo info;
    if (!StatPath(path, info) || !info.isFile || info.size > maxBytes) return false;
    FILE* f = OpenFile(path, "rb");
    if (!f) return false;
    out.resize(static_cast<size_t>(info.size));
    size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
    // One byte past the size read at stat time catches a file that grew.
    bool ok = got == out.size() && std::fgetc(f) == EOF && !std::ferror(f);
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}
} // namespace fxplat
