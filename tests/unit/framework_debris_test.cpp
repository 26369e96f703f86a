// The CPU side of the debris layer: which preset row a `Material` value picks,
// when debris is requested, the frame seed, the piece clock, the spawn chance.
#include "framework/debris/DebrisMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
// The value is rounded first. An index of 1 or less, or NaN, takes autoRow held to 0..9; from 2 up
// the row is the index minus 2, at most 9. So 4.6 rounds to 5 and picks row 3, and 12 stops at row
// 9.
TEST(DebrisMaterialRow, OptionIndexPicksTheRowAutoPicksTheEffectsRow)
{
    const struct
    {
        float material;
        int autoRow;
        int row;
        const char* label;
    } cases[] = {
        {1, 5, 5, "Gas Fire"},    {1, 0, 0, "Fragment"},    {0, 5, 5, "Gas Fire"},
        {-3, 2, 2, "Leaf Paper"}, {2, 5, 0, "Fragment"},    {3.4f, 5, 1, "Solid"},
        {4.6f, 5, 3, "Water"},    {9, 5, 7, "Sparks"},      {11, 5, 9, "Digital"},
        {12, 5, 9, "Digital"},    {1e30f, 5, 9, "Digital"}, {std::nanf(""), 5, 5, "Gas Fire"},
        {1, 42, 9, "Digital"},    {1, -1, 0, "Fragment"},
    };
    for (const auto& c : cases)
    {
        const int row = fx::DebrisMaterialRow(c.material, c.autoRow);
        EXPECT_EQ(row, c.row) << c.material << " auto " << c.autoRow;
        EXPECT_EQ(std::string(fx::kDebrisMaterials[row].label), c.label);
    }
}

TEST(DebrisMaterialRow, OnlyTheRowsThatSaySoCollideDripOrSnap)
{
    int collide = 0, drip = 0, quant = 0;
    for (const auto& m : fx::kDebrisMaterials)
    {
        // Each comparison adds 0 or 1, so the sums count rows.
        collide += m.mCollide > 0;
        drip += m.mDrip > 0;
        quant += m.mQuant > 0.5f;
        EXPECT_LT(m.mSizeMin, m.mSizeMax) << m.label;
        EXPECT_GT(m.mTau, 0.0f) << m.label;
        EXPECT_GT(m.mLife, 0.0f) << m.label;
    }
    EXPECT_EQ(collide, 9); // all but Light
    EXPECT_EQ(drip, 2);    // Water, Viscous
    EXPECT_EQ(quant, 1);   // Digital
    // Row 5 is the one labelled Gas Fire; its mG is the opposite sign of a positive pull, so an
    // edit that drops the minus is caught here.
    EXPECT_EQ(fx::kDebrisMaterials[5].mG, -0.9f);
    EXPECT_EQ(fx::kDebrisMaterials[5].mExpand, 2.2f);
    EXPECT_EQ(fx::kDebrisMaterials[5].mTurb, 0.25f);
}

// Material must not round to 0, so 0.49 is off while 0.5 and even -1 are on. The amount must be
// above 0.001, with 0.001 itself off. NaN in either one switches debris off.
TEST(DebrisRequested, NoneOrATinyAmountSwitchesDebrisOff)
{
    const struct
    {
        float material, amount;
        bool on;
    } cases[] = {
        {0, 1, false},      {0.49f, 1, false},         {0.5f, 1, true}, {1, 0.001f, false},
        {1, 0.0011f, true}, {11, 0.35f, true},         {-1, 1, true},   {std::nanf(""), 1, false},
        {5, -1, false},     {5, std::nanf(""), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fx::DebrisRequested(c.material, c.amount), c.on)
            << c.material << ", " << c.amount;
}

TEST(DebrisFrameScalars, SeedRepeatsEvery9973FramesAndTheClockWrapsAt4096)
{
    EXPECT_FLOAT_EQ(fx::DebrisSeed(1), 1.61803f);
    // Frame 9973 has remainder 0 and gives the base value 1.0; frame 9974 then repeats frame 1
    // exactly.
    EXPECT_EQ(fx::DebrisSeed(9973), 1.0f);
    EXPECT_EQ(fx::DebrisSeed(9974), fx::DebrisSeed(1));
    EXPECT_EQ(fx::DebrisSeed(2 * 9973 + 5), fx::DebrisSeed(5));
    EXPECT_NE(fx::DebrisSeed(2), fx::DebrisSeed(1));

    EXPECT_FLOAT_EQ(fx::AdvancePieceClock(1.0f, 0.5f), 1.5f);
    // 4095.9 + 0.2 passes 4096 by 0.1. Floats are about 0.0005 apart there, hence the wide
    // tolerance.
    EXPECT_NEAR(fx::AdvancePieceClock(4095.9f, 0.2f), 0.1f, 1e-3f);
    EXPECT_EQ(fx::AdvancePieceClock(4095.0f, 1.0f), 0.0f);
    // Infinity has no remainder, so the clock restarts at 0 instead of carrying a NaN into later
    // steps.
    EXPECT_EQ(fx::AdvancePieceClock(std::numeric_limits<float>::infinity(), 0.1f), 0.0f);

    // The product of both arguments is scaled by 0.6 and capped at 0.95: 0.35 * 3 * 0.6 = 0.63,
    // while 1 * 2 * 0.6 = 1.2 is cut to 0.95.
    EXPECT_FLOAT_EQ(fx::DebrisSpawnChance(0.35f, 3.0f), 0.63f);
    EXPECT_FLOAT_EQ(fx::DebrisSpawnChance(0.35f, 1.0f), 0.21f);
    EXPECT_FLOAT_EQ(fx::DebrisSpawnChance(1.0f, 2.0f), 0.95f);
}
} // namespace
