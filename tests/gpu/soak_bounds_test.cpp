// Bounds under a host that keeps changing things: the module's live GL
// objects stay flat through many logo, font and text changes and are all gone
// once its instances are, and the soak command catches a module that leaks.
#include "GpuFixture.h"
#include "core/Cli.h"
#include "core/GlCensus.h"
#include "core/Video.h"
#include "framework/Brand/fonts/FontCatalogue.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

using namespace gputest;

namespace
{
struct TempFolder
{
    std::string path;
    TempFolder()
    {
        std::string t = (std::filesystem::temp_directory_path() / "fxsoakXXXXXX").string();
        path = mkdtemp(t.data()) ? t : std::string();
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void WriteLogo(const std::string& path, int w, int h)
{
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : (i * 7) & 0xFF);
    ASSERT_TRUE(fxhost::WritePng(path, px.data(), w, h)) << path;
}

// The module's live GL objects (all objects minus the host's own, counted
// before the rig's instance existed).
struct Objects
{
    fxhost::GlCensus census;
    fxhost::GlObjectCount host;
    explicit Objects(const fxhost::GlObjectCount& hostCount) : host(hostCount) {}
    int Now() { return (census.Count() - host).Total(); }
};

// Runs `change(i)` then one frame, `n` times; the live objects of the second
// half never go above the highest of the first half.
template <typename F> void ExpectFlat(Rig& rig, Objects& objects, int n, F change)
{
    std::vector<int> seen;
    for (int i = 0; i < n; ++i)
    {
        change(i);
        ASSERT_EQ(rig.Frame(), ffgl::FF_SUCCESS) << "change " << i;
        seen.push_back(objects.Now());
    }
    const int first = *std::max_element(seen.begin(), seen.begin() + n / 2);
    const int second = *std::max_element(seen.begin() + n / 2, seen.end());
    EXPECT_LE(second, first) << "live GL objects rose over " << n << " changes";
}
} // namespace

TEST(SoakBounds, LogoChangesKeepOneLogoTextureAndFreeItAtTheEnd)
{
    Context();
    TempFolder dir;
    std::vector<std::string> logos = {"", dir.path + "/missing.png"};
    for (int k = 0; k < 5; ++k)
    {
        logos.push_back(dir.path + "/logo" + std::to_string(k) + ".png");
        WriteLogo(logos.back(), 40 + 30 * k, 20 + 11 * k);
    }
    logos.push_back(dir.path + "/broken.jpg");
    std::ofstream(logos.back(), std::ios::binary) << "\xFF\xD8\xFF\xE0 not really a JPEG";

    fxhost::GlCensus census;
    const fxhost::GlObjectCount before = census.Count();
    {
        Rig rig(HeatSweep(), 64, 36);
        Objects objects(before);
        ExpectFlat(rig, objects, 64,
                   [&](int i) { rig.SetText("Logo", logos[size_t(i) % logos.size()]); });
    }
    EXPECT_EQ((census.Count() - before).Total(), 0) << "GL objects outlived the instance";
}

TEST(SoakBounds, FontAndTextChangesKeepLiveObjectsFlat)
{
    Context();
    const int fonts = static_cast<int>(fxbrand::FontCatalogue().size());
    std::string longText;
    for (int i = 0; i < 3000; ++i)
        longText += static_cast<char>('A' + i % 26);
    fxhost::GlCensus census;
    const fxhost::GlObjectCount before = census.Count();
    {
        Rig rig(HeatSweep(), 64, 36);
        Objects objects(before);
        ExpectFlat(rig, objects, 40,
                   [&](int i)
                   {
                       rig.Set("Font", static_cast<float>((i * 7) % fonts));
                       rig.SetText("Top_Bar", i % 2 ? "{TIME}|A|B" : longText + std::to_string(i));
                       rig.SetText("Names", std::string(17, '|') + std::to_string(i));
                   });
    }
    EXPECT_EQ((census.Count() - before).Total(), 0) << "GL objects outlived the instance";
}

TEST(SoakCommand, ShortSoakOfTheModuleIsClean)
{
    Context();
    TempFolder dir;
    std::ostringstream out, err;
    std::vector<std::string> args = {"soak",
                                     "--frames",
                                     "24",
                                     "--seed",
                                     "7",
                                     "--recreate",
                                     "9",
                                     "--size",
                                     "64x36",
                                     "--texts",
                                     "words,time,items17,badutf8",
                                     "--logos",
                                     "none,missing,broken,steady",
                                     "--files",
                                     dir.path};
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer freed memory waits in quarantine, so resident
    // memory grows by design; the GL object bounds still hold.
    args.insert(args.end(), {"--rss-slack", "100000"});
#endif
    const int code = fxhost::RunCli(args, out, err);
    EXPECT_EQ(code, 0) << out.str() << err.str();
    EXPECT_NE(out.str().find("after both instances are gone: gl tex 0 fbo 0 buf 0 prog 0"),
              std::string::npos)
        << out.str();
    // Each report shows what the module's caches hold, against their bounds.
    EXPECT_NE(out.str().find("held: glyph cache "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("/48 MiB ("), std::string::npos) << out.str();
    // And the band of resident memory read after every frame.
    EXPECT_NE(out.str().find("rss after each frame since the last report "), std::string::npos)
        << out.str();
    // And the same state read at every report.
    EXPECT_NE(out.str().find("at rest (changing instance new, heap trimmed): rss "),
              std::string::npos)
        << out.str();
}

namespace
{
// Test modules that misbehave in one way each, and what the soak must say.
struct Misbehaving
{
    const char* module;
    const char* frames;
    std::vector<const char*> says, neverSays;
};
const Misbehaving kMisbehaving[] = {
    // One texture per frame, never released.
    {"Veyra_TestLeaky.so",
     "40",
     {"GL objects remain after every instance is gone", "live GL objects keep rising"},
     {}},
    // 1 MiB of written memory per frame, every GL object released.
    {"Veyra_TestHoarding.so", "80", {"resident memory keeps rising"}, {"GL objects"}},
};
} // namespace

TEST(SoakCommand, CatchesAModuleThatKeepsWhatItMakes)
{
    Context();
    for (const Misbehaving& m : kMisbehaving)
    {
        SCOPED_TRACE(m.module);
        TempFolder dir;
        std::ostringstream out, err;
        const std::string path = std::string(FX_TEST_MODULE_DIR) + "/" + m.module;
        const int code = fxhost::RunCli({"soak", path, "--frames", m.frames, "--size", "32x18",
                                         "--no-steady", "--files", dir.path},
                                        out, err);
        EXPECT_EQ(code, 1) << out.str();
        for (const char* said : m.says)
            EXPECT_NE(err.str().find(said), std::string::npos) << err.str();
        for (const char* unsaid : m.neverSays)
            EXPECT_EQ(err.str().find(unsaid), std::string::npos) << err.str();
    }
}
