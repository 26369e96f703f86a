/*
 * Settles which logo file an instance should show and reports when that answer changes.
 * CheckLogoSource cleans the text, then stamps either the named file or the first discovery name
 * that exists, and compares path and stamp with those kept in the caller's LogoWatch. The watch
 * also lends its strings as buffers, so repeated checks can reuse their storage. The folder list
 * is the only state shared between instances, and a mutex guards it.
 */
#include "framework/Brand/logo/LogoPath.h"

#include "platform/Platform.h"

#include <cstring>
#include <mutex>

namespace fxbrand
{
const char* const kLogoDiscoveryNames[6] = {"logo.png", "Logo.png",  "LOGO.png",
                                            "logo.jpg", "logo.jpeg", "Logo.jpg"};

void CleanPathInto(const char* text, size_t length, std::string& out)
{
    if (!text) length = 0;
    size_t end = length;
    auto trailing = [](char c)
    { return c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '\''; };
    // Trailing characters go in any mix and order, but line breaks are stripped only here, not at
    // the front.
    while (end > 0 && trailing(text[end - 1]))
        --end;
    size_t begin = 0;
    while (begin < end && (text[begin] == ' ' || text[begin] == '"' || text[begin] == '\''))
        ++begin;
    if (end - begin >= 7 && std::memcmp(text + begin, "file://", 7) == 0) begin += 7;
    out.assign(text ? text + begin : "", end - begin);
}

std::string CleanPath(const std::string& text)
{
    std::string out;
    CleanPathInto(text.data(), text.size(), out);
    return out;
}

namespace
{
// Decodes one strict UTF-8 sequence at s[i]; false on anything malformed
// (overlong forms, surrogates, values past U+10FFFF, cut sequences).
bool NextCodePoint(const std::string& s, size_t& i, uint32_t& cp)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    unsigned char c = p[i];
    int extra;
    uint32_t min;
    if (c < 0x80)
    {
        cp = c;
        ++i;
        return true;
    }
    if ((c & 0xe0) == 0xc0)
        extra = 1, min = 0x80, cp = c & 0x1f;
    else if ((c & 0xf0) == 0xe0)
        extra = 2, min = 0x800, cp = c & 0x0f;
    else if ((c & 0xf8) == 0xf0)
        extra = 3, min = 0x10000, cp = c & 0x07;
    else
        return false;
    // The lead byte and all its continuation bytes must fit; i is below n here, so the subtraction
    // cannot wrap.
    if (n - i <= size_t(extra)) return false;
    for (int k = 1; k <= extra; ++k)
    {
        if ((p[i + k] & 0xc0) != 0x80) return false;
        cp = (cp << 6) | (p[i + k] & 0x3f);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += size_t(extra) + 1;
    return true;
}
} // namespace

std::u16string ToWide(const std::string& utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();)
    {
        uint32_t cp = 0;
        if (!NextCodePoint(utf8, i, cp))
        {
            // One bad sequence discards everything converted so far and restarts the whole string
            // byte by byte, so the two readings never mix.
            out.clear();
            for (unsigned char c : utf8)
                out.push_back(char16_t(c));
            return out;
        }
        if (cp >= 0x10000)
        {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give
            // DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xd800 + (cp >> 10)));
            out.push_back(char16_t(0xdc00 + (cp & 0x3ff)));
        }
        else
        {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

std::vector<std::string> BuildBrandFolders(const std::string& documents)
{
    const std::string sep(1, fxplat::PathSeparator());
    auto under = [&](std::string base, const char* rest)
    {
        if (base.empty() || base.back() != sep[0]) base += sep;
        return base + rest;
    };
    std::vector<std::string> out;
    if (!documents.empty()) out.push_back(under(documents, ("VeyraFX" + sep).c_str()));
    const std::string docs = "Documents" + sep + "VeyraFX" + sep;
    for (const char* var : {"OneDrive", "USERPROFILE", "PUBLIC"})
    {
        std::string value = fxplat::GetEnv(var);
        if (!value.empty()) out.push_back(under(value, docs.c_str()));
    }
    return out;
}

void BrandFolders(std::vector<std::string>& out)
{
    static std::mutex lock;
    static bool documentsLooked = false;
    static std::string documents;
    static std::vector<std::string> folders;

    std::lock_guard<std::mutex> guard(lock);
    if (!documentsLooked)
    {
        // Set before the lookup, so an empty answer is not asked for again.
        documentsLooked = true;
        documents = fxplat::DocumentsFolder();
    }
    if (folders.empty()) folders = BuildBrandFolders(documents);
    out.resize(folders.size());
    for (size_t i = 0; i < folders.size(); ++i)
        out[i].assign(folders[i]);
}

std::vector<std::string> BrandFolders()
{
    std::vector<std::string> out;
    BrandFolders(out);
    return out;
}

int64_t LogoFileStamp(const std::string& path)
{
    fxplat::FileInfo info;
    if (!fxplat::StatPath(path, info)) return 0;
    int64_t seconds = info.mtimeNs / 1000000000;
    // Division truncates toward zero: -1.5 s gives -1 with a negative remainder, lowered here to
    // -2.
    if (info.mtimeNs % 1000000000 < 0) --seconds; // whole seconds, rounded down
    // Unsigned arithmetic: wraps instead of overflowing on absurd values.
    const uint64_t sum = uint64_t(seconds) * 1000003u + info.size;
    if (sum == ~uint64_t(0)) return 0;
    return int64_t(sum + 1);
}

LogoCheck CheckLogoSource(LogoWatch& w, const char* text, size_t length, bool holding, double now,
                          const std::vector<std::string>* folders)
{
    CleanPathInto(text, length, w.scratch);
    // Changed text skips the wait, and so does holding nothing, since there is then no logo to
    // keep.
    if (holding && w.scratch == w.requested && now < w.nextCheck) return LogoCheck::Keep;
    w.requested.assign(w.scratch);
    // Set before the lookup, so a missing file also waits out the interval.
    w.nextCheck = now + kLogoCheckInterval;

    int64_t stamp = 0;
    if (!w.requested.empty())
    {
        // A named file is kept even when its stamp is 0; discovery is no fallback for a wrong
        // path.
        w.candidate.assign(w.requested);
        stamp = LogoFileStamp(w.candidate);
    }
    else
    {
        if (!folders)
        {
            BrandFolders(w.folders);
            folders = &w.folders;
        }
        w.candidate.clear();
        // Folder order outranks name order: the last name in the first folder beats logo.png in
        // the second.
        for (size_t f = 0; f < folders->size() && stamp == 0; ++f)
        {
            for (const char* name : kLogoDiscoveryNames)
            {
                w.candidate.assign((*folders)[f]);
                w.candidate.append(name);
                stamp = LogoFileStamp(w.candidate);
                if (stamp != 0) break;
            }
        }
        // Otherwise the last name tried would be recorded as the chosen file.
        if (stamp == 0) w.candidate.clear();
    }

    // Different text that leads to the same file and stamp causes no reload.
    if (holding && w.candidate == w.resolved && stamp == w.stamp) return LogoCheck::Keep;
    w.resolved.assign(w.candidate);
    w.stamp = stamp;
    return LogoCheck::Reload;
}

// The requested text stays, since the cleared path, the -1 stamp and the zero check time are
// enough to force a fresh look.
void ResetLogoWatch(LogoWatch& w)
{
    w.resolved.clear();
    w.stamp = -1;
    w.nextCheck = 0.0;
}
} // namespace fxbrand
