// Person marks of the HeatSweep effect with blob uniforms chosen here (test
// module HeatBlobs: the effect with the tracker's upload replaced through the
// HEATBLOBS variable), compared with the formulas of heatsweep_ref.h: frames,
// crosses, head corners, tags, dots, temperatures and foot markers; the
// temperature read-out glyph by glyph; the name row an id picks; and what
// Labels 0 leaves.
#include "HeatBlobsEnv.h"
#include "heatsweep_ref.h"

#include <cstdlib>
#include <memory>

using gputest::Rgba;
using gputest::Rig;
using namespace heatref;
using gputest::BlobsEnv;

namespace
{
constexpr int kW = 640, kH = 360;
const View kView{kW, kH};

// A box given in P units (x) and uv (y), as the test reads it.
Blob BoxP(double x0, double y0, double x1, double y1, double alpha, double id)
{
    return {x0 / kView.A(), y0, x1 / kView.A(), y1, alpha, id};
}

bool TempInk(Rgba c)
{
    return std::abs(c.r - 255) <= 10 && std::abs(c.g - 77) <= 10 && std::abs(c.b - 89) <= 10;
}

// The read-out of blob b, read at its exact cell geometry.
std::string ReadTemperature(Rig& rig, const Blob& b, double textSize)
{
    const Geometry g = Place(kView, b, textSize);
    return ReadCells([&](int x, int y)
                     { return x >= 0 && y >= 0 && x < kW && y < kH && TempInk(rig.At(x, y)); },
                     g.numX * kH, g.numY * kH, g.numH * kH);
}

std::string Shown(double v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", std::floor(v * 10 + 0.5) / 10);
    return std::string(buf) + "\xC2\xB0"
                              "C";
}

class HeatSweepMarks : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        rig = std::make_unique<Rig>(gputest::TestModule("HeatBlobs"), kW, kH);
        // Loaded with the first frame; drawn only where a test asks for it.
        rig->SetText("Logo", FX_TEST_FIXTURES "/logo/tiny.jpg");
    }
    static void TearDownTestSuite() { rig.reset(); }
    void SetUp() override
    {
        Defaults(*rig);
        rig->Set("Logo_Place", 0);
        HudOnly(*rig);
    }
    // Text rows all empty: every mark is then computable here.
    static void NoText()
    {
        rig->SetText("Top_Bar", "");
        rig->SetText("Bottom_Bar", "");
        rig->SetText("Names", "");
    }
    static std::unique_ptr<Rig> rig;
};
std::unique_ptr<Rig> HeatSweepMarks::rig;
} // namespace

TEST_F(HeatSweepMarks, MarksMatchTheirFormulas)
{
    NoText();
    // A visible blob, a half-faded one, one below the 0.02 cut, and one past
    // blobCount (uploaded, never drawn).
    Hud hud(kView);
    hud.count = 3;
    hud.blobs = {BoxP(0.30, 0.22, 0.55, 0.62, 1.0, 18), BoxP(0.85, 0.15, 1.10, 0.50, 0.5, 3),
                 BoxP(1.30, 0.30, 1.55, 0.66, 0.015, 5), BoxP(0.65, 0.64, 0.80, 0.80, 1.0, 7)};
    BlobsEnv env(hud.count, hud.blobs);
    struct Row
    {
        double textSize, labels;
    } rows[] = {{1, 1}, {3, 0.6}, {0.3, 1}};
    for (const Row& row : rows)
    {
        rig->Set("Text_Size", static_cast<float>(row.textSize));
        rig->Set("Labels", static_cast<float>(row.labels));
        rig->Frame();
        hud.textSize = row.textSize;
        hud.labels = row.labels;
        CompareRegion(
            *rig, [&](double x, double y) { return ToBytes(hud.At(x, y)); }, 0, 0, kW, kH, 3,
            "marks at Text_Size " + std::to_string(row.textSize) + ", Labels " +
                std::to_string(row.labels));
    }
}

TEST_F(HeatSweepMarks, TemperatureShowsOneDecimalThenDegreeAndC)
{
    NoText();
    rig->Set("Text_Size", 3);
    // Id 18 hashes to 36.96, id 7 to 36.99; ids 3 and 11 share a name row.
    ASSERT_NEAR(Temperature(18), 36.96, 0.001);
    const std::vector<Blob> blobs = {
        BoxP(0.40, 0.15, 0.60, 0.35, 1, 18), BoxP(1.10, 0.15, 1.30, 0.35, 1, 7),
        BoxP(0.40, 0.55, 0.60, 0.75, 1, 3), BoxP(1.10, 0.55, 1.30, 0.75, 1, 11)};
    BlobsEnv env(4, blobs);
    rig->Frame();
    EXPECT_EQ(ReadTemperature(*rig, blobs[0], 3), "37.0\xC2\xB0"
                                                  "C");
    for (const Blob& b : blobs)
    {
        SCOPED_TRACE("id " + std::to_string(static_cast<int>(b.id)));
        const std::string s = ReadTemperature(*rig, b, 3);
        EXPECT_EQ(s, Shown(Temperature(b.id)));
        const double v = std::atof(s.c_str());
        EXPECT_GE(v, 36.1);
        EXPECT_LE(v, 37.0);
    }
}

TEST_F(HeatSweepMarks, NameTagShowsTheItemOfTheIdModuloEight)
{
    rig->SetText("Top_Bar", "");
    rig->SetText("Bottom_Bar", "");
    rig->SetText("Names", "|||BLUEPRINTS"); // only the fourth item has text
    rig->Set("Text_Size", 2);
    // Equal boxes 64 x 108 pixels, 150 pixels apart (whole pixels, so equal
    // tags are equal pixel for pixel), the same height for all.
    const double ids[] = {3, 11, 4, 2};
    std::vector<Blob> blobs;
    for (int i = 0; i < 4; ++i)
        blobs.push_back({(40 + 150.0 * i) / kW, 0.2, (104 + 150.0 * i) / kW, 0.5, 1, ids[i]});
    BlobsEnv env(4, blobs);
    rig->Frame();

    const double th = 0.06 * kH; // tag height unit in pixels
    struct Tag
    {
        int width = 0, ink = 0;
        std::vector<Rgba> pixels;
    };
    std::vector<Tag> tags;
    for (const Blob& b : blobs)
    {
        const Geometry g = Place(kView, b, 2);
        const int x0 = static_cast<int>(std::lround(g.tox * kH)),
                  y0 = static_cast<int>(std::ceil(g.toy * kH)), rows = static_cast<int>(0.9 * th);
        Tag t;
        // Width along the dot's row: background, ink and dot up to the edge.
        const int yDot = static_cast<int>(std::floor((g.toy + g.th * 0.47) * kH));
        while (x0 + t.width < kW && rig->At(x0 + t.width, yDot).a > 0)
            ++t.width;
        for (int y = y0; y < y0 + rows; ++y)
            for (int x = x0; x < x0 + 140; ++x)
            {
                const Rgba c = rig->At(x, y);
                t.pixels.push_back(c);
                t.ink += c.a == 255 && c.r < 100 && c.r == c.g && c.g == c.b;
            }
        tags.push_back(t);
    }
    // Ids 3 and 11: row 8, the fourth name, drawn the same.
    EXPECT_GT(tags[0].ink, 20);
    EXPECT_EQ(tags[0].ink, tags[1].ink);
    ASSERT_EQ(tags[0].pixels.size(), tags[1].pixels.size());
    int differ = 0;
    for (size_t i = 0; i < tags[0].pixels.size(); ++i)
    {
        const Rgba a = tags[0].pixels[i], b = tags[1].pixels[i];
        differ += std::abs(a.r - b.r) > 2 || std::abs(a.a - b.a) > 2;
    }
    EXPECT_EQ(differ, 0) << "ids 3 and 11 show different tags";
    EXPECT_NEAR(tags[0].width, tags[1].width, 1);
    // Ids 4 and 2: empty rows, no ink, 85 % of the box width.
    const double emptyW = 0.85 * 64;
    for (int i : {2, 3})
    {
        SCOPED_TRACE("id " + std::to_string(static_cast<int>(ids[i])));
        EXPECT_EQ(tags[i].ink, 0);
        EXPECT_NEAR(tags[i].width, emptyW, 1.5);
    }
    // The name widens its tag past that.
    EXPECT_GT(tags[0].width, emptyW + th);
}

TEST_F(HeatSweepMarks, LabelsZeroLeavesOnlyTheScales)
{
    rig->Set("Logo_Place", 1); // the logo after the fourth caption
    const std::vector<Blob> blobs = {BoxP(0.30, 0.22, 0.55, 0.62, 1.0, 1),
                                     BoxP(1.00, 0.15, 1.25, 0.50, 1.0, 3)};
    BlobsEnv env(2, blobs);
    rig->Frame(); // the logo file, named before the first frame, is loaded by now

    // Labels 1: every kind of mark is there.
    const double A = kView.A(), h = 0.036, ty = 1 - 0.04 - 0.81 * h;
    auto alphaAtP = [&](double x, double y)
    { return rig->At(static_cast<int>(x * kH), static_cast<int>(y * kH)).a; };
    auto count = [&](double x0, double y0, double x1, double y1, const auto& pred)
    {
        int n = 0;
        for (int y = static_cast<int>(y0 * kH); y < static_cast<int>(y1 * kH); ++y)
            for (int x = static_cast<int>(x0 * kH); x < static_cast<int>(x1 * kH); ++x)
                n += pred(rig->At(x, y));
        return n;
    };
    auto any = [](Rgba c) { return c.a > 40; };
    auto colourful = [](Rgba c)
    { return c.a > 200 && (std::abs(c.r - c.g) > 40 || std::abs(c.g - c.b) > 40); };
    for (const Blob& b : blobs)
    {
        const Geometry g = Place(kView, b, 1);
        SCOPED_TRACE("blob id " + std::to_string(static_cast<int>(b.id)));
        EXPECT_GT(count(g.lox - 0.004, g.cy - 0.05, g.lox + 0.004, g.cy + 0.05, any), 10)
            << "frame";
        EXPECT_EQ(alphaAtP(g.tox + 0.01, g.toy + g.th * 0.3), 255) << "tag";
        EXPECT_GT(count(g.numX, g.numY, g.numX + 6 * 0.75 * g.numH, g.numY + g.numH, TempInk), 10)
            << "temperature";
        EXPECT_EQ(alphaAtP(g.cx, g.loy - 0.024), 255) << "foot marker";
        EXPECT_GT(count(g.cx + 0.003, g.cy - 0.003, g.cx + 0.012, g.cy + 0.003, any), 2) << "cross";
        const double hr = g.hsx * 0.42, hy = g.hiy - hr * 1.1 - g.th * 1.3;
        EXPECT_GT(count(g.cx + hr * 0.7, hy + hr - 0.004, g.cx + hr + 0.004, hy + hr + 0.004,
                        [](Rgba c) { return c.g > 200 && c.r < 120; }),
                  2)
            << "head corner";
    }
    EXPECT_GT(count(0.06, ty, 0.64 * A, ty + h, any), 30) << "top captions";
    EXPECT_GT(count(0.06, 0.022, 0.8, 0.022 + 0.9 * h, any), 30) << "bottom caption";
    EXPECT_GT(count(0.64 * A, ty - 0.01, A - 0.04, ty + h + 0.01, colourful), 10) << "logo";
    EXPECT_GT(count(0.5, ty - 0.35 * h - 0.004, 0.6, ty - 0.35 * h + 0.004, any), 20) << "rule";

    // Labels 0: the scales alone.
    rig->Set("Labels", 0);
    rig->Frame();
    const Hud scales(kView, 0.7, 0);
    CompareRegion(
        *rig, [&](double x, double y) { return ToBytes(scales.At(x, y)); }, 0, 0, kW, kH, 3,
        "Labels 0");
}

TEST_F(HeatSweepMarks, CaptionsStartAtTheirAnchors)
{
    BlobsEnv env(0, {});
    rig->Set("Bars", 0);
    rig->Frame();
    // Pixel rows of each caption box: the top row at ty .. ty + h, the bottom
    // one at 0.022 .. 0.022 + 0.9 h.
    const double A = kView.A(), h = 0.036, ty = 1 - 0.04 - 0.81 * h;
    auto inkColumns = [&](double y0, double y1)
    {
        std::vector<bool> ink(kW, false);
        for (int x = 0; x < kW; ++x)
            for (int y = static_cast<int>(std::ceil(y0 * kH)); y < y1 * kH; ++y)
                ink[x] = ink[x] || rig->At(x, y).a > 24;
        return ink;
    };
    const std::vector<bool> top = inkColumns(ty, ty + h),
                            bottom = inkColumns(0.022, 0.022 + 0.9 * h);
    struct Caption
    {
        const char* what;
        double x;
        const std::vector<bool>& ink;
    } captions[] = {{"HEAT SWEEP", 0.06, top},
                    {"CAM I", 0.36 * A, top},
                    {"degree C", 0.53 * A, top}, // at 0.94 on 16:9
                    {"AIRPORT TERMINAL", 0.64 * A, top},
                    {"bottom bar", 0.06, bottom}};
    for (const Caption& c : captions)
    {
        SCOPED_TRACE(c.what);
        // The anchor in pixels: nothing is inked in the six columns before
        // it, and the glyphs start within a few pixels after it (the
        // rasteriser's left margin and the side bearing).
        const double px = c.x * kH;
        int first = -1;
        for (int x = static_cast<int>(px) - 6; x < kW && first < 0; ++x)
            if (c.ink[x]) first = x;
        EXPECT_GE(first + 0.5, px - 0.2);
        EXPECT_LE(first + 0.5, px + 3.0);
    }
}
