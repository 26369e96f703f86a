#pragma once
// Where the logo comes from: the cleaned `Logo` text, or the first of six
// file names found in the user's VeyraFX folders; and when to look again.
//
//   CleanPath        trims what hosts and file drops add around a path.
//   BrandFolders     the VeyraFX folders (also used by the performance log).
//   LogoFileStamp    what tells one version of a file from the next.
//   CheckLogoSource  per frame: at most every 2 s (or at once when the text
//                    changes) decides which file the logo comes from and
//                    whether it must be loaded again.
// No GL here; file status comes from the platform layer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fxbrand
{
// Seconds between two looks at the logo file.
constexpr double kLogoCheckInterval = 2.0;

// The names looked for in each VeyraFX folder, in order.
extern const char* const kLogoDiscoveryNames[6];

// Removes trailing line feeds, carriage returns, spaces and quotes (double and
// single) repeatedly, then leading spaces and quotes, then one leading
// "file://" (nothing else of a file URL is decoded).
std::string CleanPath(const std::string& text);
// The same into `out`, reusing its storage.
void CleanPathInto(const char* text, size_t length, std::string& out);

// UTF-8 to UTF-16 for the wide file calls of a Windows build. Invalid UTF-8 is
// taken as one character per byte (Latin-1) instead. Paths on this platform
// are handed to the file calls as UTF-8 and never need it.
std::u16string ToWide(const std::string& utf8);

// The VeyraFX folders, each ending in the path separator: the Documents folder
// (looked up once per process), then $OneDrive, $USERPROFILE and $PUBLIC, each
// + "/Documents/VeyraFX/". Duplicates stay. The list is built on first use and
// kept once it is not empty (while empty it is rebuilt on every call).
std::vector<std::string> BrandFolders();
void BrandFolders(std::vector<std::string>& out); // reuses `out`'s storage
// The list built from the environment now, without the process-wide memory.
std::vector<std::string> BuildBrandFolders(const std::string& documents);

// mtime in seconds * 1000003 + size + 1; 0 when the status cannot be read or
// the sum before the + 1 is -1.
int64_t LogoFileStamp(const std::string& path);

// The per-instance record of which file the logo came from.
struct LogoWatch
{
    std::string requested;  // cleaned `Logo` text at the last check
    std::string resolved;   // file chosen at the last check ("" when none)
    int64_t stamp = -1;     // its stamp
    double nextCheck = 0.0; // monotonic seconds; no check before this
    std::string scratch;    // cleaning buffer, kept between frames
    std::string candidate;  // discovery buffer, kept between frames
    std::vector<std::string> folders;
};

enum class LogoCheck
{
    Keep,  // nothing to do: the held logo stays
    Reload // `resolved` / `stamp` name what must be held now
};

// `text` is the `Logo` parameter's text (null when there is none); `holding`
// tells whether a logo record is held. `folders` overrides the VeyraFX list
// (null: BrandFolders()).
LogoCheck CheckLogoSource(LogoWatch& watch, const char* text, size_t length, bool holding,
                          double nowSeconds, const std::vector<std::string>* folders = nullptr);

// Resets the watch as after a GL release: the next check reloads.
void ResetLogoWatch(LogoWatch& watch);
} // namespace fxbrand
