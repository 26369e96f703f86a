// The Win32 platform layer on a real Windows API (Wine in CI): text
// conversion, the folders the module looks in, and file calls on awkward
// paths. Prints one line per case and "N passed, N failed" at the end.
//   platform_win32_test [SCRATCH_FOLDER]
#include "platform/Platform.h"
#include "platform/win32/WinText.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Each finished Run adds one to exactly one of these, and main turns gFailed into the exit code.
int gPassed = 0, gFailed = 0;
// UTF-8 path, set in main before the first Run; the case bodies capture nothing and read it from
// here.
std::string gScratch;

// Collects the messages of one case. A failed check does not stop the body, so one run reports
// every mismatch of the case.
struct Check
{
    std::string failures;
    // The caller builds the message even when ok is true, so a message that indexes a list needs
    // its own guard.
    void operator()(bool ok, const std::string& what)
    {
        if (!ok) failures += "    " + what + "\n";
    }
};

// A case passes when its body leaves no failure text, so a body that makes no checks passes too.
void Run(const char* name, const std::function<void(Check&)>& body)
{
    Check c;
    body(c);
    if (c.failures.empty())
    {
        ++gPassed;
        std::printf("ok   %s\n", name);
    }
    else
    {
        ++gFailed;
        std::printf("FAIL %s\n%s", name, c.failures.c_str());
    }
}

// Names in several scripts: Latin accents, Greek, CJK, and one outside the
// basic plane (a surrogate pair in UTF-16).
const char* const kNames[] = {
    "caf\xC3\xA9 cr\xC3\xA8me",                          // café crème
    "\xCE\xA9mega \xCE\xB4",                             // Ωmega δ
    "\xE6\x9D\xB1\xE4\xBA\xAC \xE3\x83\xAD\xE3\x82\xB4", // 東京 ロゴ
    "\xF0\x9F\x94\xA5 fire",                             // U+1F525
};

// Creates the last path component only, so the parent must exist. An existing name counts as
// success, which lets the tests run again in the same scratch folder.
bool MakeFolder(const std::string& utf8)
{
    const std::wstring w = fxplat::ToWideText(utf8);
    return CreateDirectoryW(w.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The path is UTF-8, as OpenFile takes it. False covers a failed open, a short write and a failed
// close.
bool WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* f = fxplat::OpenFile(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; buffered bytes may
    // only reach the disk here, so its result counts.
    return std::fclose(f) == 0 && ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        gScratch = argv[1];
    else
    {
        char tmp[MAX_PATH] = {};
        // The A call answers in the ANSI code page, so the result is converted to UTF-8 before it
        // is joined.
        GetTempPathA(MAX_PATH, tmp);
        gScratch = fxplat::JoinPath(fxplat::FromAnsiText(tmp), "fx_platform_test");
    }
    // The result is not checked here; a scratch folder that could not be made shows up as failures
    // in the cases that write to it.
    MakeFolder(gScratch);

    Run("UTF-8 and UTF-16 round trip",
        [](Check& check)
        {
            for (const char* name : kNames)
            {
                const std::wstring w = fxplat::ToWideText(name);
                check(!w.empty(), std::string("no UTF-16 form of ") + name);
                check(fxplat::FromWideText(w) == name, std::string("round trip changed ") + name);
            }
            // U+1F525 is one code point and two UTF-16 units.
            check(fxplat::ToWideText("\xF0\x9F\x94\xA5").size() == 2, "surrogate pair not formed");
            // Text that is not UTF-8 is read in the ANSI code page, not dropped.
            check(!fxplat::ToWideText("caf\xE9").empty(), "ANSI text was dropped");
        });

    Run("files in folders with non-ASCII names",
        [](Check& check)
        {
            for (const char* name : kNames)
            {
                const std::string dir = fxplat::JoinPath(gScratch, name);
                check(MakeFolder(dir), std::string("cannot create ") + name);
                const std::string file = fxplat::JoinPath(dir, std::string(name) + ".bin");
                const std::string bytes = std::string("payload of ") + name;
                check(WriteFile(file, bytes), std::string("cannot write into ") + name);
                // One FileInfo serves several calls, so each check tests the return value first
                // and reads the fields only after success.
                fxplat::FileInfo info;
                check(fxplat::StatPath(file, info) && info.isFile && info.size == bytes.size(),
                      std::string("stat of the file in ") + name);
                check(info.mtimeNs > 0, std::string("no modification time in ") + name);
                check(fxplat::StatPath(dir, info) && info.isDir, std::string("stat of ") + name);
                check(fxplat::StatPath(dir + "\\", info) && info.isDir,
                      std::string("stat with a trailing separator of ") + name);
                fxplat::LargeBytes back;
                check(fxplat::ReadFileBounded(file, 1024, back) &&
                          std::string(back.begin(), back.end()) == bytes,
                      std::string("read back from ") + name);
                // The bound is one byte under the file size. The first name has 12 UTF-8 bytes, so
                // its file has 11 + 12 = 23 and the bound is 22. The buffer still holds the
                // previous read, so being empty afterwards shows that the failure cleared it.
                check(!fxplat::ReadFileBounded(file, bytes.size() - 1, back) && back.empty(),
                      std::string("size bound ignored in ") + name);
            }
            // What the narrow directory calls can name is listed with its UTF-8
            // name: the accented Latin folder is in every Western ANSI code page.
            std::vector<fxplat::DirEntry> entries;
            check(fxplat::ListDirectory(gScratch, entries), "cannot list the scratch folder");
            bool found = false;
            for (const fxplat::DirEntry& e : entries)
                found = found || (e.name == kNames[0] && e.isDir && !e.isFile);
            // When ToAnsiText returns false for the name, the result in found is not judged.
            std::string ansi;
            if (fxplat::ToAnsiText(kNames[0], ansi))
                check(found, "the accented folder is not listed under its UTF-8 name");
        });

    Run("Documents folder found",
        [](Check& check)
        {
            const std::string docs = fxplat::DocumentsFolder();
            check(!docs.empty(), "SHGetFolderPathW gave no Documents folder");
            fxplat::FileInfo info;
            check(fxplat::StatPath(docs, info) && info.isDir, "Documents is not a folder: " + docs);
            check(docs.back() != '\\', "trailing separator kept: " + docs);
            std::printf("     Documents: %s\n", docs.c_str());
        });

    Run("font folders listed",
        [](Check& check)
        {
            const std::vector<std::string> folders = fxplat::FontFolders();
            check(!folders.empty(), "no font folders");
            bool windir = false;
            const std::string win = fxplat::GetEnv("WINDIR", &windir);
            // Both the comparison and its message read folders[0], hence the guard. With WINDIR
            // unset the expected folder is C:\Windows\Fonts.
            if (!folders.empty())
                check(folders[0] == (windir ? win : std::string("C:\\Windows")) + "\\Fonts",
                      "first font folder is " + folders[0]);
            // Without LOCALAPPDATA no per-user folder is demanded. The size is tested before
            // folders[1] is read.
            const std::string local = fxplat::GetEnv("LOCALAPPDATA");
            if (!local.empty())
                check(folders.size() == 2 && folders[1] == local + "\\Microsoft\\Windows\\Fonts",
                      "the per-user font folder is missing");
            std::vector<fxplat::DirEntry> entries;
            check(!folders.empty() && fxplat::ListDirectory(folders[0], entries),
                  "the system font folder cannot be listed");
            for (const std::string& f : folders)
                std::printf("     fonts: %s\n", f.c_str());
        });

    Run("a missing file",
        [](Check& check)
        {
            const std::string missing = fxplat::JoinPath(gScratch, "no such file.png");
            fxplat::FileInfo info;
            check(!fxplat::StatPath(missing, info) && !info.exists, "stat found a missing file");
            check(fxplat::OpenFile(missing, "rb") == nullptr, "a missing file opened");
            // Filled beforehand, so the check shows that a failed read empties the buffer and does
            // not merely leave it alone.
            fxplat::LargeBytes bytes{1, 2, 3};
            check(!fxplat::ReadFileBounded(missing, 1024, bytes) && bytes.empty(),
                  "a missing file was read");
            std::vector<fxplat::DirEntry> entries;
            check(!fxplat::ListDirectory(missing, entries) && entries.empty(),
                  "a missing folder was listed");
            check(!fxplat::StatPath("", info), "an empty path has a status");
        });

    Run("a directory passed as a file",
        [](Check& check)
        {
            const std::string dir = fxplat::JoinPath(gScratch, kNames[2]);
            // Made again here so that this case does not depend on the earlier one having run.
            MakeFolder(dir);
            fxplat::FileInfo info;
            check(fxplat::StatPath(dir, info) && info.isDir && !info.isFile,
                  "not seen as a folder");
            FILE* f = fxplat::OpenFile(dir, "rb");
            check(f == nullptr, "a folder opened as a file");
            if (f) std::fclose(f);
            // The bound of 1 << 20 (1,048,576) bytes is generous, so that a refusal comes from the
            // path being a folder.
            fxplat::LargeBytes bytes{1};
            check(!fxplat::ReadFileBounded(dir, 1 << 20, bytes) && bytes.empty(),
                  "a folder was read as a file");
        });

    Run("environment, clock, context and debugger output",
        [](Check& check)
        {
            // Starts as the opposite of the expected answer, so GetEnv has to write it for the
            // check to pass.
            bool found = true;
            fxplat::GetEnv("FX_SURELY_UNSET_VARIABLE", &found);
            check(!found, "an unset variable was found");
            // Set through the Win32 call, which does not update the C runtime's own copy of the
            // environment; a lookup through getenv would miss it. The two UTF-16 units are the
            // same text as the six UTF-8 bytes compared below.
            SetEnvironmentVariableW(L"FX_PLATFORM_TEST", L"\u6771\u4eac");
            check(fxplat::GetEnv("FX_PLATFORM_TEST", &found) == "\xE6\x9D\xB1\xE4\xBA\xAC" && found,
                  "a variable set by the host is not seen in UTF-8");
            const std::tm t = fxplat::LocalTimeNow();
            // tm_year counts from 1900, so 120 means 2020 or later; tm_mon runs from 0 to 11.
            check(t.tm_year >= 120 && t.tm_mon >= 0 && t.tm_mon < 12, "local time is not sane");
            const int64_t a = fxplat::MonotonicNs(), b = fxplat::MonotonicNs();
            // Equal readings pass, since two calls in a row can fall within one clock tick.
            check(b >= a, "the monotonic clock ran backwards");
            check(fxplat::CurrentGLContext() == nullptr, "a GL context without one being current");
            fxplat::DebugOutput("platform_win32_test: debugger output\n");
            // Nothing to compare: the case passes this point if a null message does not crash.
            fxplat::DebugOutput(nullptr);
            check(fxplat::PathSeparator() == '\\', "separator");
            // A folder with and without its trailing separator must give the same path, with a
            // single separator.
            check(fxplat::JoinPath("C:\\a\\", "b") == "C:\\a\\b" &&
                      fxplat::JoinPath("C:\\a", "b") == "C:\\a\\b",
                  "JoinPath");
        });

    std::printf("%d passed, %d failed\n", gPassed, gFailed);
    return gFailed == 0 ? 0 : 1;
}
