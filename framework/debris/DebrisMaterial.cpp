/*
 * Holds the constant preset table and the small functions that turn parameter values and frame
 * state into per-frame numbers. Nothing here keeps state: the caller passes in the frame counter
 * and the piece clock, and must store the clock it gets back. The row number that comes out of the
 * material lookup is a valid index into the table.
 */
#include "framework/debris/DebrisMaterial.h"

#include <algorithm>
#include <cmath>

namespace fx
{
// clang-format off
const DebrisMaterial kDebrisMaterials[kDebrisMaterialRows] = {
//   label          mG     mTau  mInh  mPop  mSpin mFlutA mFlutW mStr  mExp mTwi mAdd mLife mSizeMin mSizeMax mSpawn mDrip mQuant mTurb mShape mSizeBy mRest mFric mCollide
    {"Fragment",    0.03f, 0.3f, 2.0f, 0.13f, 3.5f, 0.0f,  0.0f, 0.0f,  0.0f, 0.0f, 0.0f, 1.8f, 0.012f, 0.034f, 1.0f, 0.0f, 0.0f, 0.0f,  0, 0.3f,  0.25f, 0.4f,  1.0f},
    {"Solid",       4.9f, 2.5f, 1.2f, 0.35f, 6.0f, 0.0f,  0.0f, 0.0f,  0.0f, 0.0f, 0.0f, 2.2f, 0.012f, 0.03f,  1.0f, 0.0f, 0.0f, 0.0f,  1, 1.0f,  0.45f, 0.3f,  1.0f},
    {"Leaf Paper",  4.9f, 0.09f,1.4f, 0.2f,  1.5f, 0.28f, 5.0f, 0.0f,  0.0f, 0.0f, 0.0f, 3.0f, 0.016f, 0.032f, 1.0f, 0.0f, 0.0f, 0.0f,  2, 0.5f,  0.1f,  0.6f,  1.0f},
    {"Water",       4.9f, 1.5f, 1.3f, 0.45f, 0.0f, 0.0f,  0.0f, 0.12f, 0.0f, 0.0f, 0.0f, 1.4f, 0.004f, 0.012f, 2.2f, 1.0f, 0.0f, 0.0f,  3, -1.0f, 0.05f, 0.25f, 1.0f},
    {"Viscous",     4.9f, 0.9f, 0.9f, 0.15f, 0.0f, 0.0f,  0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 1.6f, 0.008f, 0.022f, 1.0f, 1.0f, 0.0f, 0.0f,  3, -0.5f, 0.0f,  0.9f,  1.0f},
    {"Gas Fire",   -0.9f, 0.45f,0.8f, 0.1f,  0.8f, 0.0f,  0.0f, 0.0f,  2.2f, 0.0f, 0.5f, 2.0f, 0.02f,  0.045f, 1.2f, 0.0f, 0.0f, 0.25f, 4, 1.0f,  0.0f,  0.05f, 1.0f},
    {"Light",       0.0f, 0.35f,0.7f, 0.08f, 0.0f, 0.0f,  0.0f, 0.0f,  0.0f, 1.0f, 1.0f, 1.0f, 0.006f, 0.016f, 1.6f, 0.0f, 0.0f, 0.05f, 5, 0.0f,  0.0f,  0.0f,  0.0f},
    {"Sparks",      2.2f, 0.7f, 1.6f, 0.3f,  0.0f, 0.0f,  0.0f, 0.35f, 0.0f, 0.3f, 1.0f, 0.9f, 0.004f, 0.01f,  2.0f, 0.0f, 0.0f, 0.0f,  6, -0.3f, 0.5f,  0.2f,  1.0f},
    {"Sand Dust",   4.9f, 0.22f,1.1f, 0.15f, 0.0f, 0.0f,  0.0f, 0.05f, 0.0f, 0.0f, 0.0f, 1.6f, 0.003f, 0.007f, 3.0f, 0.0f, 0.0f, 0.02f, 7, 0.0f,  0.2f,  0.5f,  1.0f},
    {"Digital",     3.0f, 0.6f, 1.0f, 0.12f, 0.0f, 0.0f,  0.0f, 0.0f,  0.0f, 0.0f, 0.0f, 1.2f, 0.008f, 0.02f,  1.2f, 0.0f, 1.0f, 0.0f,  8, 0.5f,  0.3f,  0.3f,  1.0f},
};
// clang-format on

bool DebrisRequested(float material, float amount)
{
    // The finite test comes first because lround has no defined result for NaN or infinity. A
    // material of 0.4 rounds to 0 and counts as off; a NaN amount fails the comparison.
    return std::isfinite(material) && std::lround(material) != 0 && amount > 0.001f;
}

int DebrisMaterialRow(float material, int autoRow)
{
    // Clamping before lround keeps huge values within a 32-bit long. A non-finite material becomes
    // 0 and so takes autoRow; 4.6 rounds to 5 and gives row 3, Water.
    const long index = std::isfinite(material) ? std::lround(std::clamp(material, -1e6f, 1e6f)) : 0;
    const long row = index >= 2 ? index - 2 : autoRow;
    return static_cast<int>(std::clamp<long>(row, 0, kDebrisMaterialRows - 1));
}

float DebrisSeed(int frameCounter)
{
    // C++ remainders keep the dividend's sign, so the second step maps -1 to 9972.
    const int n = ((frameCounter % 9973) + 9973) % 9973;
    return static_cast<float>(n) * 0.61803f + 1.0f;
}

float AdvancePieceClock(float ptime, float dt)
{
    // A negative or non-finite sum restarts the clock at 0.
    float t = std::fmod(ptime + dt, 4096.0f);
    if (!std::isfinite(t) || t < 0.0f) t = 0.0f;
    return t;
}

float DebrisSpawnChance(float amount, float spawn)
{
    // Sand Dust at amount 1 gives 1.8, capped to 0.95; Fragment gives 0.6.
    return std::min(amount * 0.6f * spawn, 0.95f);
}
} // namespace fx
