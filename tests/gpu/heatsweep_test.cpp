// The HeatSweep effect through the built module's entry point, against CPU
// values from its formulas (heatsweep_ref.h): the heat palette, the
// temperature scales, Mix, the caption anchors, ghosts and the Background
// floor under "Person" scope, and the marks a tracked moving figure gets.
// Person marks with chosen blob values are in heatsweep_marks_test.cpp.
#include "heatsweep_ref.h"

#include <map>
#include <memory>

using gputest::Rgba;
using gputest::Rig;
using namespace heatref;

namespace
{
double Luma(double r, double g, double b)
{
    return 0.299 * r + 0.587 * g + 0.114 * b;
}

// Straight luma of an 8-bit premultiplied input pixel (black when transparent).
double InputLuma(Rgba c)
{
    if (c.a == 0) return 0.0;
    return Luma(c.r, c.g, c.b) / c.a;
}

Rgba8 Opaque(C3 c)
{
    return {c.r * 255, c.g * 255, c.b * 255, 255};
}

// One 16:9 instance shared by the tests of the look (the input texture is
// larger than its picture, so maxUV is below 1).
class HeatSweepLook : public testing::Test
{
  protected:
    static constexpr int kW = 480, kH = 270;
    static void SetUpTestSuite() { rig = std::make_unique<Rig>(gputest::HeatSweep(), kW, kH, 8); }
    static void TearDownTestSuite() { rig.reset(); }
    void SetUp() override { Defaults(*rig); }
    // For tests that compare the picture: each test's new input moves the
    // motion and physics fields, so the tracker may mark it and the inertia
    // spring may move the effect's coordinate for a while. Both are switched
    // off (heatsweep_marks_test.cpp covers the marks).
    static void Settle()
    {
        rig->Set("Labels", 0);
        rig->Set("Inertia", 0);
    }
    // Pixel columns and rows clear of the scales and caption bands.
    static constexpr int kX0 = 16, kX1 = kW - 16, kY0 = 20, kY1 = 240;
    static std::unique_ptr<Rig> rig;
};
std::unique_ptr<Rig> HeatSweepLook::rig;

// Colour ramps with black and white bands (the heat value clamps at both
// ends under the noise) and a half-transparent band.
Rgba Ramps(int x, int y)
{
    if (x >= 100 && x < 130) return {0, 0, 0, 255};
    if (x >= 130 && x < 160) return {255, 255, 255, 255};
    const uint8_t a = (y >= 100 && y < 140) ? 128 : 255;
    auto pm = [a](int v) { return static_cast<uint8_t>((v % 256) * a / 255); };
    return {pm(x * 255 / 479), pm(y * 255 / 269), pm(x + 3 * y), a};
}
} // namespace

TEST_F(HeatSweepLook, DefaultsTakeTheHeatPaletteEverywhereAtFullAlpha)
{
    Settle();
    rig->Fill(Ramps);
    rig->t = 12.5; // a clock far from 0, so that the noise's time term counts
    for (float heat : {0.5f, 0.0f})
    {
        rig->Set("Heat", heat);
        const double t = rig->t; // the clock the frame runs at
        rig->Frame();
        // Any of the values the noise's hash precision allows (see Fbm2).
        const Wants palette = [&](double x, double y)
        {
            const int ix = static_cast<int>(x * kH), iy = static_cast<int>(y * kH);
            std::vector<Rgba8> all;
            for (double hv : HeatValues(InputLuma(Ramps(ix, iy)), x, y, t, heat))
                all.push_back(Opaque(ThermPink(hv)));
            return all;
        };
        CompareRegion(*rig, palette, kX0, kY0, kX1, kY1, 3, "heat " + std::to_string(heat));
    }
}

TEST_F(HeatSweepLook, ThermPinkAtChosenHeatValues)
{
    // Without noise hv = L * 0.85 + 0.12: grey g = (x / 8 - 0.12) * 255 / 0.85
    // lands within 0.002 of x / 8, on stop k for x = k and halfway between
    // two stops for x = k + 0.5; black and white give the ends.
    struct Row
    {
        int grey;
        C3 want;
    };
    const Row rows[] = {
        {0, Mix(kTherm[0], kTherm[1], 0.96)},
        {2, kTherm[1]},
        {20, Mix(kTherm[1], kTherm[2], 0.5)},
        {39, kTherm[2]},
        {77, kTherm[3]},
        {114, kTherm[4]},
        {133, Mix(kTherm[4], kTherm[5], 0.5)},
        {152, kTherm[5]},
        {189, kTherm[6]},
        {227, kTherm[7]},
        {245, Mix(kTherm[7], kTherm[8], 0.5)},
        {255, Mix(kTherm[7], kTherm[8], 0.76)},
    };
    const int n = static_cast<int>(std::size(rows)), band = (kX1 - kX0) / n;
    Settle();
    rig->Set("Heat", 0);
    rig->Fill(
        [&](int x, int)
        {
            const int i = std::clamp((x - kX0) / band, 0, n - 1);
            const uint8_t g = static_cast<uint8_t>(rows[i].grey);
            return Rgba{g, g, g, 255};
        });
    rig->Frame();
    for (int i = 0; i < n; ++i)
    {
        SCOPED_TRACE("grey " + std::to_string(rows[i].grey));
        const Rgba got = rig->At(kX0 + band * i + band / 2, kH / 2);
        EXPECT_NEAR(got.r, rows[i].want.r * 255, 3);
        EXPECT_NEAR(got.g, rows[i].want.g * 255, 3);
        EXPECT_NEAR(got.b, rows[i].want.b * 255, 3);
        EXPECT_EQ(got.a, 255);
    }
}

TEST_F(HeatSweepLook, TemperatureScalesAndTicks)
{
    HudOnly(*rig);
    rig->Set("Labels", 0);
    const View v{kW, kH};
    for (float bars : {0.7f, 0.35f, 0.0f})
    {
        rig->Set("Bars", bars);
        rig->Frame();
        const Hud hud(v, bars, 0);
        CompareRegion(
            *rig, [&](double x, double y) { return ToBytes(hud.At(x, y)); }, 0, 0, kW, kH, 3,
            "scales at Bars " + std::to_string(bars));
        if (bars != 0.7f) continue;

        // Bars 0.7 is fully opaque: purple at the bottom of the left scale,
        // yellow at its top, the right one reversed. Bar rows run 19..239.
        const C3 purple{0.42, 0.2, 0.95}, yellow{1.0, 0.9, 0.2};
        struct Probe
        {
            int x, y;
            C3 want;
        } probes[] = {{6, 19, purple}, {6, 239, yellow}, {472, 19, yellow}, {472, 239, purple}};
        for (const Probe& p : probes)
        {
            SCOPED_TRACE("bar pixel " + std::to_string(p.x) + "," + std::to_string(p.y));
            const Rgba got = rig->At(p.x, p.y);
            EXPECT_NEAR(got.r, p.want.r * 255, 5);
            EXPECT_NEAR(got.g, p.want.g * 255, 5);
            EXPECT_NEAR(got.b, p.want.b * 255, 5);
            EXPECT_EQ(got.a, 255);
        }
        // Ticks 0.041 apart from q.y = 0 (row 18.4), 1.4 pixels thick at
        // coverage 0.49, drawn by their share of each row: inside each bar
        // they fully cover left columns 10..11 and right 468..469, so a tick
        // there holds 0.49 x 1.4 of a row in all, the first and last (cut by
        // the bar's ends) less. Grey 0.8, the same rows on both sides.
        std::vector<double> inks;
        bool inTick = false;
        for (int y = 0; y < kH; ++y)
        {
            const Rgba l = rig->At(10, y), r = rig->At(468, y);
            EXPECT_EQ(r.a, l.a) << y;
            if (l.a == 0)
            {
                inTick = false;
                continue;
            }
            if (!inTick) inks.push_back(0.0);
            inTick = true;
            inks.back() += l.a / 255.0;
            EXPECT_LE(l.a, std::lround(0.49 * 255)) << y;
            EXPECT_NEAR(l.r, 0.8 * l.a, 1) << y;
        }
        ASSERT_EQ(inks.size(), 21u); // 21 ticks
        for (size_t i = 1; i + 1 < inks.size(); ++i)
            EXPECT_NEAR(inks[i], 0.49 * 1.4, 0.02) << "tick " << i;
    }
    // With Bars 0 there is nothing left at all.
    std::vector<uint8_t> all = rig->ReadAll();
    EXPECT_EQ(std::count(all.begin(), all.end(), 0), static_cast<long>(all.size()));

    // Over the palette (full frame) an opaque bar hides the heat completely.
    Defaults(*rig);
    rig->Set("Labels", 0);
    rig->Fill(Ramps);
    rig->Frame();
    CompareRegion(
        *rig, [&](double, double y) { return Opaque(BarColour((y - 0.07) / 0.82)); }, 5, 20, 9, 239,
        3, "left bar over the palette");
}

TEST_F(HeatSweepLook, MixBlendsWithTheInputThroughSafePM)
{
    // Premultiplied input with some pixels brighter than their alpha, which
    // safePM caps.
    auto input = [](int x, int y)
    {
        const uint8_t a = static_cast<uint8_t>((x * 7 + y * 3) % 256);
        const uint8_t r = static_cast<uint8_t>(x % 5 == 0 ? std::min(255, a + 40) : a * x / 480);
        return Rgba{r, static_cast<uint8_t>(a * y / 270), static_cast<uint8_t>(a / 2), a};
    };
    Settle();
    rig->Fill(input);
    rig->Set("Heat", 0);
    for (float mix : {0.0f, 0.5f})
    {
        rig->Set("Mix", mix);
        rig->Set("Labels", mix == 0.0f ? 1.0f : 0.0f); // at 0 the HUD must go with the effect
        rig->Frame();
        auto want = [&](double x, double y)
        {
            const Rgba in = input(static_cast<int>(x * kH), static_cast<int>(y * kH));
            const double a = in.a / 255.0;
            const C3 orig =
                a > 1e-4 ? C3{in.r / 255.0 / a, in.g / 255.0 / a, in.b / 255.0 / a} : C3{0, 0, 0};
            const C3 heat = ThermPink(HeatValue(InputLuma(in), x, y, 0, 0));
            const C3 c = Mix(orig, heat, mix);
            const double aa = a + (1 - a) * mix;
            auto ch = [&](double v) { return std::min(std::clamp(v * aa, 0.0, 1.0), aa) * 255; };
            return Rgba8{ch(c.r), ch(c.g), ch(c.b), aa * 255};
        };
        // At 0 the HUD is gone with the effect: the whole frame is the input.
        if (mix == 0.0f)
            CompareRegion(*rig, want, 0, 0, kW, kH, 1, "Mix 0");
        else
            CompareRegion(*rig, want, kX0, kY0, kX1, kY1, 3, "Mix 0.5");
    }
}

// Moving figures get instances of their own, with a motion history no other
// test leaves behind.
TEST(HeatSweepGhosts, NoneInFullFrameThenOnlyGhostsAndTheFloorOverAnEmptyMask)
{
    constexpr int kW = 320, kH = 180;
    Rig rig(gputest::HeatSweep(), kW, kH);
    rig.Set("Heat", 0);
    rig.Set("Labels", 0);
    rig.Set("Inertia", 0); // the palette is compared where the picture moves
    rig.Set("Ghosts", 1);
    // A grey bar 24 pixels wide walking right 6 pixels a frame; straight luma
    // 0.85, below the luma key of 1.0 used under "Person" scope.
    int x0 = 40;
    auto draw = [&](uint8_t bgAlpha)
    {
        rig.Fill(
            [&](int x, int y)
            {
                const bool in = x >= x0 && x < x0 + 24 && y >= 40 && y < 140;
                return in ? Rgba{217, 217, 217, 255} : Rgba{0, 0, 0, bgAlpha};
            });
    };
    for (int f = 0; f < 6; ++f, x0 += 6)
    {
        draw(255);
        rig.Frame();
    }
    // Full frame: the mask is 1 everywhere, so moving parts leave no ghosts.
    CompareRegion(
        rig,
        [&](double x, double y)
        {
            const int ix = static_cast<int>(x * kH), iy = static_cast<int>(y * kH);
            const bool in = ix >= x0 - 6 && ix < x0 - 6 + 24 && iy >= 40 && iy < 140;
            return Opaque(ThermPink(in ? 217 / 255.0 * 0.85 + 0.12 : 0.12));
        },
        12, 12, kW - 12, kH - 12, 3, "full frame with motion");

    rig.Set("Scope", 1);
    rig.Set("Mask_Source", 1); // luma key at 1: nothing is inside the mask
    rig.Set("Luma_Key", 1);
    rig.Set("Bars", 0);
    for (float background : {0.0f, 0.4f})
    {
        SCOPED_TRACE("Background " + std::to_string(background));
        rig.Set("Background", background);
        rig.Set("Ghosts", 1);
        for (int f = 0; f < 3; ++f, x0 += 6)
        {
            draw(0);
            rig.Frame();
        }
        // Everywhere: grey 0.35 gh at alpha max(0.6 gh, Background).
        const int floor = static_cast<int>(std::lround(background * 255));
        int ghosts = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
            {
                const Rgba c = rig.At(x, y);
                ASSERT_TRUE(c.r == c.g && c.g == c.b) << x << "," << y;
                ASSERT_GE(c.a, floor - 1) << x << "," << y;
                if (c.a <= floor + 3)
                {
                    // The floor dominates: black, or a faint ghost under it.
                    EXPECT_LE(c.r, 0.35 * c.a * c.a / 0.6 / 255 + 2) << x << "," << y;
                    continue;
                }
                ++ghosts;
                const double gh = c.a / 255.0 / 0.6;
                EXPECT_NEAR(c.r, 0.35 * gh * c.a, 2.5) << x << "," << y;
            }
        EXPECT_GT(ghosts, 200) << "the walking bar leaves a trail";
        // Far from the bar's path: the floor alone.
        for (int x : {5, 300})
            for (int y : {10, 170})
            {
                const Rgba c = rig.At(x, y);
                EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}),
                          (std::vector<int>{0, 0, 0, floor}));
            }

        // Without ghosts only the floor is left, the bar included.
        rig.Set("Ghosts", 0);
        draw(0);
        rig.Frame();
        const std::vector<uint8_t> all = rig.ReadAll();
        for (size_t i = 0; i < all.size(); i += 4)
            ASSERT_EQ((std::vector<int>{all[i], all[i + 1], all[i + 2], all[i + 3]}),
                      (std::vector<int>{0, 0, 0, floor}))
                << "pixel " << i / 4;
    }
}

namespace
{
// Pixels of one kind, with their bounding box.
struct Found
{
    int n = 0, x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    void Add(int x, int y)
    {
        ++n;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

bool Near(Rgba c, int r, int g, int b, int tol)
{
    return std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol;
}

// The tag's grey 0.92 (235) at the coverage of a track still fading in,
// told apart from the captions' 0.94 (240).
bool TagGrey(Rgba c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= 4 && c.g >= 224 && c.g <= 236;
}
} // namespace

TEST(HeatSweepTracking, MovingFigureGetsAFrameATagAndATemperature)
{
    // The shipping defaults ("Full Frame", blobs from the motion field), with
    // a flat palette (Heat 0) and large text so the read-out can be read.
    constexpr int kW = 480, kH = 270;
    Rig rig(gputest::HeatSweep(), kW, kH);
    rig.Set("Heat", 0);
    rig.Set("Text_Size", 3);
    // A white bar 12 x 75 pixels walking right 5 pixels a frame on black:
    // its motion trail is one region.
    int x0 = 60;
    for (int f = 0; f < 20; ++f, x0 += 5)
    {
        rig.Fill(
            [&](int x, int y)
            {
                const bool in = x >= x0 && x < x0 + 12 && y >= 75 && y < 150;
                return in ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
            });
        rig.Frame();
    }

    // Tag: grey 0.92 with dark name ink; under it the temperature, ink in
    // (1.0, 0.3, 0.35) (the red dot's rim on the tag comes close to that);
    // frame: a grey outline at 0.75 coverage over the dark palette. The
    // track has faded in to about 0.97 by now.
    Found temp, tag;
    for (int y = 0; y < kH; ++y)
    {
        // The tag is a solid block: runs of 30 pixels or more (caption ink
        // of the same grey comes in shorter runs).
        for (int x = 0, run = 0; x <= kW; ++x)
        {
            if (x < kW && TagGrey(rig.At(x, y)))
            {
                ++run;
                continue;
            }
            for (int i = x - run; i < x && run >= 30; ++i)
                tag.Add(i, y);
            run = 0;
        }
    }
    ASSERT_GT(tag.n, 200) << "no name tag";
    for (int y = 0; y < tag.y0; ++y)
        for (int x = 0; x < kW; ++x)
            if (Near(rig.At(x, y), 255, 77, 89, 14)) temp.Add(x, y);
    ASSERT_GT(temp.n, 40) << "no temperature read-out under the tag";

    // The read-out's cells are 0.75 h wide with h = 0.0675 (Text_Size 3):
    // its left ink column is the tens digit's first column and its top row
    // the glyphs' first row, each within half a pixel of the cell edges.
    const double h = 0.03 * 3 * 0.75 * kH;
    const std::string text = ReadCells(
        [&](int x, int y)
        { return x >= 0 && y >= 0 && x < kW && y < kH && Near(rig.At(x, y), 255, 77, 89, 14); },
        temp.x0, temp.y1 + 1 - h, h);
    ASSERT_EQ(text.size(), 7u) << text; // four digits and marks, a two-byte degree sign, C
    EXPECT_EQ(text.substr(2, 1), ".");
    EXPECT_EQ(text.substr(4), "\xC2\xB0"
                              "C");
    const double shown = std::stod(text.substr(0, 4));
    EXPECT_GE(shown, 36.1);
    EXPECT_LE(shown, 37.0);
    bool fromAnId = false;
    for (int id = 1; id <= 8; ++id)
        fromAnId =
            fromAnId || std::fabs(std::floor(Temperature(id) * 10 + 0.5) / 10 - shown) < 1e-6;
    EXPECT_TRUE(fromAnId) << text << " is no hashed temperature of the first ids";

    // The tag carries the name's dark ink.
    int nameInk = 0;
    for (int y = tag.y0; y <= tag.y1; ++y)
        for (int x = tag.x0; x <= tag.x1; ++x)
        {
            const Rgba c = rig.At(x, y);
            nameInk += c.r < 120 && std::abs(c.r - c.g) < 8 && std::abs(c.g - c.b) < 8;
        }
    EXPECT_GT(nameInk, 20) << "the tag shows no name";

    // Frame: columns below the tag holding a long vertical run of grey (the
    // read-out may cross the right side near its top).
    std::vector<int> sides;
    for (int x = 0; x < kW; ++x)
    {
        int run = 0, best = 0;
        for (int y = 0; y < tag.y0; ++y)
        {
            const Rgba c = rig.At(x, y);
            const bool grey = c.g > 110 && std::abs(c.r - c.g) < 45 && std::abs(c.g - c.b) < 45;
            run = grey ? run + 1 : 0;
            best = std::max(best, run);
        }
        if (best >= 50) sides.push_back(x);
    }
    ASSERT_FALSE(sides.empty()) << "no frame";
    EXPECT_GT(sides.back() - sides.front(), 20) << "the frame needs a left and a right side";
}
