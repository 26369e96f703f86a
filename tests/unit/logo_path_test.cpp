// Where the logo comes from: cleaning the `Logo` text, the VeyraFX folders,
// discovery order, and when a changed or new file is noticed.
#include "framework/Brand/logo/LogoPath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using fxbrand::CheckLogoSource;
using fxbrand::LogoCheck;
using fxbrand::LogoWatch;

namespace
{
class TempDir
{
  public:
    TempDir()
    {
        static int n = 0;
        dir = fs::temp_directory_path() /
              ("logo_path_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempDir() { fs::remove_all(dir); }
    std::string Dir(const std::string& sub = "") const
    {
        fs::path p = sub.empty() ? dir : dir / sub;
        fs::create_directories(p);
        return p.string() + "/";
    }

  private:
    fs::path dir;
};

void Write(const std::string& path, size_t bytes)
{
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// One check of the source as a frame would make it.
LogoCheck Check(LogoWatch& w, const std::string& text, bool holding, double now,
                const std::vector<std::string>& folders)
{
    return CheckLogoSource(w, text.data(), text.size(), holding, now, &folders);
}
} // namespace

TEST(LogoCleanPath, TrimsQuotesBreaksAndFileScheme)
{
    struct Case
    {
        std::string in, out;
    } cases[] = {
        {"\"C:/show/logo.png\"\r\n", "C:/show/logo.png"},
        {"  '/tmp/a b.png'  ", "/tmp/a b.png"},
        {"/tmp/x.png\n\n \"'\r", "/tmp/x.png"},
        {"file:///home/v/logo.png", "/home/v/logo.png"},
        {"\"file://C:/a%20b.png\"", "C:/a%20b.png"}, // nothing else of the URL is decoded
        {"file://file:///x", "file:///x"},           // only one prefix goes
        {"FILE:///x", "FILE:///x"},
        {"\t/tmp/x.png", "\t/tmp/x.png"}, // only spaces and quotes lead
        {"\n/tmp/x.png", "\n/tmp/x.png"},
        {"\"\"\"", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fxbrand::CleanPath(c.in), c.out) << c.in;
}

TEST(LogoToWide, Utf8OrBytes)
{
    EXPECT_EQ(fxbrand::ToWide("logo.png"), u"logo.png");
    EXPECT_EQ(fxbrand::ToWide("M\xC3\xBCnchen \xE2\x82\xAC \xF0\x9F\x8E\xA8"),
              u"M\u00FCnchen \u20AC \U0001F3A8");
    // Not UTF-8 (a lone Latin-1 byte, an overlong slash, a surrogate): every
    // byte is taken as one character.
    EXPECT_EQ(fxbrand::ToWide("M\xFCnchen"), u"M\u00FCnchen");
    EXPECT_EQ(fxbrand::ToWide("a\xC0\xAF"), std::u16string(u"a\u00C0\u00AF"));
    EXPECT_EQ(fxbrand::ToWide("\xED\xA0\x80").size(), 3u);
    EXPECT_EQ(fxbrand::ToWide("\xE2\x82").size(), 2u); // cut sequence
}

TEST(LogoFolders, DocumentsThenOneDriveUserProfilePublic)
{
    ::setenv("OneDrive", "/od", 1);
    ::setenv("USERPROFILE", "/home/u/", 1);
    ::setenv("PUBLIC", "/pub", 1);
    EXPECT_EQ(fxbrand::BuildBrandFolders("/home/u/Documents"),
              (std::vector<std::string>{"/home/u/Documents/VeyraFX/", "/od/Documents/VeyraFX/",
                                        "/home/u/Documents/VeyraFX/", "/pub/Documents/VeyraFX/"}));
    ::unsetenv("OneDrive");
    ::setenv("PUBLIC", "", 1); // set but empty counts as unset
    EXPECT_EQ(fxbrand::BuildBrandFolders(""),
              (std::vector<std::string>{"/home/u/Documents/VeyraFX/"}));
    ::unsetenv("USERPROFILE");
    ::unsetenv("PUBLIC");
    EXPECT_TRUE(fxbrand::BuildBrandFolders("").empty());
}

TEST(LogoDiscovery, NameOrderThenFolderOrder)
{
    TempDir tmp;
    const std::string a = tmp.Dir("a"), b = tmp.Dir("b");
    const std::vector<std::string> folders = {a, b};

    LogoWatch w;
    EXPECT_EQ(Check(w, "", false, 0.0, folders), LogoCheck::Reload);
    EXPECT_EQ(w.resolved, "");
    EXPECT_EQ(w.stamp, 0);

    // Logo.png is found when logo.png is absent ...
    Write(b + "Logo.png", 10);
    LogoWatch w1;
    Check(w1, "", false, 0.0, folders);
    EXPECT_EQ(w1.resolved, b + "Logo.png");
    EXPECT_GT(w1.stamp, 0);

    // ... a name earlier in the list wins inside the same folder ...
    Write(b + "logo.png", 10);
    LogoWatch w2;
    Check(w2, "", false, 0.0, folders);
    EXPECT_EQ(w2.resolved, b + "logo.png");

    // ... and any name in an earlier folder wins over every later folder.
    Write(a + "Logo.jpg", 10);
    LogoWatch w3;
    Check(w3, "", false, 0.0, folders);
    EXPECT_EQ(w3.resolved, a + "Logo.jpg");

    // Through the whole list, last name first: each new file wins.
    const std::string c = tmp.Dir("c");
    for (int i = 5; i >= 0; --i)
    {
        const std::string name = fxbrand::kLogoDiscoveryNames[i];
        Write(c + name, 10);
        LogoWatch wn;
        Check(wn, "", false, 0.0, {c});
        EXPECT_EQ(wn.resolved, c + name);
    }
}

TEST(LogoDiscovery, NamedFileCleanedAndWatchedEveryTwoSeconds)
{
    TempDir tmp;
    const std::string dir = tmp.Dir();
    const std::string file = dir + "brand.png";
    const std::vector<std::string> none;
    Write(file, 100);

    LogoWatch w;
    ASSERT_EQ(Check(w, "\"file://" + file + "\"\r\n", false, 10.0, none), LogoCheck::Reload);
    EXPECT_EQ(w.resolved, file);
    const int64_t first = w.stamp;
    EXPECT_GT(first, 0);

    // Replaced by a different file of another size: not looked at before the
    // interval is over, picked up after it.
    Write(file, 250);
    EXPECT_EQ(Check(w, file, true, 11.9, none), LogoCheck::Keep);
    EXPECT_EQ(Check(w, file, true, 12.0, none), LogoCheck::Reload);
    EXPECT_NE(w.stamp, first);

    // Same size, other modification time: a new stamp as well.
    const int64_t second = w.stamp;
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    EXPECT_EQ(Check(w, file, true, 14.0, none), LogoCheck::Reload);
    EXPECT_NE(w.stamp, second);

    // Unchanged file at the next check: kept.
    EXPECT_EQ(Check(w, file, true, 16.0, none), LogoCheck::Keep);

    // A changed text is looked at at once.
    EXPECT_EQ(Check(w, dir + "missing.png", true, 16.5, none), LogoCheck::Reload);
    EXPECT_EQ(w.stamp, 0);
    // The missing file appears: noticed at the next check.
    Write(dir + "missing.png", 5);
    EXPECT_EQ(Check(w, dir + "missing.png", true, 17.0, none), LogoCheck::Keep);
    EXPECT_EQ(Check(w, dir + "missing.png", true, 18.5, none), LogoCheck::Reload);
    EXPECT_GT(w.stamp, 0);

    // Nothing held (after a GL release): checked again at once.
    fxbrand::ResetLogoWatch(w);
    EXPECT_EQ(Check(w, dir + "missing.png", false, 18.6, none), LogoCheck::Reload);
}

TEST(LogoDiscovery, HostileTextsResolveToNothingUsable)
{
    TempDir tmp;
    const std::vector<std::string> none;
    const std::string texts[] = {
        "\"\"",
        "file://",
        "\r\n\r\n",
        "'\"/no/such/dir/logo.png\n",
        "/tmp/\nlogo.png",
        std::string("/tmp/a\0b.png", 12),
        std::string(5000, '/') + "x.png",
    };
    for (const std::string& text : texts)
    {
        LogoWatch w;
        EXPECT_EQ(Check(w, text, false, 0.0, none), LogoCheck::Reload);
        EXPECT_EQ(w.stamp, 0) << text;
    }
    // A folder named like a logo has a status: it is chosen, and fails to load
    // later like any unreadable file.
    const std::string dir = tmp.Dir("logo.png");
    LogoWatch w;
    Check(w, dir, false, 0.0, none);
    EXPECT_GT(w.stamp, 0);
}

TEST(LogoStamp, ModificationTimeAndSize)
{
    TempDir tmp;
    const std::string f = tmp.Dir() + "s.png";
    EXPECT_EQ(fxbrand::LogoFileStamp(f), 0);
    Write(f, 42);
    const auto t =
        std::chrono::time_point_cast<std::chrono::seconds>(fs::file_time_type::clock::now());
    fs::last_write_time(f, t);
    const int64_t s1 = fxbrand::LogoFileStamp(f);
    Write(f, 43);
    fs::last_write_time(f, t);
    EXPECT_EQ(fxbrand::LogoFileStamp(f), s1 + 1); // one more byte, same second
    fs::last_write_time(f, t + std::chrono::seconds(1));
    EXPECT_EQ(fxbrand::LogoFileStamp(f), s1 + 1 + 1000003);
}
