/*
 * Checks how detections turn into tracks that keep an id from step to step, and how tracks are
 * packed into the arrays of BlobUniforms. A Step matches existing tracks to the new detections by
 * centre distance, eases matched boxes towards their target, counts misses for the others and
 * starts tracks for detections left over. One Step adds a sixtieth of a second to the age, so the
 * tests count steps instead of measuring time.
 */
#include "framework/blob/BlobTracker.h"
#include "framework/blob/BlobUniforms.h"
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace fxblob;

namespace
{
// A detection centred on (cx, cy). Zero width keeps the centre exact, so
// distances at the match limit are what the test says they are.
BlobDetection At(float cx, float cy, float half = 0.0f, float area = 0.1f)
{
    BlobDetection d;
    d.box = {cx - half, cy - half, cx + half, cy + half};
    d.area = area;
    return d;
}

// The pointer refers into the tracker's list, so look the track up again after a Step, which may
// remove it.
const BlobTrack* WithId(const BlobTracker& t, int id)
{
    for (const BlobTrack& b : t.Tracks())
        if (b.id == id) return &b;
    return nullptr;
}

constexpr float kSmooth = 0.6f;
const std::vector<BlobDetection> kNone;
} // namespace

TEST(BlobTracker, NewTrackFadesInFromZero)
{
    BlobTracker t;
    const std::vector<BlobDetection> d = {At(0.3f, 0.4f, 0.1f, 0.25f)};
    // The alpha covers a fifth of its distance to 1 per step: 0.2 from 0, then 0.2 + 0.8 x 0.2 =
    // 0.36. The box is not eased on the first step but starts at the detection.
    t.Step(d, kSmooth);
    ASSERT_EQ(t.Tracks().size(), 1u);
    const BlobTrack& b = t.Tracks()[0];
    EXPECT_EQ(b.id, 1);
    EXPECT_EQ(t.NextId(), 2);
    EXPECT_FLOAT_EQ(b.alpha, 0.2f);
    EXPECT_FLOAT_EQ(b.box.x0, d[0].box.x0);
    EXPECT_FLOAT_EQ(b.box.y1, d[0].box.y1);
    EXPECT_FLOAT_EQ(b.area, 0.25f);
    EXPECT_FLOAT_EQ(b.age, 1.0f / 60);
    t.Step(d, kSmooth);
    EXPECT_FLOAT_EQ(t.Tracks()[0].alpha, 0.36f);
    EXPECT_FLOAT_EQ(t.Tracks()[0].age, 2.0f / 60);
    EXPECT_EQ(t.Tracks()[0].missed, 0);
}

TEST(BlobTracker, BoxMovesTowardsTargetBySmoothingFactor)
{
    // The expected factors lie on a line from 0.7 at smooth 0 to 0.08 at 1, so 0.6 gives 0.7 -
    // 0.62 x 0.6 = 0.328. Values outside are clamped, and NaN acts like 0.5, giving 0.39.
    const struct
    {
        float smooth, k;
    } cases[] = {{0.0f, 0.7f},  {0.6f, 0.328f}, {1.0f, 0.08f},
                 {3.0f, 0.08f}, {-1.0f, 0.7f},  {std::nanf(""), 0.39f}};
    for (const auto& c : cases)
    {
        BlobTracker t;
        t.Step({At(0.5f, 0.5f, 0.1f)}, c.smooth);
        t.Step({At(0.55f, 0.5f, 0.1f)}, c.smooth);
        ASSERT_EQ(t.Tracks().size(), 1u);
        EXPECT_NEAR(t.Tracks()[0].box.x0, 0.4f + 0.05f * c.k, 1e-6f) << c.smooth;
        EXPECT_NEAR(t.Tracks()[0].box.y0, 0.4f, 1e-6f) << c.smooth;
    }
}

TEST(BlobTracker, RepeatedDetectionsKeepConvergingWithoutMisses)
{
    // A read-back still in flight: the same list comes back each step.
    BlobTracker t;
    t.Step({At(0.5f, 0.5f, 0.1f)}, kSmooth);
    const std::vector<BlobDetection> d = {At(0.6f, 0.5f, 0.1f)};
    const float k = BlobSmoothingFactor(kSmooth);
    for (int i = 1; i <= 3; ++i)
    {
        t.Step(d, kSmooth);
        ASSERT_EQ(t.Tracks().size(), 1u);
        EXPECT_EQ(t.Tracks()[0].missed, 0);
        // The gap of 0.1 shrinks by a factor of 1 - k = 0.672 per step, so x0 is 0.4328 after the
        // first.
        EXPECT_NEAR(t.Tracks()[0].box.x0, 0.5f - 0.1f * std::pow(1 - k, float(i)), 1e-6f);
    }
}

TEST(BlobTracker, JumpOfMatchDistanceStartsANewTrack)
{
    // The limit is exclusive: a centre that moves by 0.12 no longer matches. The old track then
    // stays first in the list with one miss, and the detection starts track 2.
    const struct
    {
        float jump;
        bool sameId;
    } cases[] = {{0.0f, true}, {0.1199f, true}, {0.12f, false}, {0.3f, false}};
    for (const auto& c : cases)
    {
        BlobTracker t;
        t.Step({At(0.5f, 0.5f)}, kSmooth);
        t.Step({At(0.5f + c.jump, 0.5f)}, kSmooth);
        ASSERT_EQ(t.Tracks().size(), c.sameId ? 1u : 2u) << c.jump;
        EXPECT_EQ(t.Tracks()[0].id, 1);
        EXPECT_EQ(t.Tracks()[0].missed, c.sameId ? 0 : 1) << c.jump;
        if (!c.sameId)
        {
            EXPECT_EQ(t.Tracks()[1].id, 2);
        }
    }
    // The match limit holds on the diagonal too (0.08, 0.08 is 0.113 away).
    BlobTracker t;
    t.Step({At(0.5f, 0.5f)}, kSmooth);
    t.Step({At(0.58f, 0.58f)}, kSmooth);
    EXPECT_EQ(t.Tracks().size(), 1u);
}

TEST(BlobTracker, LostTrackFadesAfterFourMissesAndGoesBelowTwoPercent)
{
    BlobTracker t;
    const std::vector<BlobDetection> there = {At(0.2f, 0.2f)};
    for (int i = 0; i < 10; ++i)
        t.Step(there, kSmooth);
    // It moved away: a new id, and the old one starts missing.
    const std::vector<BlobDetection> moved = {At(0.2f, 0.4f)};
    // Holds the alpha from before the latest step, so that after the loop alpha x 0.8 is the value
    // at which the track was removed.
    float alpha = t.Tracks()[0].alpha;
    int steps = 0;
    while (const BlobTrack* old = WithId(t, 1))
    {
        alpha = old->alpha;
        t.Step(moved, kSmooth);
        ++steps;
        ASSERT_LT(steps, 100);
        old = WithId(t, 1);
        if (!old) break;
        ASSERT_EQ(old->missed, steps);
        // Three misses leave the alpha rising; from the fourth it is multiplied by 0.8. Starting
        // between 0.89 and 1, it takes 18 such steps to fall below 0.02, so the track goes at miss
        // 21.
        if (steps <= 3)
            EXPECT_GT(old->alpha, alpha) << "still fading in after " << steps << " misses";
        else
        {
            EXPECT_FLOAT_EQ(old->alpha, alpha * 0.8f) << "miss " << steps;
            EXPECT_GE(old->alpha, 0.02f) << "kept below the removal alpha";
        }
    }
    EXPECT_LT(alpha * 0.8f, 0.02f) << "removed too early";
    ASSERT_EQ(t.Tracks().size(), 1u);
    EXPECT_EQ(t.Tracks()[0].id, 2);
}

TEST(BlobTracker, MatchDuringFadeOutKeepsTheId)
{
    BlobTracker t;
    const std::vector<BlobDetection> d = {At(0.7f, 0.3f)};
    for (int i = 0; i < 5; ++i)
        t.Step(d, kSmooth);
    // Six misses are three still rising and three fading, too few to reach the removal alpha, so
    // the track is there to be matched again.
    for (int i = 0; i < 6; ++i)
        t.Step(kNone, kSmooth);
    ASSERT_EQ(t.Tracks().size(), 1u);
    const float faded = t.Tracks()[0].alpha;
    t.Step(d, kSmooth);
    ASSERT_EQ(t.Tracks().size(), 1u);
    EXPECT_EQ(t.Tracks()[0].id, 1);
    EXPECT_EQ(t.Tracks()[0].missed, 0);
    EXPECT_GT(t.Tracks()[0].alpha, faded);
    EXPECT_EQ(t.NextId(), 2);
}

TEST(BlobTracker, EarlierTrackWinsAContestedDetection)
{
    // Track 1 at x 0.5, track 2 at x 0.56; the detection at 0.55 is nearer track 2.
    const std::vector<BlobDetection> start = {At(0.5f, 0.5f), At(0.56f, 0.5f)};
    // Tracks choose in list order, taking the nearest free detection within 0.12. Track 1 takes
    // 0.55 from 0.05 away although track 2 is 0.01 from it. Track 2 then reaches 0.66, which is
    // 0.10 away, but not 0.69 at 0.13, so it misses and keeps its old target of 0.56.
    const struct
    {
        const char* name;
        std::vector<BlobDetection> next;
        float secondTarget;
        int secondMissed;
    } cases[] = {
        {"the later track misses", {At(0.55f, 0.5f)}, 0.56f, 1},
        {"the later track takes what is left within reach",
         {At(0.66f, 0.5f), At(0.55f, 0.5f)},
         0.66f,
         0},
        {"what is left is out of reach", {At(0.69f, 0.5f), At(0.55f, 0.5f)}, 0.56f, 1},
    };
    for (const auto& c : cases)
    {
        BlobTracker t;
        t.Step(start, kSmooth);
        t.Step(c.next, kSmooth);
        ASSERT_GE(t.Tracks().size(), 2u) << c.name;
        EXPECT_FLOAT_EQ(t.Tracks()[0].target.x0, 0.55f) << c.name;
        EXPECT_EQ(t.Tracks()[0].missed, 0) << c.name;
        EXPECT_FLOAT_EQ(t.Tracks()[1].target.x0, c.secondTarget) << c.name;
        EXPECT_EQ(t.Tracks()[1].missed, c.secondMissed) << c.name;
    }
}

TEST(BlobTracker, EqualDistancesGoToTheEarlierDetection)
{
    BlobTracker t;
    t.Step({At(0.5f, 0.5f)}, kSmooth);
    // Both are exactly 0.0625 away, with no rounding in binary, so the tie is real; a later
    // detection must be strictly nearer to win.
    t.Step({At(0.4375f, 0.5f), At(0.5625f, 0.5f)}, kSmooth);
    ASSERT_EQ(t.Tracks().size(), 2u);
    EXPECT_FLOAT_EQ(t.Tracks()[0].target.x0, 0.4375f);
    EXPECT_EQ(t.Tracks()[1].id, 2);
    EXPECT_FLOAT_EQ(t.Tracks()[1].target.x0, 0.5625f);
}

TEST(BlobTracker, NoDetectionsCountAMissForEveryTrack)
{
    BlobTracker t;
    t.Step({At(0.2f, 0.2f), At(0.8f, 0.8f)}, kSmooth);
    t.Step(kNone, kSmooth);
    // A null list counts as empty whatever its count says, so this is a second miss.
    t.Step(nullptr, 3, kSmooth);
    ASSERT_EQ(t.Tracks().size(), 2u);
    for (const BlobTrack& b : t.Tracks())
        EXPECT_EQ(b.missed, 2);
}

TEST(BlobTracker, SixteenTracksAtMostUntilSomeAreRemoved)
{
    // Seventeen places at least 0.2 apart.
    std::vector<BlobDetection> all;
    for (int i = 0; i < 17; ++i)
        all.push_back(At(0.1f + 0.2f * float(i % 5), 0.1f + 0.2f * float(i / 5)));
    BlobTracker t;
    t.Step(all, kSmooth);
    ASSERT_EQ(t.Tracks().size(), 16u);
    EXPECT_EQ(t.Tracks().back().id, 16);
    // The detection that found the list full used up no id, so the next one is still 17.
    EXPECT_EQ(t.NextId(), 17);

    // Only the seventeenth place stays lit: it waits until the others are gone.
    const std::vector<BlobDetection> last = {all.back()};
    int steps = 0;
    while (!WithId(t, 17))
    {
        ASSERT_LE(t.Tracks().size(), 16u);
        ASSERT_LT(++steps, 100);
        // Read before the step because no track is created in the step that empties the list: the
        // seventeenth place gets its track one step later.
        const bool full = t.Tracks().size() == 16;
        t.Step(last, kSmooth);
        if (full)
        {
            EXPECT_EQ(WithId(t, 17), nullptr) << "created while the list was full";
        }
    }
    EXPECT_EQ(t.Tracks().size(), 1u);
}

TEST(BlobUniforms, WritesTracksInOrderAndZerosTheRest)
{
    std::vector<BlobTrack> tracks(3);
    for (int i = 0; i < 3; ++i)
    {
        tracks[size_t(i)].box = {0.1f * float(i), 0.2f, 0.3f, 0.4f + 0.1f * float(i)};
        tracks[size_t(i)].alpha = 0.5f;
        tracks[size_t(i)].id = 7 + i;
        tracks[size_t(i)].area = 0.01f * float(i + 1);
        tracks[size_t(i)].age = 2.5f;
    }
    BlobUniforms u;
    // Stale values in the arrays show whether the unused entries are really cleared.
    for (float& v : u.box)
        v = 9.0f;
    for (float& v : u.info)
        v = 9.0f;
    FillBlobUniforms(tracks, u);
    EXPECT_EQ(u.count, 3);
    for (int i = 0; i < 3; ++i)
    {
        // Four floats per track: the box as x0, y0, x1, y1, and the info as alpha, id, area, age.
        const float* b = u.box + 4 * i;
        const float* n = u.info + 4 * i;
        EXPECT_FLOAT_EQ(b[0], 0.1f * float(i));
        EXPECT_FLOAT_EQ(b[1], 0.2f);
        EXPECT_FLOAT_EQ(b[2], 0.3f);
        EXPECT_FLOAT_EQ(b[3], 0.4f + 0.1f * float(i));
        EXPECT_FLOAT_EQ(n[0], 0.5f);
        EXPECT_FLOAT_EQ(n[1], float(7 + i));
        EXPECT_FLOAT_EQ(n[2], 0.01f * float(i + 1));
        EXPECT_FLOAT_EQ(n[3], 2.5f);
    }
    for (int i = 12; i < 64; ++i)
    {
        EXPECT_EQ(u.box[i], 0.0f) << i;
        EXPECT_EQ(u.info[i], 0.0f) << i;
    }

    // Twenty tracks are cut to the 16 that the 64 floats hold. A null list gives a count of 0
    // despite the 5 passed with it, and the old first box is cleared.
    tracks.resize(20);
    FillBlobUniforms(tracks, u);
    EXPECT_EQ(u.count, 16);
    FillBlobUniforms(nullptr, 5, u);
    EXPECT_EQ(u.count, 0);
    EXPECT_EQ(u.box[0], 0.0f);
}
