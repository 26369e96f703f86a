#pragma once
// The careless host of `fxhost soak`: what it does to the changing instance
// each frame, drawn from one seeded generator so that a seed always gives the
// same sequence.
//
// Each frame it changes one to three parameters chosen among those it may
// touch: numbers anywhere in the range, the ends, just past them, and the odd
// NaN or infinity; option indices in and out of range; texts of words, with
// "{TIME}", of 17 items, of invalid UTF-8 or of 70,000 characters; the logo
// switched among the offered files. Host time mostly moves on by a frame and
// now and then jumps back or ahead; the beat changes now and then.
#include "core/Module.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fxhost
{
// The texts the plan may write into text parameters (all by default).
enum SoakText : unsigned
{
    kTextWords = 1,
    kTextTime = 2,
    kTextItems17 = 4,
    kTextBadUtf8 = 8,
    kTextLong = 16,
    kTextAll = 31,
};
// Parses "words,time,items17,badutf8,long" (or "all") into a mask.
bool ParseSoakTexts(const std::string& list, unsigned& mask);

struct SoakChange
{
    int param = -1; // index in the module's table
    bool text = false;
    float value = 0;
    std::string textValue;
};

struct SoakStep
{
    std::vector<SoakChange> changes;
    double time = 0;   // host time for the frame
    bool beat = false; // set beat info this frame
    float bpm = 120, phase = 0;
};

class SoakPlan
{
  public:
    // `params`: indices the plan may touch; `logos`: the texts `Logo` may take.
    SoakPlan(const Module& module, uint64_t seed, std::vector<int> params,
             std::vector<std::string> logos, unsigned texts);

    SoakStep Next();

    // Uniform in [0, n).
    uint32_t Below(uint32_t n);

  private:
    float NumberFor(const ParamInfo& p);
    std::string TextFor(const ParamInfo& p);

    const Module& module;
    std::mt19937_64 rng;
    std::vector<int> params;
    std::vector<std::string> logos;
    std::vector<unsigned> texts; // the kinds allowed, as single bits
    double time = 0;
};
} // namespace fxhost
