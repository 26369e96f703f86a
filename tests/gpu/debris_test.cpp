// The debris layer on the real context, through the entry point.
// Simulation and composite: the Debris probe module (tests/modules/Debris.cpp)
// runs the layer on synthetic analysis fields and shows the piece state
// bit-exactly or the composite. Frame loop: HeatSweep and a module whose
// debris program does not compile.
#include "GlSpy.h"
#include "GpuFixture.h"
#include "ImageDiff.h"

#include "framework/debris/DebrisMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

using gputest::Rgba;
using gputest::Rig;

namespace
{
// Material option values.
enum
{
    // Options start at 1 because 0 means no debris, which the frame loop tests use as their
    // reference. "Auto" has no row of its own, so option m from 2 upwards matches row m - 2 of
    // fx::kDebrisMaterials: kFragment is row 0 and kGas (7) is row 5.
    kAuto = 1,
    kFragment = 2,
    kSolid = 3,
    kLeaf = 4,
    kWater = 5,
    kViscous = 6,
    kGas = 7,
    kLight = 8,
    kSparks = 9,
    kSand = 10,
    kDigital = 11
};

// One piece as the state table holds it.
struct Piece
{
    // The order of these floats is the row order of the state table. PieceText and ReadState both
    // walk them as an array of sixteen starting at x, so a field that is added, removed or moved
    // has to change there and in the probe as well.
    float x, y, vx, vy, life, grav, angle, spin, size, phase, spawned, lifeS, z, vz, tilt, tiltV;
};

// Writes "index: v0 v1 ... v15", the form in which Inject hands pieces to the probe.
std::string PieceText(int i, const Piece& p)
{
    std::ostringstream s;
    // Nine significant digits are enough for a float to come back from text as exactly the same
    // value, which the exact comparisons in the flight tests count on.
    s.precision(9);
    s << i << ":";
    const float* v = &p.x;
    for (int n = 0; n < 16; ++n)
        s << " " << v[n];
    return s.str();
}

struct State
{
    // Slots are addressed by index and are not compacted: a dead piece stays in place with life 0
    // until its slot is used again.
    Piece p[fx::kDebrisPieces];
    float clock, frames;
};

float Bits(Rig& rig, int x, int y)
{
    Rgba c = rig.At(x, y);
    // The probe spreads the 32 bits of a float over the four 8-bit channels, red lowest. Alpha is
    // widened to unsigned first, since shifting a promoted int by 24 could run into its sign bit.
    uint32_t u = c.r | (c.g << 8) | (c.b << 16) | (static_cast<uint32_t>(c.a) << 24);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Pixel column i holds piece i, with its sixteen values in rows 0 to 15; row 16 holds the clock at
// x = 0 and the frame counter at x = 1. The rig must therefore be at least kDebrisPieces wide and
// 17 high.
State ReadState(Rig& rig)
{
    State s;
    for (int i = 0; i < fx::kDebrisPieces; ++i)
    {
        float* v = &s.p[i].x;
        for (int n = 0; n < 16; ++n)
            v[n] = Bits(rig, i, n);
    }
    s.clock = Bits(rig, 0, 16);
    s.frames = Bits(rig, 1, 16);
    return s;
}

// The simulation's hash, in single precision.
float H(float a, float b)
{
    // The constants and the order of operations have to match the simulation's, because the large
    // products magnify any rounding difference before the fraction is taken. H(0, 0) is exactly 0,
    // so such a draw falls below any positive chance.
    float px = a * 123.34f, py = b * 456.21f;
    px -= std::floor(px);
    py -= std::floor(py);
    const float d = px * (px + 45.32f) + py * (py + 45.32f);
    px += d;
    py += d;
    const float r = px * py;
    return r - std::floor(r);
}

// A probe at 128 x 72 (aspect 16:9) showing the state; body moving fast to
// the right everywhere, on the silhouette everywhere (wide blur 0.5), motion
// and opaque output everywhere: every candidate passes.
struct Probe : Rig
{
    // These are defaults under which nothing refuses a birth; each test then changes just the
    // settings it is about.
    Probe(int w = 128, int h = 72) : Rig(gputest::TestModule("Debris"), w, h)
    {
        Set("FieldR", 0.0f);
        Set("FieldG", 0.0f);
        Set("FieldB", 0.5f);
        Set("BodyVX", 1.0f);
    }
    // Renders one frame and decodes the pixels as state. This works while the probe shows its
    // state; with Show at 1, as Composite sets it, the pixels are a picture and mean nothing to
    // ReadState.
    State Step()
    {
        Frame();
        return ReadState(*this);
    }
    // Joins the settings and pieces with semicolons, for example "clock=0.2;0: 0.3 0.5 ...". With
    // no extra text the string starts with a semicolon. Slots that are not named are simply left
    // out of the text.
    void Inject(const std::vector<std::pair<int, Piece>>& pieces, const std::string& extra = "")
    {
        std::string t = extra;
        for (const auto& [i, p] : pieces)
            t += ";" + PieceText(i, p);
        SetText("Pieces", t);
    }
};

// A slot counts as occupied while its life is above zero; the comparison adds 0 or 1.
int Alive(const State& s)
{
    int n = 0;
    for (const Piece& p : s.p)
        n += p.life > 0.0f;
    return n;
}

TEST(DebrisSpawn, AFreeSlotSpawnsWithTheChanceOfItsMaterial)
{
    // The two Fragment rows show that the chance grows in proportion to the amount: 0.21 / 0.35
    // and 0.6 / 1.0 are both 0.6.
    const struct
    {
        int material;
        float amount;
        float chance;
    } cases[] = {
        {kSand, 0.35f, 0.63f},  {kFragment, 0.35f, 0.21f}, {kFragment, 1.0f, 0.6f},
        {kSparks, 1.0f, 0.95f}, {kGas, 0.05f, 0.036f},
    };
    const float aspect = 128.0f / 72.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE("material " + std::to_string(c.material) + " amount " +
                     std::to_string(c.amount));
        const fx::DebrisMaterial& m = fx::kDebrisMaterials[c.material - 2];
        EXPECT_NEAR(fx::DebrisSpawnChance(c.amount, m.mSpawn), c.chance, 1e-6);
        Probe rig;
        rig.Set("Material", static_cast<float>(c.material));
        rig.Set("Debris", c.amount);
        const State s = rig.Step();
        EXPECT_EQ(s.frames, 1.0f);
        // A fresh state counts its first step as frame 1, so the births of that step use the seed
        // of frame 1. The test can then repeat the draw of each slot on the CPU.
        const float seed = fx::DebrisSeed(1);
        int born = 0;
        for (int i = 0; i < fx::kDebrisPieces; ++i)
        {
            const Piece& p = s.p[i];
            const float fi = static_cast<float>(i);
            // Each slot draws its own hash from its index and the frame's seed, and a piece is
            // born when the hash is below the chance. The test therefore predicts exactly which
            // slots fill, not just how many.
            const float hv = H(fi, seed);
            if (std::fabs(hv - c.chance) < 1e-4f) continue; // too close to call across precisions
            const bool expect = hv < c.chance;
            ASSERT_EQ(p.life > 0.0f, expect) << "piece " << i << " h " << hv;
            if (!expect) continue;
            ++born;
            // The first candidate passes everywhere.
            EXPECT_NEAR(p.x, H(fi * 1.37f, seed * 1.1f), 2e-4f) << i;
            // x and y hash the index and seed with different factors, so the two coordinates of a
            // birth point are separate draws. The tolerance absorbs the rounding that the hash
            // magnifies.
            EXPECT_NEAR(p.y, H(fi, seed * 1.7f + 3.0f), 2e-4f) << i;
            // A newborn is not aged in the step that creates it, so its life is still exactly 1.
            EXPECT_EQ(p.life, 1.0f);
            EXPECT_EQ(p.spawned, 1.0f);
            EXPECT_EQ(p.z, 0.0f);
            EXPECT_GE(p.size, m.mSizeMin * 0.4f - 1e-7f);
            EXPECT_LE(p.size, m.mSizeMax * 2.0f + 1e-7f);
            EXPECT_GE(p.lifeS, 0.6f - 1e-6f);
            EXPECT_LE(p.lifeS, 1.4f + 1e-6f);
            // Rows with a weak downward pull share a fixed range of 0.02 to 0.14, whatever their
            // mG. Other rows vary by a fifth around their own value: an mG of -0.9 allows -1.08 to
            // -0.72.
            if (m.mG >= 0.0f && m.mG < 0.5f)
            {
                EXPECT_GE(p.grav, 0.02f - 1e-6f);
                EXPECT_LE(p.grav, 0.14f + 1e-6f);
            }
            else
            {
                // Comparing the product with zero tests the sign for falling and rising materials
                // alike, so the magnitudes can be checked with fabs below.
                EXPECT_GE(p.grav * m.mG, 0.0f); // the sign of the material
                EXPECT_GE(std::fabs(p.grav), std::fabs(m.mG) * 0.8f - 1e-5f);
                EXPECT_LE(std::fabs(p.grav), std::fabs(m.mG) * 1.2f + 1e-5f);
            }
            // Body velocity 1.6 x (1, 0) inherited, plus a spread that is
            // much smaller for these materials.
            EXPECT_GT(p.vx, 0.0f) << i;
            (void)aspect;
        }
        EXPECT_GT(born, 0);
        // The next frame: nobody is newly marked unless born in it.
        const State s2 = rig.Step();
        for (int i = 0; i < fx::kDebrisPieces; ++i)
            if (s.p[i].life > 0.0f)
            {
                // The birth mark lasts one frame. Together with a life below 1 this also shows
                // that a living piece kept its slot, since a rebirth would have set both back to
                // 1.
                EXPECT_EQ(s2.p[i].spawned, 0.0f) << i;
                EXPECT_LT(s2.p[i].life, 1.0f) << i;
            }
    }
}

TEST(DebrisSpawn, PiecesAreBornOnlyOnOpaqueOutputWithATrail)
{
    // Output alpha 0.55 in the top half, trail 0.25 in the left half.
    const struct
    {
        const char* what;
        float alphaTop, motionLeft, useMotion;
        // The limits reach a little past the middle, by two rows of 72 in y and by 2/64 in x,
        // which is four columns of 128. Births right at the border between the halves are thus not
        // counted as errors.
        std::function<bool(const Piece&)> allowed;
    } cases[] = {
        {"opaque bottom only", 0.55f, 1.0f, 1.0f,
         [](const Piece& p) { return p.y < 0.5f + 2.0f / 72.0f; }},
        {"trail right only", 1.0f, 0.25f, 1.0f,
         [](const Piece& p) { return p.x > 0.5f - 2.0f / 64.0f; }},
        {"both", 0.55f, 0.25f, 1.0f,
         [](const Piece& p) { return p.y < 0.5f + 2.0f / 72.0f && p.x > 0.5f - 2.0f / 64.0f; }},
        {"trail ignored without the motion analysis", 1.0f, 0.0f, 0.0f,
         [](const Piece&) { return true; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Probe rig;
        rig.Set("Material", kSand);
        rig.Set("Debris", 1.0f);
        rig.Set("Dt", 0.25f); // short lives: slots free up
        rig.Set("FxAlphaTop", c.alphaTop);
        rig.Set("MotionLeft", c.motionLeft);
        rig.Set("UseMotion", c.useMotion);
        int born = 0, left = 0, top = 0;
        for (int f = 0; f < 12; ++f)
        {
            const State s = rig.Step();
            // The mark limits the check to births of this frame. Older pieces have flown on and
            // may by now be in a half where they could not have been born.
            for (const Piece& p : s.p)
                if (p.spawned == 1.0f)
                {
                    ++born;
                    // The counts keep 0.05 away from the middle, so a birth that just slips over
                    // the border does not pass for one inside the half.
                    left += p.x < 0.45f;
                    top += p.y > 0.55f;
                    EXPECT_TRUE(c.allowed(p)) << "born at " << p.x << ", " << p.y;
                }
        }
        // Without enough births the position checks above would pass without testing anything.
        EXPECT_GT(born, 20);
        if (c.useMotion < 0.5f)
        {
            EXPECT_GT(left, 0); // the left half is not refused
            EXPECT_GT(top, 0);
        }
    }
}

TEST(DebrisSpawn, AStillBodySpawnsOnlyDripsUnderneath)
{
    const struct
    {
        int material;
        bool drips;
    } cases[] = {{kFragment, false}, {kSand, false}, {kWater, true}, {kViscous, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("material " + std::to_string(c.material));
        Probe rig;
        rig.Set("BodyVX", 0.0f);
        rig.Set("FieldPattern", 2.0f); // disc around (0.5, 0.6)
        rig.Set("Material", static_cast<float>(c.material));
        rig.Set("Debris", 1.0f);
        int born = 0;
        // The materials that do not drip must stay empty through all 40 frames, while for the
        // dripping ones a single birth is enough.
        for (int f = 0; f < 40; ++f)
        {
            const State s = rig.Step();
            for (const Piece& p : s.p)
                if (p.spawned == 1.0f)
                {
                    ++born;
                    EXPECT_EQ(p.vx, 0.0f);
                    // y points up, so a drip starts slowly downwards. The comparison is exact
                    // because a drip gets this fixed velocity with no random spread and nothing
                    // inherited from the body.
                    EXPECT_EQ(p.vy, -0.05f);
                    EXPECT_EQ(p.vz, 0.0f);
                    EXPECT_LT(p.y, 0.6f - 0.05f) << "underside of the disc";
                }
        }
        if (c.drips)
            EXPECT_GT(born, 0);
        else
            EXPECT_EQ(born, 0);
    }
}

// One piece followed through `steps` simulation steps of 1/60 s.
struct Flight
{
    const char* what;
    int material;
    float collide, ground;
    float pattern; // FieldPattern
    Piece start;
    // All these steps run within one Frame(), so check sees the final state and nothing in
    // between.
    int steps;
    std::function<void(const Piece&)> check;
};

// Fields not set here are zero, so the piece starts at z = 0 with no tilt or spin. A positive grav
// pulls down and a negative one lifts.
Piece At(float x, float y, float vx, float vy, float grav, float life = 0.8f)
{
    Piece p{};
    p.x = x, p.y = y, p.vx = vx, p.vy = vy, p.life = life, p.grav = grav;
    p.size = 0.02f, p.lifeS = 1.4f;
    return p;
}

TEST(DebrisFlight, MaterialsCollideFallAndRiseAsTheirRowsSay)
{
    // A piece rests with its centre half its size above the floor line at 0.03, so at 0.04 for
    // size 0.02. The floor cases start at 0.035 with vy -0.5: one step of 1/60 s takes off about
    // 0.008 and ends near 0.027, below the line unless a floor stops it.
    const float fySolid = 0.03f + 0.02f * 0.5f;
    const Flight flights[] = {
        {"Solid lands on the floor", kSolid, 1, 1, 0, At(0.5f, 0.035f, 0, -0.5f, 4.9f), 1,
         [&](const Piece& p) { EXPECT_FLOAT_EQ(p.y, fySolid); }},
        {"Ground off: Solid falls through", kSolid, 1, 0, 0, At(0.5f, 0.035f, 0, -0.5f, 4.9f), 1,
         [&](const Piece& p) { EXPECT_LT(p.y, 0.03f); }},
        {"Collide 0: Solid falls through", kSolid, 0, 1, 0, At(0.5f, 0.035f, 0, -0.5f, 4.9f), 1,
         [&](const Piece& p) { EXPECT_LT(p.y, 0.03f); }},
        {"Gas Fire never touches the floor", kGas, 1, 1, 0, At(0.5f, 0.035f, 0, -0.5f, -0.9f), 1,
         [&](const Piece& p) { EXPECT_LT(p.y, 0.03f); }},
        {"Gas Fire rises", kGas, 1, 1, 0, At(0.5f, 0.3f, 0, 0, -0.9f), 60,
         [&](const Piece& p)
         {
             // Sixty steps are one second. Without drag a lift of 0.9 would carry the piece from
             // 0.3 to about 0.75, so the bounds leave room for slowing down while still demanding
             // a clear rise.
             EXPECT_GT(p.y, 0.4f);
             EXPECT_GT(p.vy, 0.2f);
         }},
        {"Light: no floor", kLight, 1, 1, 0, At(0.5f, 0.035f, 0, -0.5f, 0.1f), 1,
         [&](const Piece& p) { EXPECT_LT(p.y, 0.03f); }},
        {"Solid bounces off the body", kSolid, 1, 1, 1, At(0.56f, 0.5f, -1.0f, 0, 0.0f), 12,
         [&](const Piece& p)
         {
             // The reversed sign of vx is the bounce itself. The bound on x shows that the piece
             // was turned near the edge of the body, which lies on the left, and did not first
             // sink deep into it.
             EXPECT_GT(p.vx, 0.0f);
             EXPECT_GT(p.x, 0.47f);
         }},
        {"Light passes through the body", kLight, 1, 1, 1, At(0.56f, 0.5f, -1.0f, 0, 0.0f), 12,
         [&](const Piece& p)
         {
             // Same start as the bouncing case: still moving left and further in than the bouncing
             // piece may get, so nothing turned it.
             EXPECT_LT(p.vx, 0.0f);
             EXPECT_LT(p.x, 0.45f);
         }},
        {"Collide 0: Solid passes through the body", kSolid, 0, 1, 1,
         At(0.56f, 0.5f, -1.0f, 0, 0.0f), 12,
         [&](const Piece& p)
         {
             EXPECT_LT(p.vx, 0.0f);
             EXPECT_LT(p.x, 0.45f);
         }},
        {"Solid stops at the side wall", kSolid, 1, 1, 0, At(0.005f, 0.5f, -2.0f, 0, 0.0f), 1,
         [&](const Piece& p)
         {
             // One step at speed 2 covers more than the 0.005 left to the edge. The piece is put
             // exactly on the wall and its velocity is turned round, so it does not leave and does
             // not stick.
             EXPECT_EQ(p.x, 0.0f);
             EXPECT_GT(p.vx, 0.0f);
         }},
        {"Collide 0: no side wall", kSolid, 0, 1, 0, At(0.005f, 0.5f, -2.0f, 0, 0.0f), 1,
         [&](const Piece& p) { EXPECT_LT(p.x, 0.0f); }},
        {"leaving the area frees the slot", kFragment, 1, 1, 0, At(0.5f, 1.349f, 0, 1.0f, 0.03f), 1,
         [&](const Piece& p) { EXPECT_EQ(p.life, 0.0f); }},
    };
    // Each flight gets a fresh rig, so no state carries over. In the last one the step lifts the
    // piece from 1.349 to about 1.366, out of the area, and its life drops to 0, which is what
    // marks a slot as free.
    for (const Flight& fl : flights)
    {
        SCOPED_TRACE(fl.what);
        Probe rig;
        rig.Set("BodyVX", 0.0f);
        rig.Set("Debris", 0.0f); // no new pieces
        rig.Set("Material", static_cast<float>(fl.material));
        rig.Set("Collide", fl.collide);
        rig.Set("Ground", fl.ground);
        rig.Set("FieldPattern", fl.pattern);
        rig.Set("Steps", static_cast<float>(fl.steps));
        rig.Inject({{7, fl.start}});
        const State s = rig.Step();
        fl.check(s.p[7]);
        // Nothing else may live: with Debris at 0 the other slots stay empty, so the count is one
        // or, if the piece died, none.
        EXPECT_EQ(Alive(s), s.p[7].life > 0.0f ? 1 : 0);
    }
}

TEST(DebrisFlight, AutoFliesAsTheEffectsAutomaticRow)
{
    // The probe, like HeatSweep, gives row 5 ("Gas Fire") to "Auto".
    State runs[3];
    const int materials[3] = {kAuto, kGas, kSparks};
    for (int k = 0; k < 3; ++k)
    {
        Probe rig;
        rig.Set("Material", static_cast<float>(materials[k]));
        rig.Set("Debris", 1.0f);
        // Injected and newly born pieces both take part, so the comparison covers the spawning as
        // well as the flight of the chosen row.
        rig.Inject({{0, At(0.3f, 0.5f, 0.1f, 0.0f, -0.9f)}});
        rig.Set("Steps", 10.0f);
        runs[k] = rig.Step();
    }
    // Compares the bits of all pieces, without a tolerance. The run with Sparks below must differ,
    // otherwise equality would say nothing about which row was used.
    EXPECT_EQ(std::memcmp(&runs[0].p, &runs[1].p, sizeof runs[0].p), 0);
    EXPECT_NE(std::memcmp(&runs[0].p, &runs[2].p, sizeof runs[0].p), 0);
}

TEST(DebrisFlight, APieceOnTheFloorRestsAndLiesDownFlat)
{
    Probe rig;
    rig.Set("BodyVX", 0.0f);
    rig.Set("Debris", 0.0f);
    rig.Set("Material", kSolid);
    Piece p = At(0.5f, 0.2f, 0.1f, 0.0f, 4.9f, 1.0f);
    p.tilt = 1.0f;
    rig.Inject({{3, p}});
    // 0.03 + 0.02 / 2 = 0.04. The piece is set to precisely this height on contact, which is why
    // the loop can compare with != and no tolerance.
    const float fy = 0.03f + p.size * 0.5f;
    float lastTilt = 10.0f;
    int onFloor = 0;
    for (int f = 0; f < 90; ++f)
    {
        const Piece q = rig.Step().p[3];
        ASSERT_GT(q.life, 0.0f);
        // Skips the frames of the fall and those in the air between bounces. From 0.2 the fall
        // alone takes about a quarter of a second, or some 15 of the 90 frames.
        if (q.y != fy) continue;
        ++onFloor;
        // The first twenty contacts are left for the bounces to die out. This also means that the
        // placeholder 10 in lastTilt has been overwritten before it is ever used in a comparison.
        if (onFloor > 20)
        {
            // At rest: no bounce any more, tilt a quarter of the way to flat each frame.
            EXPECT_EQ(q.vy, 0.0f);
            EXPECT_NEAR(q.tilt, lastTilt * 0.75f, 1e-3f + std::fabs(lastTilt) * 0.02f);
        }
        lastTilt = q.tilt;
    }
    EXPECT_GT(onFloor, 40);
    // A factor of 0.75 per frame shrinks the tilt to about 0.003 of its value in 20 frames, so
    // after more than 40 on the floor next to nothing is left.
    EXPECT_LT(std::fabs(lastTilt), 0.01f);
}

TEST(DebrisClock, ThePieceClockWrapsAndTheSeedRepeats)
{
    // Clock: 4095.99 + 1/60 wraps to 0.00667; the pieces do not notice.
    const Piece p = At(0.4f, 0.6f, 0.2f, 0.1f, 4.9f);
    State wrapped, plain;
    // The same piece makes the same step twice, once across the wrap and once with an ordinary
    // clock, so any influence of the clock on the flight would show as a difference.
    for (auto [clock, out] : {std::pair{4095.99f, &wrapped}, std::pair{10.0f, &plain}})
    {
        Probe rig;
        rig.Set("Material", kSolid);
        rig.Set("Debris", 0.0f);
        rig.Inject({{0, p}}, "clock=" + std::to_string(clock));
        *out = rig.Step();
    }
    // Floats just below 4096 are about 0.00024 apart, so 4095.99 is already rounded before the
    // step is added. The tolerance allows for that.
    EXPECT_NEAR(wrapped.clock, std::fmod(4095.99f + 1.0f / 60.0f, 4096.0f), 1e-3f);
    EXPECT_LT(wrapped.clock, 0.01f);
    EXPECT_EQ(std::memcmp(&wrapped.p, &plain.p, sizeof plain.p), 0);
    // The CPU function must wrap the same way as the state read back from the GPU.
    EXPECT_NEAR(fx::AdvancePieceClock(4095.99f, 1.0f / 60.0f), wrapped.clock, 1e-4f);

    // Seed: debris frame 9974 spawns exactly as frame 1; frame 2 does not.
    State runs[3];
    // These are counters before the step, which adds one: the runs simulate frames 1, 9974 and 2.
    // The seed repeats after 9973 frames, so the first two get the same seed and the third
    // another.
    const int starts[3] = {0, 9973, 1};
    for (int k = 0; k < 3; ++k)
    {
        Probe rig;
        rig.Set("Material", kFragment);
        rig.Set("Debris", 1.0f);
        rig.Inject({}, "frame=" + std::to_string(starts[k]));
        runs[k] = rig.Step();
        // The counter itself goes on past 9973; it is the seed derived from it that repeats.
        EXPECT_EQ(runs[k].frames, starts[k] + 1.0f);
    }
    EXPECT_EQ(std::memcmp(&runs[0].p, &runs[1].p, sizeof runs[0].p), 0);
    EXPECT_NE(std::memcmp(&runs[0].p, &runs[2].p, sizeof runs[0].p), 0);
    EXPECT_EQ(fx::DebrisSeed(9974), fx::DebrisSeed(1));
}

// --- the composite --------------------------------------------------------------

// A probe showing the composite of injected pieces without simulating.
struct Composite : Probe
{
    // With Sim at 0 the injected pieces are drawn exactly where they were placed, so the tests can
    // work out which pixels to look at.
    Composite(int material) : Probe(192, 108)
    {
        Set("Show", 1.0f);
        Set("Sim", 0.0f);
        Set("Material", static_cast<float>(material));
        Set("Debris", 1.0f);
    }
    Rgba AtUv(float u, float v) { return At(static_cast<int>(u * w), static_cast<int>(v * h)); }
    // Where a piece at (x, y, z) appears: perspective about the picture centre.
    Rgba AtPiece(float x, float y, float z)
    {
        // Negative z is nearer and magnified: at z = -0.5 the factor is 2 / 1.5 = 1.33, so a piece
        // at x = 0.25 appears at about 0.167. The lower limit of 0.35 keeps the divisor positive
        // for pieces that come very close.
        const float persp = 2.0f / std::max(2.0f + z, 0.35f);
        return AtUv(0.5f + (x - 0.5f) * persp, 0.5f + (y - 0.5f) * persp);
    }
};

// A motionless piece at full life. Its z also picks the layer in these tests: -0.5 draws in front
// of the picture, 0 behind it.
Piece Still(float x, float y, float z, float size = 0.06f)
{
    Piece p = At(x, y, 0, 0, 4.9f, 1.0f);
    p.z = z;
    p.size = size;
    p.lifeS = 1.0f;
    return p;
}

bool ValidPremultiplied(const std::vector<uint8_t>& px)
{
    // In premultiplied output a colour channel above alpha would be brighter than its coverage
    // allows, so one such pixel fails the image.
    for (size_t k = 0; k < px.size(); k += 4)
        if (px[k] > px[k + 3] || px[k + 1] > px[k + 3] || px[k + 2] > px[k + 3]) return false;
    return true;
}

TEST(DebrisComposite, FrontPiecesCoverThePictureBackPiecesOnlyShowWhereItIsClear)
{
    // Output: opaque grey 0.5 in the top half, clear in the bottom half.
    Composite rig(kSand);
    rig.Set("FxAlphaBottom", 0.0f);
    rig.Set("FxGrey", 0.5f);
    rig.Inject({{0, Still(0.25f, 0.75f, -0.5f)},  // front, over the picture
                {1, Still(0.75f, 0.75f, 0.0f)},   // back, behind the picture
                {2, Still(0.75f, 0.25f, 0.0f)}}); // back, where the picture is clear
    rig.Frame();
    // A spot in the opaque half that no piece reaches gives the colour of the bare picture to
    // compare with.
    const Rgba grey = rig.AtUv(0.5f, 0.95f);
    EXPECT_EQ(grey.a, 255);
    // The front piece is looked up through the perspective. The others are at z = 0, where the
    // factor is 1 and they appear at their own coordinates.
    const Rgba front = rig.AtPiece(0.25f, 0.75f, -0.5f), hidden = rig.AtUv(0.75f, 0.75f),
               shown = rig.AtUv(0.75f, 0.25f), clear = rig.AtUv(0.5f, 0.25f);
    EXPECT_NE(front.r, grey.r);
    EXPECT_EQ(hidden.r, grey.r);
    EXPECT_EQ(hidden.a, 255);
    EXPECT_GT(shown.a, 200);
    // Shows that the lower half really is clear away from the piece, so the alpha measured above
    // comes from the piece alone.
    EXPECT_EQ(clear.a, 0);
    EXPECT_TRUE(ValidPremultiplied(rig.ReadAll()));
}

TEST(DebrisComposite, GlowAlphaIsTheBrightestChannel)
{
    for (int material : {int(kLight), int(kSparks)})
    {
        SCOPED_TRACE(material);
        Composite rig(material);
        rig.Set("FxAlphaTop", 0.0f);
        rig.Set("FxAlphaBottom", 0.0f);
        rig.Set("TileGrey", 0.4f);
        rig.Set("TileAlpha", 1.0f);
        // One piece goes behind the clear picture and one in front, so both ways of compositing
        // have to keep the rule.
        Piece back = Still(0.3f, 0.5f, 0.0f, 0.03f), front = Still(0.7f, 0.5f, -0.5f, 0.03f);
        back.vx = front.vx = 0.3f; // sparks streak along their travel
        back.grav = front.grav = 0.0f;
        rig.Inject({{0, back}, {1, front}}, "clock=0.2");
        rig.Frame();
        const auto px = rig.ReadAll();
        int lit = 0;
        for (size_t k = 0; k < px.size(); k += 4)
        {
            const int mx = std::max({px[k], px[k + 1], px[k + 2]});
            if (px[k + 3] == 0) continue;
            ++lit;
            // One step of tolerance covers the separate rounding of colour and alpha to 8 bits.
            EXPECT_NEAR(px[k + 3], std::min(mx, 255), 1) << "pixel " << k / 4;
        }
        EXPECT_GT(lit, 20);
    }
}

TEST(DebrisComposite, TheContactShadowLiesOnlyInTheBottomEightPercent)
{
    const struct
    {
        const char* what;
        float y;
        bool shadow;
    } cases[] = {{"resting", 0.04f, true}, {"low", 0.2f, true}, {"high", 0.3f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Composite rig(kSolid);
        rig.Set("FxAlphaTop", 0.0f);
        rig.Set("FxAlphaBottom", 0.0f);
        rig.Inject({{5, Still(0.5f, c.y, 0.0f, 0.03f)}});
        rig.Frame();
        int shaded = 0;
        for (int y = 0; y < rig.h; ++y)
            for (int x = 0; x < rig.w; ++x)
            {
                const float u = (x + 0.5f) / rig.w, v = (y + 0.5f) / rig.h;
                // Horizontal distance is scaled by the aspect ratio to picture heights, so the
                // excluded area is a true circle around the piece.
                const float du = (u - 0.5f) * rig.w / rig.h, dv = v - c.y;
                // The resting piece lies inside the bottom strip itself. Without this exclusion
                // its own pixels would be counted as shadow and fail the test for black.
                if (du * du + dv * dv < 0.055f * 0.055f) continue; // the piece's reach
                const Rgba p = rig.At(x, y);
                // The picture is clear, so away from the piece any alpha above the strip would be
                // a shadow that spilled out of it.
                if (v >= 0.08f)
                    EXPECT_EQ(p.a, 0) << x << "," << y;
                else if (p.a > 0)
                {
                    ++shaded;
                    EXPECT_EQ(p.r + p.g + p.b, 0); // black
                }
            }
        // The shadow also depends on the height of the piece: still there at 0.2 and gone at 0.3.
        EXPECT_EQ(shaded > 0, c.shadow);
    }
}

TEST(DebrisComposite, DigitalPiecesSnapToAGridOfTheirSize)
{
    // Piece 0 with the clock in a 1/15 s slot where it is not blinked off.
    float clock = 0.0f;
    // Starts in slot 0, where the hash is 0 and the piece is off, and moves on a slot at a time.
    // In slot 1 the hash is roughly 0.43, above the limit of 0.18, so the search ends there.
    while (H(0.0f, std::floor(clock * 15.0f)) < 0.18f)
        clock += 1.0f / 15.0f;
    // The extra 0.01 moves the clock off the slot border, so rounding in the text or on the GPU
    // cannot put it in the neighbouring slot.
    const std::string extra = "clock=" + std::to_string(clock + 0.01f);
    // Cell = size 0.05 (perspective 1 at z = 0): x 0.50 and 0.51 (aspect
    // space 0.889, 0.907) share the cell 0.85..0.90 ... choose inside one cell.
    const float aspect = 192.0f / 108.0f, q = 0.05f;
    // 0.5 * 1.778 / 0.05 is 17.8, so the cell is number 17 and the first x lies at 17.3 cells. The
    // other two lie at 17.5, in the same cell, and 18.3, in the next.
    const float cellX = (std::floor(0.5f * aspect / q) + 0.3f) * q / aspect;
    std::vector<uint8_t> pics[3];
    const float xs[3] = {cellX, cellX + 0.2f * q / aspect, cellX + 1.0f * q / aspect};
    for (int k = 0; k < 3; ++k)
    {
        Composite rig(kDigital);
        rig.Set("TileGrey", 0.8f);
        rig.Set("TileAlpha", 1.0f);
        rig.Set("FxAlphaTop", 0.0f);
        rig.Set("FxAlphaBottom", 0.0f);
        rig.Inject({{0, Still(xs[k], 0.52f, 0.0f, q)}}, extra);
        rig.Frame();
        pics[k] = rig.ReadAll();
    }
    EXPECT_EQ(pics[0], pics[1]) << "same cell, same picture";
    EXPECT_NE(pics[0], pics[2]) << "next cell";
    size_t drawn = 0;
    for (size_t k = 3; k < pics[0].size(); k += 4)
        drawn += pics[0][k] > 0;
    // Guards against two equal but empty pictures, which would satisfy the first comparison.
    EXPECT_GT(drawn, 30u);
}

TEST(DebrisComposite, DigitalPiecesBlinkOffInTheirOwnSlots)
{
    // Two pieces far apart; per 1/15 s slot each is off when the hash of its
    // index and the slot is below 0.18, independently of the other.
    Composite rig(kDigital);
    rig.Set("TileGrey", 0.8f);
    rig.Set("TileAlpha", 1.0f);
    rig.Set("FxAlphaTop", 0.0f);
    rig.Set("FxAlphaBottom", 0.0f);
    const int pieces[2] = {0, 7};
    const float xs[2] = {0.25f, 0.75f};
    int off[2] = {0, 0}, on[2] = {0, 0};
    for (int slot = 0; slot < 40; ++slot)
    {
        SCOPED_TRACE("slot " + std::to_string(slot));
        // The middle of the slot keeps the CPU and the GPU in agreement about which slot this is.
        const float clock = (static_cast<float>(slot) + 0.5f) / 15.0f;
        // The pieces are sent again for each slot because the new clock travels in the same text.
        rig.Inject({{pieces[0], Still(xs[0], 0.5f, 0.0f, 0.05f)},
                    {pieces[1], Still(xs[1], 0.5f, 0.0f, 0.05f)}},
                   "clock=" + std::to_string(clock));
        rig.Frame();
        for (int k = 0; k < 2; ++k)
        {
            const bool shown = H(static_cast<float>(pieces[k]), std::floor(clock * 15.0f)) >= 0.18f;
            int drawn = 0;
            for (int y = 0; y < rig.h; ++y)
                for (int x = k * rig.w / 2; x < (k + 1) * rig.w / 2; ++x)
                    drawn += rig.At(x, y).a > 0;
            EXPECT_EQ(drawn > 0, shown) << "piece " << pieces[k] << ": " << drawn << " pixels";
            ++(shown ? on[k] : off[k]);
        }
    }
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_GT(off[k], 0) << "piece " << pieces[k] << " never blinked off";
        // With a limit of 0.18 about 7 of 40 slots should be off, so being on must clearly
        // prevail.
        EXPECT_GT(on[k], off[k]) << "piece " << pieces[k];
    }
}

// The composite of one still "Gas Fire" puff (phase 0, angle 0, tilt 0, z 0,
// tile of opaque grey g) over a clear picture, from the formulas: premultiplied
// (red, alpha) at (dx, dy) from its centre, in picture heights.
std::pair<float, float> GasPuff(float dx, float dy, float size, float life, float g)
{
    // The same curve as smoothstep in GLSL.
    auto smooth = [](float e0, float e1, float x)
    {
        const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    const float expand = 2.2f, lifeTime = 2.0f, additive = 0.5f;
    // Beyond this radius nothing is drawn. It allows for the fully grown puff: for size 0.05 it is
    // 0.05 * 3.2 * 1.7 = 0.272.
    const float ext = size * (1.0f + expand) * 1.7f;
    if (dx * dx + dy * dy > ext * ext) return {0.0f, 0.0f};
    const float age = (1.0f - life) * lifeTime;
    // Stays 0 during the first half of the life and rises to 1 at the end: at life 0.45 it is
    // about 0.03, at 0.2 about 0.65. It drives the final swelling and dissolving below.
    const float endB = 1.0f - smooth(0.0f, 0.5f, life);
    // Runs from 1 at birth to 3.2 at the end; at life 0.45 it is 2.21.
    const float grow = 1.0f + expand * (1.0f - life);
    const float sz = size * grow * (1.0f + 0.35f * endB);
    const float lx = dx / sz, ly = dy / sz;
    const float rot = age * 0.6f;
    // The centres of two side lobes, which turn in opposite directions as the puff ages, so its
    // outline keeps changing.
    const float o1x = std::cos(rot) * 0.45f, o1y = std::sin(rot) * 0.45f;
    const float o2x = std::cos(-rot) * 0.4f, o2y = std::sin(-rot) * 0.4f;
    auto sq = [](float x, float y) { return x * x + y * y; };
    // A round core plus the two weaker and tighter lobes, as a sum of Gaussians in the puff's own
    // scale.
    float m = (std::exp(-2.2f * sq(lx, ly)) + 0.7f * std::exp(-3.0f * sq(lx - o1x, ly - o1y)) +
               0.6f * std::exp(-3.5f * sq(lx - o2x, ly - o2y))) *
              0.32f;
    m /= grow * grow; // the same mass over a bigger area
    const float blob = std::exp(-1.6f * sq(lx, ly)) * 0.85f;
    // Near the end the lobed shape is blended into a smooth round blob and thinned by up to 85
    // percent.
    m = (m + (std::min(m, blob) + 0.35f * blob - m) * endB) * (1.0f - 0.85f * endB);
    // Fades out over the last 30 percent of the life, so the puff does not vanish abruptly. At
    // life 0.2 the factor is about 0.74.
    m *= smooth(0.0f, 0.3f, life);
    if (m <= 0.001f) return {0.0f, 0.0f};
    const float col = g * 0.72f; // variety of phase 0
    const float glow = col * m * additive;
    const float backR = col * (1.0f - additive) * m, backA = (1.0f - additive) * m;
    // Half of the mass covers like smoke, the other half adds light through what the cover leaves
    // open. The glow also counts as alpha, so red cannot exceed alpha; with a grey tile red stands
    // for all three channels.
    return {backR + glow * (1.0f - backA), backA + std::min(glow, 1.0f) * (1.0f - backA)};
}

TEST(DebrisComposite, GasFirePuffsGrowOverTheirLife)
{
    // One puff at the centre at several ages, every pixel against the formulas;
    // the area it covers grows as its life runs down.
    Probe rig(384, 216);
    rig.Set("Show", 1.0f);
    rig.Set("Sim", 0.0f);
    rig.Set("Material", static_cast<float>(kGas));
    rig.Set("Debris", 1.0f);
    rig.Set("FxAlphaTop", 0.0f);
    rig.Set("FxAlphaBottom", 0.0f);
    const float g = 0.9f, size = 0.05f, aspect = 384.0f / 216.0f;
    rig.Set("TileGrey", g);
    rig.Set("TileAlpha", 1.0f);
    int lastCovered = 0;
    for (float life : {1.0f, 0.7f, 0.45f, 0.2f})
    {
        SCOPED_TRACE("life " + std::to_string(life));
        Piece p = Still(0.5f, 0.5f, 0.0f, size);
        p.life = life;
        p.grav = -0.9f;
        rig.Inject({{3, p}});
        rig.Frame();
        int covered = 0, bad = 0;
        for (int y = 0; y < rig.h; ++y)
            for (int x = 0; x < rig.w; ++x)
            {
                // Pixel centres relative to the middle of the picture, in picture heights, the
                // units that GasPuff works in.
                const float dx = ((x + 0.5f) / rig.w - 0.5f) * aspect,
                            dy = (y + 0.5f) / rig.h - 0.5f;
                const auto [r, a] = GasPuff(dx, dy, size, life, g);
                const Rgba px = rig.At(x, y);
                covered += px.a > 0;
                if (std::abs(px.a - a * 255.0f) > 2.0f || std::abs(px.r - r * 255.0f) > 2.0f)
                {
                    // Reports the first five bad pixels in detail and goes on counting the rest,
                    // so a wrong formula does not flood the log.
                    if (++bad <= 5)
                        ADD_FAILURE()
                            << "pixel " << x << "," << y << ": (" << int(px.r) << ", " << int(px.a)
                            << ") expected (" << r * 255.0f << ", " << a * 255.0f << ")";
                }
            }
        EXPECT_EQ(bad, 0);
        // Growth is checked for the lives 1, 0.7 and 0.45. At 0.2 the dissolving and fading work
        // against it, so the area is not compared there.
        if (life > 0.4f)
        {
            EXPECT_GT(covered, lastCovered) << "the puff grows";
        }
        lastCovered = covered;
    }
}

TEST(DebrisComposite, EveryMaterialGivesValidPremultipliedOutputAndBinsChangeNoPixel)
{
    for (int material = kAuto; material <= kDigital; ++material)
    {
        SCOPED_TRACE("material " + std::to_string(material));
        Probe rig(192, 108);
        rig.Set("Material", static_cast<float>(material));
        rig.Set("Debris", 1.0f);
        rig.Set("BodyVX", 0.6f);
        rig.Set("BodyVY", 0.3f);
        rig.Set("FieldPattern", 1.0f); // body on the left
        rig.Set("FxAlphaTop", 0.5f);
        rig.Set("FxGrey", 1.0f);
        // Twenty steps in one frame give pieces time to be born and spread out before the picture
        // is taken.
        rig.Set("Steps", 20.0f);
        rig.Set("Show", 1.0f);
        rig.Frame();
        const auto binned = rig.ReadAll();
        EXPECT_TRUE(ValidPremultiplied(binned));
        // Same state (no simulation), every pixel visiting all 96 pieces.
        rig.Set("Sim", 0.0f);
        rig.Set("Bins", 0.0f);
        rig.Frame();
        const auto all = rig.ReadAll();
        // The tolerance is 0: a piece missing from a bin, or pieces blended in another order,
        // would show up here.
        gputest::ExpectImagesNear("debris_bins_" + std::to_string(material), binned, all, rig.w,
                                  rig.h, 0);
        // Pieces are drawn at all: the composite differs from the picture alone.
        rig.Set("Debris", 0.0f);
        // With Debris at 0 no births replace the dead, and 200 steps are more than three seconds
        // of flight. What remains is the picture alone.
        rig.Set("Sim", 1.0f);
        rig.Set("Steps", 200.0f); // every piece dies
        rig.Frame();
        EXPECT_NE(rig.ReadAll(), binned);
    }
}

TEST(DebrisComposite, TheCompositeCoversTheHostViewportAndTileCullingChangesNoPixel)
{
    // A host viewport with an offset and a size that is no multiple of the
    // 16-pixel tiles, inside a bigger framebuffer filled with magenta: every
    // pixel of the viewport gets the composite, none outside it; drawing only
    // the tiles with pieces gives exactly the pixels of drawing everything.
    const int vp[4] = {13, 7, 171, 99};
    // Larger than the viewport on all four sides: 13 + 171 = 184 of 203 columns and 7 + 99 = 106
    // of 117 rows. Drawing past any edge of the viewport would hit magenta.
    Probe rig(203, 117);
    rig.Set("Show", 1.0f);
    rig.Set("Sim", 0.0f);
    rig.Set("Material", static_cast<float>(kSolid));
    rig.Set("Debris", 1.0f);
    rig.Set("FxAlphaTop", 0.5f);
    rig.Set("FxAlphaBottom", 0.0f);
    rig.Set("TileGrey", 0.6f);
    rig.Set("TileAlpha", 1.0f);
    auto frame = [&](float bins)
    {
        rig.Set("Bins", bins);
        glBindFramebuffer(GL_FRAMEBUFFER, rig.out.fbo);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The clear colour stays set in the context, so it goes back to zero before the plugin
        // runs, where a clear of its own could otherwise pick up magenta.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        rig.inst->SetTime(0.0);
        EXPECT_EQ(rig.inst->Process(rig.out, &rig.input, vp), ffgl::FF_SUCCESS);
        EXPECT_EQ(rig.inst->stateError, "");
        return rig.out.Read();
    };
    // With no pieces this gives the bare composite, the reference for telling which pixels a piece
    // or shadow has changed.
    rig.Inject({});
    const auto picture = frame(1.0f);
    rig.Inject({{0, Still(0.47f, 0.7f, -0.5f, 0.04f)},    // front, across tile edges
                {9, Still(0.8f, 0.2f, 0.0f, 0.03f)},      // back, where the picture is clear
                {40, Still(0.2f, 0.05f, 0.0f, 0.03f)},    // on the floor: a shadow
                {95, Still(0.99f, 0.97f, 0.0f, 0.02f)}}); // in the last, partial tiles
    const auto culled = frame(1.0f);
    const auto all = frame(0.0f);
    gputest::ExpectImagesNear("debris_tile_culling", culled, all, rig.w, rig.h, 0);
    int magentaInside = 0, touchedOutside = 0, drawn = 0, drawnLastTiles = 0;
    for (int y = 0; y < rig.h; ++y)
        for (int x = 0; x < rig.w; ++x)
        {
            const size_t k = (static_cast<size_t>(y) * rig.w + x) * 4;
            const uint8_t* p = &culled[k];
            const bool magenta = p[0] == 255 && p[1] == 0 && p[2] == 255 && p[3] == 255;
            const bool inside = x >= vp[0] && x < vp[0] + vp[2] && y >= vp[1] && y < vp[1] + vp[3];
            if (inside)
            {
                // Looks at both frames: the one with pieces and the bare one must each have
                // overwritten the fill throughout the viewport.
                magentaInside += magenta || (picture[k] == 255 && picture[k + 1] == 0);
                const bool piece = std::memcmp(p, &picture[k], 4) != 0;
                drawn += piece;
                // 171 is 10 tiles plus 11 pixels and 99 is 6 tiles plus 3, so the last column
                // starts at 160 and the last row at 96. Tile counts that were rounded down would
                // lose this corner.
                drawnLastTiles += piece && x - vp[0] >= 160 && y - vp[1] >= 96;
            }
            else
                touchedOutside += !magenta;
        }
    EXPECT_EQ(magentaInside, 0);
    EXPECT_EQ(touchedOutside, 0);
    EXPECT_GT(drawn, 30) << "pieces and shadow drawn";
    EXPECT_GT(drawnLastTiles, 0) << "the piece in the corner tile drawn";
    EXPECT_TRUE(ValidPremultiplied(culled));
}

// --- the frame loop ---------------------------------------------------------------

void MovingFigure(Rig& rig, int f)
{
    // A bright bar 24 pixels wide moves 3 pixels per frame over a dark ground and starts again at
    // the left before it would leave the picture. The contrast serves the luma key and the motion
    // feeds the debris.
    const int x0 = (f * 3) % (rig.w - 30);
    rig.Fill(
        [&](int x, int y)
        {
            const bool in = x >= x0 && x < x0 + 24 && y >= 10 && y < rig.h - 8;
            return in ? Rgba{230, 210, 200, 255} : Rgba{20, 30, 40, 255};
        });
}

TEST(DebrisFrame, HeatSweepDrawsPiecesOffTheMovingFigure)
{
    const int frames = 24;
    std::vector<uint8_t> none;
    // Material 0 has to come first, because its picture is what the other runs are compared with.
    for (int material : {0, int(kAuto), int(kSparks), int(kSolid)})
    {
        SCOPED_TRACE("material " + std::to_string(material));
        Rig rig(gputest::HeatSweep(), 160, 90);
        // Pieces break off the person's silhouette: the person scope, keyed by luma.
        rig.Set("Scope", 1.0f);
        rig.Set("Mask_Source", 1.0f);
        rig.Set("Material", static_cast<float>(material));
        rig.Set("Debris", 1.0f);
        for (int f = 0; f < frames; ++f)
        {
            MovingFigure(rig, f);
            rig.Frame();
        }
        const auto px = rig.ReadAll();
        EXPECT_TRUE(ValidPremultiplied(px));
        if (material == 0)
            none = px;
        else
            EXPECT_NE(px, none) << "pieces drawn";
    }
}

TEST(DebrisFrame, ACompileFailureLeavesTheFrameDrawnNormally)
{
    std::vector<uint8_t> out[2];
    for (int k = 0; k < 2; ++k)
    {
        Rig rig(gputest::TestModule("DebrisBroken"), 96, 54);
        // Run 0 has debris switched off and is the reference; run 1 asks for the program that
        // cannot compile.
        rig.Set("Material", k == 0 ? 0.0f : static_cast<float>(kFragment));
        rig.Set("Debris", 1.0f);
        for (int f = 0; f < 3; ++f)
        {
            MovingFigure(rig, f);
            EXPECT_EQ(rig.Frame(), ffgl::FF_SUCCESS);
        }
        out[k] = rig.ReadAll();
    }
    // Exact equality: the failed layer must not leave even a slight trace in the picture.
    EXPECT_EQ(out[0], out[1]);
}

TEST(DebrisFrame, WithoutItsBinsTheFrameStillShowsThePicture)
{
    // The bins are the last target a frame with debris allocates. Count the
    // framebuffers a first frame makes, then fail exactly that one on a fresh
    // instance: the composite cannot run, and the picture reaches the host
    // without pieces, as it does with debris off.
    auto firstFrame = [](float material, int failCheck, int* made)
    {
        // A new instance each time, so every call goes through first-frame allocation and the
        // count from one call is valid for the next.
        Rig rig(gputest::HeatSweep(), 96, 54);
        rig.Set("Labels", 0.0f);
        rig.Set("Material", material);
        rig.Set("Debris", 1.0f);
        MovingFigure(rig, 0);
        // Installed after the rig is built, so that the rig's own framebuffers are not part of the
        // count.
        glspy::Installed spy;
        glspy::Reset();
        if (failCheck > 0) glspy::FailFramebufferCheck(failCheck);
        {
            glspy::Frame inFrame;
            rig.inst->SetTime(0);
            EXPECT_EQ(rig.inst->Process(rig.out, &rig.input), ffgl::FF_SUCCESS);
        }
        EXPECT_EQ(rig.inst->stateError, "");
        if (made) *made = glspy::Seen().genFramebuffers;
        // Disarms the failure before the readback, so that it cannot hit anything outside the
        // frame under test.
        glspy::FailFramebufferCheck(0);
        return rig.ReadAll();
    };
    int made = 0;
    firstFrame(static_cast<float>(kSolid), 0, &made);
    ASSERT_GT(made, 0);
    const auto plain = firstFrame(0.0f, 0, nullptr);
    // Static, so the log callback can reach it without a capture. It outlives the test, hence the
    // clear before use in case the test is repeated.
    static std::vector<std::string> lines;
    lines.clear();
    // Set after the two undisturbed runs, so the lines collected belong to the failing run and
    // their number can be checked exactly.
    ASSERT_TRUE(gputest::HeatSweep().SetLogCallback([](const char* l) { lines.push_back(l); }));
    const auto noBins = firstFrame(static_cast<float>(kSolid), made, nullptr);
    gputest::HeatSweep().SetLogCallback(nullptr);
    // 96 x 54 pixels in 16 x 16 tiles: the 6 x 4 bins were the target refused.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("6 x 4"), std::string::npos) << lines[0];
    gputest::ExpectImagesNear("debris-without-bins", noBins, plain, 96, 54, 1);
}

TEST(DebrisFrame, StateSurvivesAGlReleaseAndTheLayerComesBack)
{
    // Frame layer of the probe: the framework's own debris, state shown.
    Rig rig(gputest::TestModule("Debris"), 128, 72);
    rig.Set("Layer", 1.0f);
    rig.Set("Scope", 1.0f);
    rig.Set("Mask_Source", 1.0f);
    rig.Set("Material", kSand);
    rig.Set("Debris", 1.0f);
    for (int f = 0; f < 10; ++f)
    {
        MovingFigure(rig, f);
        rig.Frame();
    }
    const State before = ReadState(rig);
    EXPECT_EQ(before.frames, 10.0f);
    EXPECT_GT(Alive(before), 0);
    // The layer's GL release (the probe calls it before this frame's work).
    rig.Set("Release", 1.0f);
    rig.Set("Debris", 0.0f); // no new pieces: only what survived shows
    // Material 0 turns debris off for the release frame, so that frame adds nothing to the
    // counter.
    rig.Set("Material", 0.0f);
    MovingFigure(rig, 10);
    rig.Frame();
    rig.Set("Material", kSand);
    // An amount this small gives next to no births, so a population carried over from before the
    // release would stand out.
    rig.Set("Debris", 0.001f * 2);
    rig.Set("Release", 0.0f);
    MovingFigure(rig, 11);
    rig.Frame();
    const State after = ReadState(rig);
    // Ten frames before the release plus this one; the frame in between ran without a material.
    EXPECT_EQ(after.frames, 11.0f) << "the frame counter survives";
    EXPECT_GT(after.clock, before.clock) << "the piece clock survives";
    EXPECT_LE(Alive(after), 2) << "the reallocated state starts cleared";
}
} // namespace
