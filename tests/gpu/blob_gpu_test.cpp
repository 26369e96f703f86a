// Blob tracking through the entry point: the Blobs test module writes the
// blob uniforms into pixels, so the tracks of a crafted moving square can be
// read back and compared with the boxes its cells must give.
#include "GlSpy.h"
#include "Probe.h"

#include <cmath>
#include <vector>

using gputest::Rgba;
using gputest::Rig;
using probe::Decode;

namespace
{
fxhost::Module& Blobs()
{
    return gputest::TestModule("Blobs");
}

struct Track
{
    double x0, y0, x1, y1, alpha, id, area, age;
    double Cx() const { return 0.5 * (x0 + x1); }
};

int Count(Rig& rig)
{
    return rig.At(16, 0).r;
}

Track TrackAt(Rig& rig, int i)
{
    auto lo = [&](int row) { return Decode(rig.At(i, row).r, rig.At(i, row).g); };
    auto hi = [&](int row) { return Decode(rig.At(i, row).b, rig.At(i, row).a); };
    return {lo(0), hi(0), lo(1), hi(1), lo(2), hi(2) * 1000, lo(3), hi(3) * 100};
}

// 160 x 16 output and input: the analysis field is 480 x 48 (3 texels per
// input pixel) and the detection grid 120 x 12 cells of 4 x 4 texels. The
// square is 12 x 8 pixels, opaque on transparent, with its bottom edge on
// pixel row 4 (texel 12, cell row 3): 9 x 6 cells.
struct SquareScene
{
    explicit SquareScene(Rig& r) : rig(r)
    {
        rig.Set("Scope", 1);
        rig.Set("Mask_Source", 0);
        rig.Set("Blob_Source", 2); // Person: the mask
        rig.Set("Threshold", 0.5f);
        rig.Set("Max_Blobs", 8);
        rig.Set("Edge_Smooth", 0); // the square as drawn, no stabilisers between
    }
    void Draw()
    {
        rig.Fill(
            [&](int x, int y)
            {
                bool in = x >= x0 && x < x0 + 12 && y >= 4 && y < 12;
                return in ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 0};
            });
    }
    double Cx() const { return (x0 + 6) / 160.0; }
    Rig& rig;
    int x0 = 20;
};
} // namespace

TEST(BlobTracking, MovingSquareKeepsOneTrackWithAStableId)
{
    Rig rig(Blobs(), 160, 16);
    SquareScene scene(rig);
    rig.Set("Blob_Smooth", 0); // k = 0.7: the box follows closely
    scene.Draw();
    rig.Frame();
    EXPECT_EQ(Count(rig), 0) << "tracks before any read-back completed";
    // The hook ran after the analysis passes with the host viewport back.
    const Rgba vp = rig.At(17, 0);
    EXPECT_EQ((std::vector<int>{vp.r, vp.g, vp.b, vp.a}), (std::vector<int>{0, 0, 160, 16}));

    int firstSeen = -1;
    for (int f = 1; f < 26; ++f)
    {
        if (f >= 4) scene.x0 += 2; // 6 texels a frame, well inside the 0.12 match radius
        scene.Draw();
        rig.Frame();
        SCOPED_TRACE("frame " + std::to_string(f));
        const int n = Count(rig);
        if (n == 1 && firstSeen < 0) firstSeen = f;
        if (f >= 4)
        {
            ASSERT_EQ(n, 1);
        }
        if (n == 0) continue;
        Track t = TrackAt(rig, 0);
        EXPECT_EQ(std::lround(t.id), 1);
        EXPECT_NEAR(t.Cx(), scene.Cx(), 0.06); // lags one read-back and the smoothing
        EXPECT_NEAR(t.y0, 3 / 12.0, 1e-3);
        EXPECT_NEAR(t.y1, 9 / 12.0, 1e-3);
        EXPECT_EQ(TrackAt(rig, 1).area, 0.0); // entries past blobCount are zero
    }
    ASSERT_GE(firstSeen, 1);

    // Stopped: the box settles on the square's cells, (x0 * 3 / 4) .. + 9.
    for (int f = 0; f < 12; ++f)
        rig.Frame();
    Track t = TrackAt(rig, 0);
    const double c0 = scene.x0 * 3 / 4.0;
    ASSERT_EQ(scene.x0 * 3 % 4, 0) << "the test square must start on a cell edge";
    EXPECT_NEAR(t.x0, c0 / 120, 1e-3);
    EXPECT_NEAR(t.x1, (c0 + 9) / 120, 1e-3);
    EXPECT_NEAR(t.y0, 3 / 12.0, 1e-3);
    EXPECT_NEAR(t.y1, 9 / 12.0, 1e-3);
    EXPECT_NEAR(t.area, 54.0 / (120 * 12), 1e-4);
    EXPECT_EQ(std::lround(t.id), 1);
    // Fades in by a fifth of the rest per step; the age counts steps at 60 per second.
    const double steps = t.age * 60;
    EXPECT_NEAR(steps, std::round(steps), 0.2);
    EXPECT_NEAR(t.alpha, 1 - std::pow(0.8, std::round(steps)), 2e-3);
    EXPECT_GT(steps, 30);
}

TEST(BlobTracking, LateReadBackKeepsTracksMatched)
{
    Rig rig(Blobs(), 160, 16);
    SquareScene scene(rig);
    rig.Set("Blob_Smooth", 1); // k = 0.08: slow enough to watch the box converge
    glspy::Installed spy;
    int f = 0;
    for (; f < 12 && Count(rig) == 0; ++f)
    {
        scene.Draw();
        rig.Frame();
    }
    ASSERT_EQ(Count(rig), 1);
    for (int i = 0; i < 2; ++i, ++f)
    {
        ++scene.x0;
        scene.Draw();
        rig.Frame();
    }
    Track before = TrackAt(rig, 0);

    // Three frames in which the read-back in flight does not complete.
    glspy::HoldFences(3);
    std::vector<Track> held{before};
    for (int i = 0; i < 3; ++i)
    {
        ++scene.x0;
        scene.Draw();
        glspy::Reset();
        {
            glspy::Frame inFrame;
            rig.Frame();
        }
        SCOPED_TRACE("held frame " + std::to_string(i));
        EXPECT_EQ(glspy::Seen().waitPolls, 1);
        EXPECT_EQ(glspy::Seen().readPixelsIntoBuffer, 0)
            << "a second read-back while one is in flight";
        EXPECT_EQ(glspy::Seen().mapsAfterSignal, 0);
        ASSERT_EQ(Count(rig), 1);
        Track t = TrackAt(rig, 0);
        EXPECT_EQ(t.id, before.id);
        // Still matched (missed 0): fading in, towards the same target box.
        const Track& p = held.back();
        EXPECT_NEAR(t.alpha, p.alpha + (1 - p.alpha) * 0.2, 1e-3);
        EXPECT_NEAR(t.age - p.age, 1 / 60.0, 2e-3);
        held.push_back(t);
    }
    for (size_t i = 2; i < held.size(); ++i)
    {
        // Against a fixed target the steps shrink by 1 - k = 0.92 a frame.
        EXPECT_NEAR(held[i].x0 - held[i - 1].x0, 0.92 * (held[i - 1].x0 - held[i - 2].x0), 2e-4);
        EXPECT_NEAR(held[i].x1 - held[i - 1].x1, 0.92 * (held[i - 1].x1 - held[i - 2].x1), 2e-4);
    }

    // The late read-back completes: it is analysed and the next one issued.
    ++scene.x0;
    scene.Draw();
    glspy::Reset();
    {
        glspy::Frame inFrame;
        rig.Frame();
    }
    EXPECT_EQ(glspy::Seen().mapsAfterSignal, 1);
    EXPECT_EQ(glspy::Seen().readPixelsIntoBuffer, 1);
    EXPECT_TRUE(glspy::Seen().blocking.empty());
    ASSERT_EQ(Count(rig), 1);
    EXPECT_EQ(TrackAt(rig, 0).id, before.id);
}
