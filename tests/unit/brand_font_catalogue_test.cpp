// The font catalogue over crafted font folders, font selection, and the
// process-wide catalogue over the platform's font folders.
#include "brand_font_fixtures.h"
#include "framework/Brand/fonts/FontCatalogue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace fontfix;
using fxbrand::BuildFontCatalogue;
using fxbrand::FontEntry;

namespace
{
// Drops the nine fixed entries at the front and keeps the rest in catalogue order, so a test can
// compare just what the folder scan added. A catalogue of nine entries gives an empty list.
std::vector<std::string> SystemNames(const std::vector<FontEntry>& c)
{
    std::vector<std::string> out;
    for (size_t i = 9; i < c.size(); ++i)
        out.push_back(c[i].displayName);
    return out;
}
} // namespace

TEST(FontCatalogue, FixedEntriesWithoutAnyFolder)
{
    // No folder at all and a folder that does not exist must both give the nine fixed entries.
    for (const auto& folders :
         {std::vector<std::string>{}, std::vector<std::string>{"/nonexistent/fonts/folder"}})
    {
        const auto c = BuildFontCatalogue(folders);
        // Fatal on mismatch, because the loops below index entries 0 to 8.
        ASSERT_EQ(c.size(), 9u);
        const char* names[] = {"Built-in Pixel",
                               "Anton (Veyra)",
                               "Oswald (Veyra)",
                               "Bebas Neue (Veyra)",
                               "Be Vietnam Pro Black (Veyra)",
                               "Archivo Black (Veyra)",
                               "Share Tech Mono (Veyra)",
                               "VT323 (Veyra)",
                               "Press Start 2P (Veyra)"};
        for (size_t i = 0; i < 9; ++i)
            EXPECT_EQ(c[i].displayName, names[i]);
        EXPECT_TRUE(c[0].IsPixelFont());
        for (size_t i = 1; i < 9; ++i)
        {
            EXPECT_TRUE(c[i].IsTrueType()) << i;
            ASSERT_NE(c[i].embeddedData, nullptr) << i;
            EXPECT_GT(c[i].embeddedSize, 40000u) << i;
            // memcmp rather than a string comparison, because the signature starts with a zero
            // byte.
            EXPECT_EQ(std::memcmp(c[i].embeddedData, "\0\1\0\0", 4), 0) << i; // TrueType 1.0
            EXPECT_TRUE(c[i].filePath.empty());
        }
    }
    EXPECT_EQ(fxbrand::FallbackFontEntry().displayName, "Be Vietnam Pro Black (Veyra)");
    // Compares addresses, not contents: the fallback entry must point at the same embedded bytes
    // as the catalogue entry at its index.
    EXPECT_EQ(fxbrand::FallbackFontEntry().embeddedData,
              BuildFontCatalogue({})[fxbrand::kFallbackFontIndex].embeddedData);
}

TEST(FontCatalogue, ExaminesOnlyFontFileNames)
{
    TempDir dir;
    const std::pair<const char*, bool> files[] = {
        {"upper.TTF", true},  {"open.otf", true},   {"coll.Ttc", true}, {".ttf", false},
        {"x.ttf.bak", false}, {"notes.txt", false}, {"ttf", false},
    };
    for (const auto& f : files)
    {
        const std::string stem = f.first;
        // Each file is a valid font whose family is its own file name, so a file that was wrongly
        // examined would show up by name in the result. The style "Regular" adds nothing to the
        // display name.
        dir.Write(f.first, FamilyFont(std::u16string(stem.begin(), stem.end())));
    }
    std::filesystem::create_directories(dir.path() / "folder.ttf"); // a folder, not a file
    const auto names = SystemNames(BuildFontCatalogue({dir.Str()}));
    EXPECT_EQ(names, (std::vector<std::string>{"coll.Ttc", "open.otf", "upper.TTF"}));
}

TEST(FontCatalogue, SortedByBytesAndListedOnceAcrossFolders)
{
    TempDir sys, user;
    sys.Write("a.ttf", FamilyFont(u"Zeta"));
    sys.Write("b.ttf", FamilyFont(u"alpha"));
    sys.Write("c.ttf", FamilyFont(u"Beta", u"Bold"));
    user.Write("same.ttf", FamilyFont(u"Zeta"));
    user.Write("sub/d.ttf", FamilyFont(u"Beta", u"Bold"));
    user.Write("e.ttf", FamilyFont(u"Beta"));
    const auto c = BuildFontCatalogue({sys.Str(), user.Str()});
    // Six files give four names, as the second "Zeta" and the second "Beta Bold" are dropped. Byte
    // order puts capitals before small letters, so "Zeta" (0x5A) comes before "alpha" (0x61).
    EXPECT_EQ(SystemNames(c), (std::vector<std::string>{"Beta", "Beta Bold", "Zeta", "alpha"}));
    // Of two equal names the one found first (the system folder) is kept.
    for (const FontEntry& e : c)
    {
        if (e.displayName == "Zeta")
        {
            EXPECT_EQ(e.filePath, sys.Str("a.ttf"));
        }
    }
}

TEST(FontCatalogue, FolderDepthAndCollectionFaces)
{
    TempDir dir;
    // Three folders below the root is still searched; the file one level deeper must stay out of
    // the list.
    dir.Write("1/2/3/deep.ttf", FamilyFont(u"Depth Three"));
    dir.Write("1/2/3/4/deeper.ttf", FamilyFont(u"Depth Four"));
    std::vector<std::vector<TableData>> faces;
    // Twelve faces, "Coll Wa" to "Coll Wl", of which the catalogue takes the first eight, up to
    // "Coll Wh".
    for (int i = 0; i < 12; ++i)
        faces.push_back(
            {{"name",
              NameTable({Win(1, u"Coll"), Win(2, u"W" + std::u16string(1, char16_t(u'a' + i)))})}});
    const std::string ttc = dir.Write("coll.ttc", Collection(faces));

    const auto c = BuildFontCatalogue({dir.Str()});
    const auto names = SystemNames(c);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Coll Wa", "Coll Wb", "Coll Wc", "Coll Wd", "Coll We",
                                        "Coll Wf", "Coll Wg", "Coll Wh", "Depth Three"}));
    // Nine fixed entries come first, so index 9 + 7 is the eighth scanned one, "Coll Wh". Its
    // names sort in face order, which makes it face 7, counted from 0.
    EXPECT_EQ(c[9 + 7].filePath, ttc);
    EXPECT_EQ(c[9 + 7].faceIndex, 7);
}

TEST(FontCatalogue, SkipsOversizedAndBrokenFiles)
{
    TempDir dir;
    const std::string big = dir.Write("big.ttf", FamilyFont(u"Huge"));
    // The font itself is valid, so only its size can exclude it: one byte over 64 MiB is refused,
    // while exactly 64 MiB below is accepted. Growing the file adds zeros at the end and leaves
    // the tables readable.
    std::filesystem::resize_file(big, (64u << 20) + 1); // sparse, cheap
    dir.Write("limit.ttf", FamilyFont(u"At Limit"));
    std::filesystem::resize_file(dir.Str("limit.ttf"), 64u << 20);
    // Cut off inside the header: it announces one table but ends before the table directory.
    dir.Write("short.ttf", Bytes{0, 1, 0, 0, 0, 1});
    dir.Write("empty.ttf", Bytes{});
    dir.Write("junk.ttf", Bytes(5000, 0xA5));
    EXPECT_EQ(SystemNames(BuildFontCatalogue({dir.Str()})), std::vector<std::string>{"At Limit"});
}

TEST(FontCatalogue, BoundedInEntriesAndFaces)
{
    // 520 collections of 8 faces each: the scan stops collecting past 4000
    // faces, and the catalogue holds 700 entries.
    TempDir dir;
    for (int f = 0; f < 520; ++f)
    {
        std::vector<std::vector<TableData>> faces;
        for (int i = 0; i < 8; ++i)
        {
            // Starting at 10000 gives distinct names from F10000 to F14159, so dropping duplicates
            // cannot lower the counts checked below.
            const std::string name = "F" + std::to_string(10000 + f * 8 + i);
            faces.push_back(
                {{"name", NameTable({Win(1, std::u16string(name.begin(), name.end()))})}});
        }
        dir.Write("c" + std::to_string(f) + ".ttc", Collection(faces));
    }
    std::vector<FontEntry> found;
    fxbrand::ScanFontFolder(dir.Str(), found);
    // Faces arrive eight to a file, so the file that crosses the limit is still taken whole: 500
    // files give 4000 faces, and the next brings 4008.
    EXPECT_GT(found.size(), fxbrand::kMaxScannedFaces);
    EXPECT_LE(found.size(), fxbrand::kMaxScannedFaces + 8);
    EXPECT_EQ(BuildFontCatalogue({dir.Str()}).size(), size_t(fxbrand::kMaxCatalogueEntries));
}

TEST(FontCatalogue, SelectFontIndexRoundsAndClamps)
{
    // Halves round up, so 2.5 gives 3, and 8.5 ends at 8, the last index of nine. Values such as
    // 1e30 do not fit an int, so they have to be limited before the conversion. Not-a-number
    // selects 0.
    const struct
    {
        double value;
        int expected;
    } cases[] = {{0.0, 0}, {2.4, 2}, {2.5, 3}, {2.6, 3},  {-0.4, 0},  {-0.5, 0},
                 {-7, 0},  {8.0, 8}, {8.5, 8}, {1e30, 8}, {-1e30, 0}, {std::nan(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(fxbrand::SelectFontIndex(c.value, 9), c.expected) << c.value;
    // With no entries the result is still 0, which is then not a usable index.
    EXPECT_EQ(fxbrand::SelectFontIndex(3.0, 0), 0);
}

// The process-wide catalogue is built once per process, so the check runs in a
// fresh copy of this test binary (a "threadsafe" death test re-executes it),
// with the platform's font folders pointed at temporary ones.
void CheckProcessCatalogue()
{
    const auto& c = fxbrand::FontCatalogue();
    // The address comparisons show that repeated calls return the same catalogue and that
    // selection refers to its entries instead of copies. 2.6 rounds to entry 3, and 1e9 clamps to
    // the last one.
    const bool ok = SystemNames(c) == std::vector<std::string>{"System Face", "User Face"} &&
                    &c == &fxbrand::FontCatalogue() &&
                    fxbrand::FontCatalogueNames().size() == c.size() &&
                    fxbrand::FontCatalogueNames()[2] == "Oswald (Veyra)" &&
                    &fxbrand::SelectFont(2.6) == &c[3] && &fxbrand::SelectFont(1e9) == &c.back();
    if (!ok)
        for (const FontEntry& e : c)
            std::fprintf(stderr, "entry: %s\n", e.displayName.c_str());
    // The exit code carries the result to the parent process, which expects 0.
    std::exit(ok ? 0 : 1);
}

TEST(FontCatalogue, ProcessCatalogueUsesPlatformFontFolders)
{
    TempDir root;
    root.Write("sys/fonts/s.ttf", FamilyFont(u"System Face"));
    root.Write("data/fonts/u.otf", FamilyFont(u"User Face"));
    // Repeats the name from the system folder, so the expected list also shows that duplicates are
    // dropped across the platform's folders.
    root.Write("home/.fonts/h.ttf", FamilyFont(u"System Face"));
    const char* vars[] = {"XDG_DATA_DIRS", "XDG_DATA_HOME", "HOME"};
    const std::string values[] = {root.Str("sys"), root.Str("data"), root.Str("home")};
    std::vector<std::pair<bool, std::string>> saved;
    for (int i = 0; i < 3; ++i)
    {
        const char* old = std::getenv(vars[i]);
        // The flag tells a variable that was unset from one that was empty, so each can be put
        // back as it was. The text is copied because setenv may invalidate the pointer from
        // getenv.
        saved.emplace_back(old != nullptr, old ? old : "");
        setenv(vars[i], values[i].c_str(), 1);
    }
    // Has to be set before EXPECT_EXIT, as do the variables above, since the child reads the font
    // folders from its environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckProcessCatalogue(), testing::ExitedWithCode(0), "");
    for (int i = 0; i < 3; ++i)
    {
        if (saved[i].first)
            setenv(vars[i], saved[i].second.c_str(), 1);
        else
            unsetenv(vars[i]);
    }
}
