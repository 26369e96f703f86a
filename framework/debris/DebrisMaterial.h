#pragma once
// Debris presets and the few per-frame scalars the CPU computes for the debris
// simulation: which preset row a `Material` value selects, the seed of a
// debris frame, the piece clock, the spawn chance of a free slot.
namespace fx
{
constexpr int kDebrisPieces = 96;
constexpr int kDebrisMaterialRows = 10;

// One preset row; every field goes to the shaders as the uniform of the same
// name (`mShape` as an int).
struct DebrisMaterial
{
    const char* label;
    float mG, mTau, mInherit, mPop, mSpin, mFlutA, mFlutW, mStretch, mExpand, mTwinkle, mAdditive,
        mLife, mSizeMin, mSizeMax, mSpawn, mDrip, mQuant, mTurb;
    int mShape;
    float mSizeBy, mRest, mFric, mCollide;
};

// Rows: Fragment, Solid, Leaf Paper, Water, Viscous, Gas Fire, Light, Sparks,
// Sand Dust, Digital.
extern const DebrisMaterial kDebrisMaterials[kDebrisMaterialRows];

// True when `Material` (rounded) is not "None" and the amount is above 0.001.
bool DebrisRequested(float material, float amount);
// Option index 2.. ("Fragment" on) selects row index - 2; "Auto" and anything
// below selects the effect's automatic row; the result is clamped to 0..9.
int DebrisMaterialRow(float material, int autoRow);
// Seed of debris frame n (n counts from 1): (n mod 9973) x 0.61803 + 1.
float DebrisSeed(int frameCounter);
// The piece clock after a frame of dt seconds; wraps at 4096 s.
float AdvancePieceClock(float ptime, float dt);
// Chance that a free slot tries to spawn in one frame.
float DebrisSpawnChance(float amount, float spawn);
} // namespace fx
