// The brand parameters as a frame reads them: the value a missing parameter
// gives, options as rounded indices, and the `Logo` text only from a text
// parameter.
#include <gtest/gtest.h>

#include "framework/Brand/BrandParams.h"

namespace
{
// A plugin with no parameters of its own. Each test adds just the ones it needs through the
// AddParam made public here, and nothing is drawn.
class Params : public ffglqs::Plugin
{
  public:
    using ffglqs::Plugin::AddParam;
    bool RenderFrame(ProcessOpenGLStruct*) override { return true; }
};

// Size and opacity fall back to 1 and the rest to 0, while a missing logo text is a null pointer
// rather than an empty string.
TEST(BrandParams, MissingParametersGiveTheirFallbacks)
{
    const Params none;
    const fxbrand::BrandParams p = fxbrand::ReadBrandParams(none);
    EXPECT_EQ(p.font, 0);
    EXPECT_EQ(p.logoPlace, 0);
    EXPECT_EQ(p.logoSize, 1.0f);
    EXPECT_EQ(p.logoX, 0.0f);
    EXPECT_EQ(p.logoY, 0.0f);
    EXPECT_EQ(p.logoOpacity, 1.0f);
    EXPECT_EQ(p.logo, nullptr);
}

// Each value differs from its fallback, so a parameter looked up under a wrong name fails here.
// The floats are exact in binary, which lets them be compared with plain equality.
TEST(BrandParams, ValuesAsTheParametersHoldThem)
{
    Params with;
    with.AddParam(ffglqs::ParamOption::Create("Font", {"a", "b", "c", "d"}, 2));
    with.AddParam(ffglqs::ParamFile::Create("Logo", {"png"}, "/tmp/logo.png"));
    with.AddParam(
        ffglqs::ParamOption::Create("Logo_Place", {"0", "1", "2", "3", "4", "5", "6"}, 4));
    with.AddParam(ffglqs::ParamRange::Create("Logo_Size", 2.5f, 0.1f, 4.0f));
    with.AddParam(ffglqs::ParamRange::Create("Logo_X", -0.25f, -0.5f, 0.5f));
    with.AddParam(ffglqs::ParamRange::Create("Logo_Y", 0.125f, -0.5f, 0.5f));
    with.AddParam(ffglqs::ParamRange::Create("Logo_Opacity", 0.5f, 0.0f, 1.0f));
    const fxbrand::BrandParams p = fxbrand::ReadBrandParams(with);
    EXPECT_EQ(p.font, 2);
    EXPECT_EQ(p.logoPlace, 4);
    EXPECT_EQ(p.logoSize, 2.5f);
    EXPECT_EQ(p.logoX, -0.25f);
    EXPECT_EQ(p.logoY, 0.125f);
    EXPECT_EQ(p.logoOpacity, 0.5f);
    // Stops the test on null, because the next line dereferences the pointer.
    ASSERT_NE(p.logo, nullptr);
    EXPECT_EQ(*p.logo, "/tmp/logo.png");
}

TEST(BrandParams, OptionsGivenAsRangesRoundHalvesAwayFromZero)
{
    const struct
    {
        float value;
        // 2.5 tells this rounding from half-to-even, which would give 2, and -2.5 from adding a
        // half and flooring, which would give -2. The index is not clamped either: -3 comes
        // through as it is.
        int index;
    } cases[] = {{2.6f, 3}, {2.5f, 3}, {2.4f, 2}, {-2.5f, -3}, {0.0f, 0}};
    for (const auto& c : cases)
    {
        Params with;
        // A range holds the fraction as given, so the rounding seen below is done by
        // ReadBrandParams.
        with.AddParam(ffglqs::ParamRange::Create("Font", c.value, -10.0f, 10.0f));
        with.AddParam(ffglqs::ParamRange::Create("Logo_Place", c.value, -10.0f, 10.0f));
        with.AddParam(ffglqs::ParamRange::Create("Logo", 0.0f, 0.0f, 1.0f)); // not text
        const fxbrand::BrandParams p = fxbrand::ReadBrandParams(with);
        EXPECT_EQ(p.font, c.index) << c.value;
        EXPECT_EQ(p.logoPlace, c.index) << c.value;
        EXPECT_EQ(p.logo, nullptr);
    }
}
} // namespace
