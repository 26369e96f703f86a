// HUD regions of the HeatSweep effect: the main pass draws the HUD only
// inside the regions HudRegions.cpp places, and the program without it
// everywhere else. Two instances of the HeatBlobs test module run the same
// frames side by side, one with the regions and one with the HUD drawn over
// the whole picture (HEATBLOBS_WHOLE); their outputs must be byte-identical
// for boxes of every kind: overlapping, off the edges, turned inside out,
// tiny, fading at the 0.02 cut, with large ids, at every text size, with the
// logo beside the captions or on the screen, on an odd-sized output.
#include "HeatBlobsEnv.h"
#include "heatsweep_ref.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using gputest::Rig;
using namespace heatref;

namespace
{
// Deterministic boxes in uv, some reaching past the edges, some inside out.
std::vector<Blob> RandomBlobs(uint32_t seed, int n)
{
    uint32_t s = seed;
    auto next = [&s]
    {
        s = s * 1664525u + 1013904223u;
        return static_cast<double>(s >> 8) / 16777216.0;
    };
    std::vector<Blob> blobs;
    for (int i = 0; i < n; ++i)
    {
        const double x = next() * 1.2 - 0.1, y = next() * 1.2 - 0.1;
        double w = next() * 0.4, h = next() * 0.6;
        if (i % 7 == 3) w = -w; // inside out
        if (i % 5 == 4) h = 0.004;
        const double alphas[] = {1.0, 0.5, 0.021, 0.019, 0.8};
        blobs.push_back({x, y, x + w, y + h, alphas[i % 5], std::floor(next() * 40.0)});
    }
    return blobs;
}

struct Case
{
    const char* name;
    int count;
    std::vector<Blob> blobs;
    std::vector<std::pair<std::string, float>> sets;
};

void RunSideBySide(int w, int h, const std::vector<Case>& cases)
{
    Rig split(gputest::TestModule("HeatBlobs"), w, h);
    Rig whole(gputest::TestModule("HeatBlobs"), w, h);
    for (Rig* r : {&split, &whole})
    {
        Defaults(*r);
        r->SetText("Logo", FX_TEST_FIXTURES "/logo/tiny.jpg");
        r->Fill(
            [&](int x, int y)
            {
                const uint8_t v = static_cast<uint8_t>((x * 7 + y * 3) & 255);
                return gputest::Rgba{v, static_cast<uint8_t>(255 - v), 90, 255};
            });
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gputest::BlobsEnv blobs(c.count, c.blobs);
        for (const auto& [name, v] : c.sets)
        {
            split.Set(name, v);
            whole.Set(name, v);
        }
        // Two frames, so that the logo has loaded and the fields have moved.
        for (int f = 0; f < 2; ++f)
        {
            split.Frame();
            {
                gputest::ScopedEnv all("HEATBLOBS_WHOLE", "1");
                whole.Frame();
            }
        }
        const std::vector<uint8_t> a = split.ReadAll(), b = whole.ReadAll();
        ASSERT_EQ(a.size(), b.size());
        size_t first = a.size();
        int differing = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            if (std::memcmp(&a[i], &b[i], 4) != 0)
            {
                if (first == a.size()) first = i / 4;
                ++differing;
            }
        EXPECT_EQ(differing, 0) << "first at x " << first % w << ", y " << first / w;
    }
}
} // namespace

TEST(HeatSweepRegions, HudInRegionsEqualsHudEverywhere)
{
    const std::vector<Case> cases = {
        {"sixteen random boxes", 16, RandomBlobs(7, 16), {}},
        {"twelve of sixteen, big text", 12, RandomBlobs(11, 16), {{"Text_Size", 3.0f}}},
        {"small text, half labels",
         16,
         RandomBlobs(23, 16),
         {{"Text_Size", 0.3f}, {"Labels", 0.5f}}},
        {"logo beside the captions, moved",
         5,
         RandomBlobs(5, 8),
         {{"Text_Size", 1.7f},
          {"Logo_Place", 1.0f},
          {"Logo_X", 0.3f},
          {"Logo_Y", -0.2f},
          {"Logo_Size", 2.5f}}},
        {"no bars, a huge id, overlapping boxes",
         3,
         {{0.2, 0.2, 0.6, 0.7, 1.0, 1e12},
          {0.25, 0.25, 0.65, 0.75, 1.0, 3},
          {0.3, 0.1, 0.5, 0.9, 1.0, -5}},
         {{"Bars", 0.0f}, {"Text_Size", 1.0f}, {"Labels", 1.0f}}},
        {"no labels", 6, RandomBlobs(3, 6), {{"Labels", 0.0f}, {"Bars", 0.7f}}},
        // The screen logo is drawn in a region of its own.
        {"screen logo top right, large",
         8,
         RandomBlobs(13, 8),
         {{"Labels", 1.0f},
          {"Logo_Place", 3.0f},
          {"Logo_X", 0.0f},
          {"Logo_Y", 0.0f},
          {"Logo_Size", 2.5f}}},
        {"screen logo centre, huge, pushed past the corner",
         8,
         RandomBlobs(17, 8),
         {{"Logo_Place", 6.0f}, {"Logo_X", 0.45f}, {"Logo_Y", -0.45f}, {"Logo_Size", 4.0f}}},
    };
    RunSideBySide(640, 360, cases);
}

TEST(HeatSweepRegions, OddSizeAndRenderScale)
{
    const std::vector<Case> cases = {
        {"odd size", 16, RandomBlobs(99, 16), {{"Labels", 1.0f}}},
        {"half render scale", 16, RandomBlobs(42, 16), {{"Render_Scale", 3.0f}}},
        {"half render scale, screen logo bottom left",
         16,
         RandomBlobs(42, 16),
         {{"Logo_Place", 4.0f}, {"Logo_Size", 3.0f}, {"Logo_X", 0.1f}}},
    };
    RunSideBySide(333, 187, cases);
}
