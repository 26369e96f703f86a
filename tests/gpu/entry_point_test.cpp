// The module as a host sees it: plug-in information, the parameter table,
// values, the GL lifecycle and bad calls, all through plugMain.
#include "GpuFixture.h"

#include "ffgl/HostLog.h"

#include <chrono>
#include <cmath>
#include <cstring>

using namespace ffgl;
using fxhost::BitsToFloat;
using fxhost::FloatToBits;
using gputest::HeatSweep;
using gputest::Rig;

namespace
{
// These tests drive an effect module through a host-side wrapper and compare its answers with
// literal expectations. kParams holds the expected parameter table and is matched by index against
// the list the module reports, so order counts as much as content. Bad arguments go in as raw
// calls, while values and frames use a Rig that owns a live instance. A second module, whose
// shader cannot compile, covers failed instantiation and logging. Its log lines gather in one
// static list, which has to be cleared before the callback is registered.
struct ParamRow
{
    const char* name;
    FFUInt32 type;
    // Not compared for text parameters. A negative max means the upper limit is left unchecked, as
    // in the Font row.
    float def, min, max;
    const char* group;
    // Expected number of options; 0 demands an empty list and a negative value skips the check.
    int elements;
};

// Host order and metadata of every parameter.
const ParamRow kParams[] = {
    {"Blob_Source", FF_TYPE_OPTION, 2, 0, 2, "", 3},
    {"Threshold", FF_TYPE_STANDARD, 0.5f, 0.02f, 0.98f, "", 0},
    {"Max_Blobs", FF_TYPE_STANDARD, 8, 1, 16, "", 0},
    {"Blob_Smooth", FF_TYPE_STANDARD, 0.6f, 0, 1, "", 0},
    {"Ghosts", FF_TYPE_STANDARD, 0.4f, 0, 1, "", 0},
    {"Bars", FF_TYPE_STANDARD, 0.7f, 0, 1, "", 0},
    {"Labels", FF_TYPE_STANDARD, 1, 0, 1, "", 0},
    {"Heat", FF_TYPE_STANDARD, 0.5f, 0, 1, "", 0},
    {"Background", FF_TYPE_STANDARD, 0, 0, 1, "", 0},
    {"Text_Size", FF_TYPE_STANDARD, 1, 0.3f, 3, "", 0},
    {"Motion_Sens", FF_TYPE_STANDARD, 0.6f, 0, 1, "", 0},
    {"Motion_Decay", FF_TYPE_STANDARD, 0.9f, 0, 0.99f, "", 0},
    {"Volume_3D", FF_TYPE_STANDARD, 0, 0, 1, "", 0},
    {"Mix", FF_TYPE_STANDARD, 1, 0, 1, "", 0},
    {"Top_Bar", FF_TYPE_TEXT, 0, 0, 1, "Text", 0},
    {"Bottom_Bar", FF_TYPE_TEXT, 0, 0, 1, "Text", 0},
    {"Names", FF_TYPE_TEXT, 0, 0, 1, "Text", 0},
    {"Font", FF_TYPE_OPTION, 2, 0, -1, "Text", -1},
    {"Logo", FF_TYPE_FILE, 0, 0, 1, "Logo", 0},
    {"Logo_Place", FF_TYPE_OPTION, 1, 0, 6, "Logo", 7},
    {"Logo_Size", FF_TYPE_STANDARD, 1, 0.1f, 4, "Logo", 0},
    {"Logo_X", FF_TYPE_STANDARD, 0, -0.5f, 0.5f, "Logo", 0},
    {"Logo_Y", FF_TYPE_STANDARD, 0, -0.5f, 0.5f, "Logo", 0},
    {"Logo_Opacity", FF_TYPE_STANDARD, 1, 0, 1, "Logo", 0},
    {"Studio_3D", FF_TYPE_STANDARD, 0, 0, 1, "", 0},
    {"Debris", FF_TYPE_STANDARD, 0.35f, 0, 1, "", 0},
    {"Collide", FF_TYPE_STANDARD, 1, 0, 1, "", 0},
    {"Ground", FF_TYPE_STANDARD, 1, 0, 1, "", 0},
    {"Material", FF_TYPE_OPTION, 0, 0, 11, "", 12},
    {"Edge_Smooth", FF_TYPE_STANDARD, 0.8f, 0, 1, "", 0},
    {"Inertia", FF_TYPE_STANDARD, 1, 0, 2, "", 0},
    {"Scope", FF_TYPE_OPTION, 0, 0, 1, "", 2},
    {"Mask_Source", FF_TYPE_OPTION, 0, 0, 1, "", 2},
    {"Luma_Key", FF_TYPE_STANDARD, 0.12f, 0, 1, "", 0},
    {"Render_Scale", FF_TYPE_OPTION, 0, 0, 3, "", 4},
};
} // namespace

TEST(EntryPoint, PluginInformation)
{
    auto& m = HeatSweep();
    const PluginInfoStruct& raw = m.Info().raw;
    EXPECT_EQ(std::memcmp(raw.PluginUniqueID, "ZQ7H", 4), 0);
    char name[16] = "Veyra HeatSweep"; // 15 characters and zero padding
    // Comparing all 16 bytes covers the padding too and needs no terminator in the field.
    EXPECT_EQ(std::memcmp(raw.PluginName, name, 16), 0);
    EXPECT_EQ(raw.APIMajorVersion, 2u);
    EXPECT_EQ(raw.APIMinorVersion, 1u);
    EXPECT_EQ(raw.PluginType, static_cast<FFUInt32>(FF_EFFECT));
    EXPECT_EQ(m.Info().versionMajor, 1u);
    EXPECT_EQ(m.Info().versionMinor, 0u);
    EXPECT_EQ(m.Info().description, "");
    EXPECT_EQ(m.Info().about, "");
    EXPECT_EQ(m.Info().minInputs, 1u);
    EXPECT_EQ(m.Info().maxInputs, 1u);
    EXPECT_EQ(m.CallU(FF_GET_PLUGIN_CAPS, FF_CAP_SET_TIME).UIntValue, FF_SUPPORTED);
    EXPECT_TRUE(m.HasSetLogCallback());
}

TEST(EntryPoint, ParameterTableInHostOrder)
{
    auto& m = HeatSweep();
    const auto& ps = m.Params();
    // Has to stop the test on a mismatch, because the loop indexes both tables with the same i and
    // a longer list would run past kParams.
    ASSERT_EQ(ps.size(), std::size(kParams));
    for (size_t i = 0; i < ps.size(); ++i)
    {
        const ParamRow& want = kParams[i];
        const auto& got = ps[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.group, want.group);
        EXPECT_TRUE(got.visible);
        // Name, type, group and visibility are already checked here; only the numeric fields and
        // options are skipped.
        if (got.IsText()) continue;
        EXPECT_FLOAT_EQ(got.defaultValue, want.def);
        EXPECT_FLOAT_EQ(got.min, want.min);
        if (want.max >= 0) EXPECT_FLOAT_EQ(got.max, want.max);
        if (want.elements >= 0) EXPECT_EQ(static_cast<int>(got.elements.size()), want.elements);
        // An option's value must equal its position, so setting 2 selects the third element.
        for (size_t e = 0; e < got.elementValues.size(); ++e)
            EXPECT_EQ(got.elementValues[e], static_cast<float>(e)) << "element " << e;
    }
    const auto& top = ps[static_cast<size_t>(m.Find("Top_Bar"))];
    // The literal is split after \xB0 because the following C is a hex digit and would otherwise
    // be read as part of the escape.
    EXPECT_EQ(top.defaultText, "HEAT SWEEP|CAM I|\xC2\xB0"
                               "C|AIRPORT TERMINAL");
    const auto& logo = ps[static_cast<size_t>(m.Find("Logo"))];
    EXPECT_EQ(logo.extensions,
              (std::vector<std::string>{"png", "jpg", "jpeg", "bmp", "tga", "gif"}));
    const auto& font = ps[static_cast<size_t>(m.Find("Font"))];
    // The font count is left open in the table, so this guards the fixed indexes below.
    ASSERT_GE(font.elements.size(), 9u);
    EXPECT_EQ(font.elements[0], "Built-in Pixel");
    EXPECT_EQ(font.elements[2], "Oswald (Veyra)");
    EXPECT_EQ(ps[static_cast<size_t>(m.Find("Mask_Source"))].elements[0], "Alpha (VeyraAlpha)");
}

TEST(EntryPoint, MetadataCallsRejectBadArguments)
{
    auto& m = HeatSweep();
    const FFUInt32 n = static_cast<FFUInt32>(m.Params().size());
    // n is one past the last valid index: with 35 parameters the valid ones are 0 to 34.
    EXPECT_EQ(m.CallU(FF_GET_PARAMETER_NAME, n).UIntValue, FF_FAIL);
    EXPECT_EQ(m.CallU(FF_GET_PARAMETER_TYPE, 0xFFFFFFFFu).UIntValue, FF_FAIL);
    EXPECT_EQ(m.CallP(FF_GET_RANGE, nullptr).UIntValue, FF_FAIL);
    EXPECT_EQ(m.CallP(FF_GET_PARAMETER_GROUP, nullptr).UIntValue, FF_FAIL);
    EXPECT_EQ(m.CallP(FF_GET_PARAMETER_ELEMENT_NAME, nullptr).UIntValue, FF_FAIL);
    // Parameter 0 is Blob_Source with elements 0 to 2, so 3 is the first index past the end.
    GetParameterElementNameStruct past{0, 3};
    EXPECT_EQ(m.CallP(FF_GET_PARAMETER_ELEMENT_NAME, &past).UIntValue, FF_FAIL);
    EXPECT_EQ(m.CallP(FF_INSTANTIATE_GL, nullptr).PointerValue, FF_INSTANCE_FAIL);
    EXPECT_EQ(m.CallP(FF_FX_MEMORY_CENSUS, nullptr).UIntValue, FF_FAIL);
    // Retired and unknown codes fail, with or without an instance.
    for (FFUInt32 code : {1u, 3u, 11u, 12u, 14u, 24u, 30u, 52u, 9999u})
        EXPECT_EQ(m.CallU(code, 0).UIntValue, FF_FAIL) << code;
}

TEST(EntryPoint, InstanceCallsFailWithoutAnInstance)
{
    auto& m = HeatSweep();
    // The arguments for the first three calls are well formed, so the instance pointer is the
    // reason left for them to fail.
    double t = 1.0;
    SetBeatinfoStruct beat{120, 0.5f};
    SetParameterStruct sp{0, {}};
    int junk = 0; // a pointer that is not an instance of this module
    // The address of junk is not null, so a null check alone in the module would not pass this
    // test.
    for (void* inst : {static_cast<void*>(nullptr), static_cast<void*>(&junk)})
    {
        EXPECT_EQ(m.CallP(FF_SET_TIME, &t, inst).UIntValue, FF_FAIL);
        EXPECT_EQ(m.CallP(FF_SET_BEATINFO, &beat, inst).UIntValue, FF_FAIL);
        EXPECT_EQ(m.CallP(FF_SET_PARAMETER, &sp, inst).UIntValue, FF_FAIL);
        EXPECT_EQ(m.CallU(FF_GET_PARAMETER, 0, inst).UIntValue, FF_FAIL);
        EXPECT_EQ(m.CallP(FF_PROCESS_OPENGL, nullptr, inst).UIntValue, FF_FAIL);
        EXPECT_EQ(m.CallU(FF_DEINSTANTIATE_GL, 0, inst).UIntValue, FF_FAIL);
    }
}

TEST(EntryPoint, ValuesRoundTripThroughTheHost)
{
    Rig rig(HeatSweep(), 64, 36);
    auto& inst = *rig.inst;
    auto& m = HeatSweep();
    std::string err;
    struct Case
    {
        const char* name;
        // Standard values are clamped to their range: 40 becomes 16 for Max_Blobs and infinity
        // becomes 4 for Logo_Size. Options are rounded, 2.5 to 3, but one outside the range falls
        // to 0 instead of the nearest end, so Render_Scale 4 reads back as 0, not 3.
        float set, expect;
    } cases[] = {
        {"Threshold", 0.3f, 0.3f}, {"Max_Blobs", 16, 16},   {"Max_Blobs", 40, 16},
        {"Logo_X", -0.7f, -0.5f},  {"Inertia", 1.5f, 1.5f}, {"Render_Scale", 3, 3},
        {"Render_Scale", 2.5f, 3}, {"Render_Scale", 4, 0},  {"Render_Scale", -1, 0},
        {"Material", 1e9f, 0},     {"Scope", 1, 1},         {"Logo_Size", INFINITY, 4},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(inst.Set(c.name, c.set, err)) << c.name << " " << err;
        EXPECT_FLOAT_EQ(inst.Get(c.name), c.expect) << c.name << " set to " << c.set;
    }
    // NaN is refused and the value kept.
    EXPECT_FALSE(inst.Set("Threshold", NAN, err));
    // The 0.3 comes from the first row of the table above, the only one that touches Threshold.
    EXPECT_FLOAT_EQ(inst.Get("Threshold"), 0.3f);

    std::string text = "A|B|\xC3\xA9|{TIME}";
    ASSERT_TRUE(inst.SetText("Top_Bar", text, err));
    // The length stays the same, so the string reuses its buffer and the old bytes are really
    // overwritten; a pointer kept into it would now read x's.
    text.assign(text.size(), 'x'); // the plug-in copied it during the call
    EXPECT_EQ(inst.GetText("Top_Bar"), "A|B|\xC3\xA9|{TIME}");
    SetParameterStruct nullText{static_cast<FFUInt32>(m.Find("Names")), {}};
    // A null text pointer inside a valid struct counts as empty text and succeeds, while a null
    // struct fails.
    nullText.NewParameterValue.PointerValue = nullptr;
    EXPECT_EQ(m.CallP(FF_SET_PARAMETER, &nullText, inst.Handle()).UIntValue, FF_SUCCESS);
    EXPECT_EQ(inst.GetText("Names"), "");
    EXPECT_EQ(m.CallP(FF_SET_PARAMETER, nullptr, inst.Handle()).UIntValue, FF_FAIL);

    EXPECT_EQ(inst.DisplayName(static_cast<unsigned>(m.Find("Motion_Sens"))), "Motion Sens");
    EXPECT_EQ(inst.DisplayName(static_cast<unsigned>(m.Find("Volume_3D"))), "Volume 3D");
    EXPECT_EQ(inst.DisplayName(static_cast<unsigned>(m.Find("Mix"))), "Mix");
    // A group or display name is written without NUL and cut to the buffer.
    char buf[4] = {'?', '?', '?', '?'};
    // The buffer is declared as 3 bytes although it has 4, so the last '?' shows any write past
    // the stated size.
    GetStringStruct gs{static_cast<FFUInt32>(m.Find("Motion_Sens")), {buf, 3}};
    EXPECT_EQ(m.CallP(FF_GET_PARAMETER_DISPLAY_NAME, &gs, inst.Handle()).UIntValue, FF_SUCCESS);
    EXPECT_EQ(std::string(buf, 4), "Mot?");
}

TEST(EntryPoint, LifecycleAndFrames)
{
    // The Rig leaves scope at the end of each round, so the second round shows that the module can
    // be instantiated again after a teardown.
    for (int round = 0; round < 2; ++round)
    {
        Rig rig(HeatSweep(), 96, 54, 10);
        rig.Fill(
            [](int x, int y) {
                // At 96 by 54 the largest values are 190 and 212, so the gradient never wraps in a
                // byte.
                return gputest::Rgba{uint8_t(x * 2), uint8_t(y * 4), 80, 255};
            });
        for (int i = 0; i < 4; ++i)
            rig.Frame();
        // A frame without an input texture fails and leaves the host state.
        EXPECT_EQ(rig.inst->Process(rig.out, nullptr), FF_FAIL);
        EXPECT_EQ(rig.inst->stateError, "");
        // Time that stands still, runs backwards or jumps still renders.
        for (double t : {5.0, 5.0, 1.0, 1000.0})
        {
            // After the first 5.0 the steps are 0, -4 and +999 seconds.
            rig.inst->SetTime(t);
            EXPECT_EQ(rig.inst->Process(rig.out, &rig.input), FF_SUCCESS);
        }
        EXPECT_EQ(rig.inst->stateError, "");
    }
}

TEST(EntryPoint, ShaderThatDoesNotCompileFailsInstantiation)
{
    // No Rig is built here, so the test asks for the GL context itself; compiling shaders needs
    // one.
    gputest::Context();
    fxhost::Module broken;
    std::string err;
    ASSERT_TRUE(broken.Load(FX_TEST_MODULE_DIR "/Veyra_TestBroken.so", err)) << err;
    fxhost::Instance inst(broken);
    // Set before Instantiate so that the state check covers the failing call as well.
    inst.checkState = true;
    testing::internal::CaptureStdout();
    // The result is kept and tested after the capture ends, otherwise a failure message would land
    // in the captured text.
    bool ok = inst.Instantiate(64, 64, err);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    EXPECT_NE(out.find("Fragment Shader error: "), std::string::npos) << out;
    EXPECT_NE(out.find("undefinedThing"), std::string::npos) << out;
    EXPECT_EQ(inst.stateError, "");
}

namespace
{
// The log callback receives only the line and no user pointer, so it needs storage it can reach by
// itself. The list lives for the whole process.
std::vector<std::string>& HostLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void CollectHostLine(const char* line)
{
    // Building a std::string from a null pointer is undefined, so null is stored as visible text.
    HostLines().push_back(line ? line : "(null)");
}
} // namespace

TEST(EntryPoint, CompileErrorsReachTheHostLogOneLineEachRateLimited)
{
    gputest::Context();
    fxhost::Module broken;
    std::string err;
    ASSERT_TRUE(broken.Load(FX_TEST_MODULE_DIR "/Veyra_TestBroken.so", err)) << err;
    HostLines().clear();
    ASSERT_TRUE(broken.SetLogCallback(CollectHostLine));

    // Far more failures than the burst, as fast as a host can retry.
    constexpr int kTries = 3 * ffgl::kHostLogBurst;
    // Started before the first try, so the measured time spans every line the limiter could let
    // through.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTries; ++i)
    {
        fxhost::Instance inst(broken);
        inst.checkState = true;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(inst.Instantiate(64, 64, err));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Fragment Shader error: "), std::string::npos) << "stdout keeps it";
        EXPECT_EQ(inst.stateError, "");
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // A reference to the live list, not a copy, so the last check sees lines that arrive later.
    const auto& lines = HostLines();
    ASSERT_GE(lines.size(), static_cast<size_t>(ffgl::kHostLogBurst)) << "the burst goes through";
    // rfind with position 0 tests only the start of the line, so the result 0 means the prefix
    // matches.
    EXPECT_EQ(lines[0].rfind("Fragment Shader error: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("undefinedThing"), std::string::npos) << lines[0];
    for (const std::string& line : lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "one line each: " << line;
    // A burst, then one line per second.
    EXPECT_LE(lines.size(),
              static_cast<size_t>(ffgl::kHostLogBurst) + static_cast<size_t>(std::ceil(seconds)))
        << "after " << seconds << " s";
    // A fast run may end before any line follows the burst. If one does, the first of them must
    // report the dropped lines.
    if (lines.size() > static_cast<size_t>(ffgl::kHostLogBurst))
        EXPECT_NE(lines[ffgl::kHostLogBurst].find("earlier lines dropped"), std::string::npos)
            << lines[ffgl::kHostLogBurst];

    // Without a host function nothing more arrives.
    ASSERT_TRUE(broken.SetLogCallback(nullptr));
    const size_t seen = lines.size();
    {
        // The inner scope destroys the instance before the count is compared, so lines logged
        // during teardown would be noticed too.
        fxhost::Instance inst(broken);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(inst.Instantiate(64, 64, err));
        testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(lines.size(), seen);
}
