// `fxhost gallery` through the module's entry point: every parameter of the
// module's own table, pictured in its set-up at a small size, changes what is
// seen; and the command writes its strips and their list.
#include "GpuFixture.h"
#include "ImageDiff.h"
#include "ProgramRun.h"
#include "core/Gallery.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
constexpr int kW = 160, kH = 90;

// Pixels where some channel differs by more than `levels`.
int PixelsApart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int levels)
{
    if (a.size() != b.size()) return kW * kH;
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
    {
        bool apart = false;
        for (size_t k = 0; k < 4; ++k)
            apart |= std::abs(int(a[i + k]) - int(b[i + k])) > levels;
        n += apart;
    }
    return n;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

// A parameter is alive when one of its other pictures differs visibly from
// its default one: by more than 8 levels in at least 8 pixels. Frames follow
// host time, so a parameter that changes nothing differs in no pixel at all;
// the smallest live change here (a caption's text at 160 x 90) is about a
// hundred pixels.
TEST(Gallery, NoParameterIsDead)
{
    gputest::Context();
    fxhost::Module& module = gputest::HeatSweep();
    testkit::TempDir dir("gallery");
    ASSERT_TRUE(fxhost::WriteGalleryLogo(dir / "logo.png"));
    fxhost::GalleryOptions options;
    options.width = kW;
    options.height = kH;
    options.showTime = 0.5; // every parameter shows by then, in half the run
    std::vector<fxhost::GalleryStrip> strips;
    std::string error;
    ASSERT_TRUE(fxhost::RenderGallery(module, options, dir / "logo.png", strips, error)) << error;
    ASSERT_EQ(strips.size(), module.Params().size());

    std::string dead;
    for (const fxhost::GalleryStrip& s : strips)
    {
        const fxhost::GalleryCell* standard = nullptr;
        for (const fxhost::GalleryCell& c : s.cells)
            if (c.isDefault) standard = &c;
        ASSERT_TRUE(standard) << s.param.name << " has no default picture";
        ASSERT_GE(s.cells.size(), 2u) << s.param.name;
        int most = 0;
        const fxhost::GalleryCell* closest = nullptr;
        for (const fxhost::GalleryCell& c : s.cells)
        {
            if (&c == standard) continue;
            const int apart = PixelsApart(c.rgba, standard->rgba, 8);
            if (!closest || apart > most) closest = &c;
            most = std::max(most, apart);
        }
        std::printf("  %-13s %5d pixels apart\n", s.param.name.c_str(), most);
        if (most < 8)
        {
            dead += " " + s.param.name;
            gputest::WriteComparison("gallery-" + s.param.name, closest->rgba, standard->rgba, kW,
                                     kH);
        }
    }
    EXPECT_TRUE(dead.empty()) << "parameters that change nothing visible in their set-up:" << dead;
}

TEST(Gallery, CommandWritesTheStripsAndTheirList)
{
    testkit::TempDir dir("gallery");
    const auto r = testkit::Run({FXHOST_BIN, "gallery", "--size", "64x36", "--only",
                                 "Mix,Logo,Scope", "--no-progress", "--out", dir.path});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string list = ReadText(dir / "gallery.tsv");
    for (const char* row : {"13\tMix\t13-Mix.png\t", "18\tLogo\t18-Logo.png\tfile\t",
                            "31\tScope\t31-Scope.png\toption, 2 choices\t"})
        EXPECT_NE(list.find(row), std::string::npos) << list;
    EXPECT_NE(list.find("Full Frame (default) | Person"), std::string::npos) << list;
    for (const char* png : {"13-Mix.png", "18-Logo.png", "31-Scope.png"})
    {
        int w = 0, h = 0;
        EXPECT_FALSE(gputest::ReadPngAsStored(dir / png, w, h).empty()) << png;
    }
    EXPECT_NE(access((dir / ".gallery-logo.png").c_str(), F_OK), 0); // its own logo is gone

    struct Case
    {
        std::vector<std::string> args;
        int rc;
        const char* says;
    } cases[] = {
        {{"gallery", "--only", "Nope", "--out", dir / "x"}, 1, "unknown parameter \"Nope\""},
        {{"gallery", dir / "none.so", "--out", dir / "x"}, 1, "fxhost: error:"},
        {{"gallery", "--logo", dir / "none.png", "--out", dir / "x"}, 1, "cannot read the logo"},
        {{"gallery", "--size", "0x9"}, 2, "bad --size"},
        {{"gallery", "--frames", "3"}, 2, "unexpected argument"},
    };
    for (Case& c : cases)
    {
        c.args.insert(c.args.begin(), FXHOST_BIN);
        const auto bad = testkit::Run(c.args);
        EXPECT_EQ(bad.rc, c.rc) << c.args[2] << "\n" << bad.err;
        EXPECT_NE(bad.err.find(c.says), std::string::npos) << bad.err;
    }
}
