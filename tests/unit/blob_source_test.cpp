/*
 * Checks which field and channel are selected for blob detection from a source and a scope value,
 * using a table of pairs and then default parameters.
 */
#include "framework/blob/BlobSource.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace fxblob;

namespace
{
struct SourceCase
{
    const char* name;
    float source, scope;
    BlobField field;
    int channel;
};

// The source is rounded, so 0.49 counts as 0 and 0.5 as 1; values that round outside 0 to 2, and
// NaN, read motion. A scope below 0.5 turns source 2 into motion but leaves source 1 on luma.
const SourceCase kSourceCases[] = {
    {"motion", 0.0f, 1.0f, BlobField::Motion, 0},
    {"bright reads luma", 1.0f, 1.0f, BlobField::Stabilised, 3},
    {"person reads mask", 2.0f, 1.0f, BlobField::Stabilised, 0},
    {"person at full frame falls back to motion", 2.0f, 0.0f, BlobField::Motion, 0},
    {"person just below the scope switch", 2.0f, 0.49f, BlobField::Motion, 0},
    {"person at the scope switch", 2.0f, 0.5f, BlobField::Stabilised, 0},
    {"bright keeps luma at full frame", 1.0f, 0.0f, BlobField::Stabilised, 3},
    {"0.49 rounds to motion", 0.49f, 1.0f, BlobField::Motion, 0},
    {"0.5 rounds to bright", 0.5f, 1.0f, BlobField::Stabilised, 3},
    {"1.6 rounds to person", 1.6f, 1.0f, BlobField::Stabilised, 0},
    {"above the options", 7.0f, 1.0f, BlobField::Motion, 0},
    {"huge", 1e30f, 1.0f, BlobField::Motion, 0},
    {"negative", -3.0f, 1.0f, BlobField::Motion, 0},
    {"NaN", std::nanf(""), 1.0f, BlobField::Motion, 0},
};
} // namespace

TEST(BlobSource, SelectsFieldAndChannel)
{
    for (const SourceCase& c : kSourceCases)
    {
        const BlobSource s = SelectBlobSource(c.source, c.scope);
        EXPECT_EQ(s.field, c.field) << c.name;
        EXPECT_EQ(s.channel, c.channel) << c.name;
    }
}

TEST(BlobSource, AbsentParametersReadMotion)
{
    // This overload takes the whole parameter struct, here with its defaults.
    const BlobSource s = SelectBlobSource(BlobParams{});
    EXPECT_EQ(s.field, BlobField::Motion);
    EXPECT_EQ(s.channel, 0);
}
