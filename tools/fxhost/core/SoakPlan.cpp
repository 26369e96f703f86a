/*
 * Draws the random input of a soak run: parameter values, texts, host times and beats. Next builds
 * one step by picking parameters and asking TextFor or NumberFor for each value, and all three
 * draw through Below from one shared generator. So the number and order of draws fix everything
 * that follows: adding, dropping or reordering a Below call changes the rest of the sequence for a
 * given seed. Between steps only the generator and the running host time change.
 */
#include "core/SoakPlan.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace fxhost
{
namespace
{
const char* const kWords[] = {"NOVA",  "KITE",      "RUNNER", "DJ",   "MARLOW", "SEAGLASS",
                              "FERN",  "ARO",       "°C",     "CAFÉ", "Ωmega",  "ÄÖÜ",
                              "STAGE", "BACKSTAGE", "♥",      "東京", "Ελλάδα", "ĐẠI"};

// The lead byte's high bits give the length and each following byte carries six bits. U+00E9 lies
// below 0x800, so it becomes 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
void AppendUtf8(std::string& s, uint32_t cp)
{
    if (cp < 0x80)
        s += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
} // namespace

bool ParseSoakTexts(const std::string& list, unsigned& mask)
{
    // Names are ORed together, so "words,time" gives 1 | 2 = 3. An unknown or empty item stops
    // with false while the mask holds the bits met so far, so use the mask only on true.
    mask = 0;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
    {
        if (item == "all")
            mask |= kTextAll;
        else if (item == "words")
            mask |= kTextWords;
        else if (item == "time")
            mask |= kTextTime;
        else if (item == "items17")
            mask |= kTextItems17;
        else if (item == "badutf8")
            mask |= kTextBadUtf8;
        else if (item == "long")
            mask |= kTextLong;
        else
            return false;
    }
    return mask != 0;
}

SoakPlan::SoakPlan(const Module& module, uint64_t seed, std::vector<int> params,
                   std::vector<std::string> logos, unsigned textMask)
    : module(module), rng(seed), params(std::move(params)), logos(std::move(logos))
{
    for (unsigned bit = 1; bit <= kTextAll; bit <<= 1)
        if (textMask & bit) texts.push_back(bit);
    // Keeps texts from being empty, since TextFor indexes it without a check.
    if (texts.empty()) texts.push_back(kTextWords);
}

uint32_t SoakPlan::Below(uint32_t n)
{
    // Zero returns 0 without a division and without advancing the generator.
    return n ? static_cast<uint32_t>(rng() % n) : 0;
}

float SoakPlan::NumberFor(const ParamInfo& p)
{
    // Puts the ends in order, so that "just below" and "just above" also hold for a range declared
    // from high to low.
    const float lo = std::fmin(p.min, p.max), hi = std::fmax(p.min, p.max);
    if (!p.elements.empty())
    {
        const int n = static_cast<int>(p.elements.size());
        // Five draws in eight give a valid whole index; the others give -1, an index from n to n +
        // 4, or a quarter step. With three options, a draw of 7 out of 12 gives 1.75.
        switch (Below(8))
        {
        case 0:
            return -1.0f;
        case 1:
            return static_cast<float>(n + static_cast<int>(Below(5)));
        case 2:
            return static_cast<float>(Below(static_cast<uint32_t>(n) * 4)) / 4.0f;
        default:
            return static_cast<float>(Below(static_cast<uint32_t>(n)));
        }
    }
    // Eleven draws in sixteen fall through to the ordinary value inside the range.
    switch (Below(16))
    {
    case 0:
        return lo;
    case 1:
        return hi;
    case 2:
        return lo - 1.0f;
    case 3:
        return hi + 1.0f;
    case 4:
        return Below(4) == 0 ? std::numeric_limits<float>::quiet_NaN()
                             : (Below(2) ? 1e30f : -std::numeric_limits<float>::infinity());
    default:
        // Up to 2^20 steps are exact in a float, so the fraction reaches 0 but stays below 1.
        return lo + (hi - lo) * static_cast<float>(Below(1u << 20)) / float(1u << 20);
    }
}

std::string SoakPlan::TextFor(const ParamInfo& p)
{
    // Without offered logos the parameter gets random text like the others.
    if (p.name == "Logo" && !logos.empty())
        return logos[Below(static_cast<uint32_t>(logos.size()))];
    std::string s;
    switch (texts[Below(static_cast<uint32_t>(texts.size()))])
    {
    case kTextWords:
    {
        const int n = 1 + static_cast<int>(Below(5));
        for (int i = 0; i < n; ++i)
        {
            if (i) s += Below(3) ? " " : "|";
            s += kWords[Below(sizeof kWords / sizeof kWords[0])];
        }
        break;
    }
    case kTextTime:
        s = Below(2) ? "{TIME}" : "LIVE {TIME} {DATE} {TIME}";
        break;
    case kTextItems17:
        for (int i = 0; i < 17; ++i)
        {
            if (i) s += "|";
            s += kWords[Below(sizeof kWords / sizeof kWords[0])];
        }
        break;
    case kTextBadUtf8:
    {
        // 4 to 43 bytes, each with even odds from 0x80..0xFF or from 0x20..0x7E, so no zero byte
        // or line break turns up.
        const int n = 4 + static_cast<int>(Below(40));
        for (int i = 0; i < n; ++i)
            s += static_cast<char>(Below(2) ? 0x80 + Below(0x80) : 0x20 + Below(0x5F));
        break;
    }
    case kTextLong:
    {
        // 70,000 characters drawn from a block of a few thousand code points,
        // so that a run of them meets many different glyphs.
        const uint32_t base = Below(3) == 0 ? 0x20 : 0xA0 + Below(0x2000);
        // The highest base is 0x209F and the highest offset 0x5FF, so code points end at 0x269E
        // and take at most three bytes: the text stays within 210,000 bytes.
        for (int i = 0; i < 70000; ++i)
        {
            uint32_t cp = base + Below(0x600);
            if (cp >= 0xD800 && cp < 0xE000) cp = 'x';
            AppendUtf8(s, cp);
        }
        break;
    }
    }
    return s;
}

SoakStep SoakPlan::Next()
{
    SoakStep step;
    const int n = 1 + static_cast<int>(Below(3));
    // One parameter can be picked twice in a step. With none to touch, the step still carries a
    // time and perhaps a beat.
    for (int i = 0; i < n && !params.empty(); ++i)
    {
        const int index = params[Below(static_cast<uint32_t>(params.size()))];
        const ParamInfo& p = module.Params()[static_cast<size_t>(index)];
        SoakChange c;
        c.param = index;
        c.text = p.IsText();
        if (c.text)
            c.textValue = TextFor(p);
        else
            c.value = NumberFor(p);
        step.changes.push_back(std::move(c));
    }
    // One step in 64 goes back by up to 59.9 s, stopping at 0, and one in 64 leaps ahead by up to
    // 35,999 s, just under ten hours.
    switch (Below(64))
    {
    case 0:
        time = std::fmax(0.0, time - Below(600) / 10.0); // back
        break;
    case 1:
        time += Below(36000); // far ahead
        break;
    default:
        time += 1.0 / 60.0;
    }
    step.time = time;
    if (Below(16) == 0)
    {
        step.beat = true;
        // One beat in eight has a tempo of 0; the others range from 40 to 239.
        step.bpm = Below(8) == 0 ? 0.0f : 40.0f + static_cast<float>(Below(200));
        step.phase = static_cast<float>(Below(1000)) / 1000.0f;
    }
    return step;
}
} // namespace fxhost
