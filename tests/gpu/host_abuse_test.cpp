// A host that sends nonsense through the entry point: every numeric parameter
// at NaN, the infinities, -0 and huge values; option values past the list;
// texts of a megabyte, broken UTF-8 and embedded NULs; null and dangling
// pointers wherever a host could pass them; calls out of order. Every call
// gets a defined answer (a failure code, a clamped value, a fallback) and the
// next frame still renders, with no GL error and the host's state intact.
//
// The output is wide and low (256 x 8) so that the analysis field stays at its
// minimum height and the many frames stay cheap on a software rasteriser.
#include "GpuFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace ffgl;
using fxhost::BitsToFloat;
using fxhost::FloatToBits;
using gputest::HeatSweep;
using gputest::Rig;

namespace
{
constexpr int kW = 256, kH = 8;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

FFResult SetRaw(const fxhost::Module& m, void* inst, unsigned index, float v)
{
    SetParameterStruct sp{};
    sp.ParameterNumber = index;
    sp.NewParameterValue.PointerValue = nullptr;
    sp.NewParameterValue.UIntValue = FloatToBits(v);
    return m.CallP(FF_SET_PARAMETER, &sp, inst).UIntValue;
}

FFResult SetTextRaw(const fxhost::Module& m, void* inst, unsigned index, const char* text)
{
    SetParameterStruct sp{};
    sp.ParameterNumber = index;
    sp.NewParameterValue.PointerValue = const_cast<char*>(text);
    return m.CallP(FF_SET_PARAMETER, &sp, inst).UIntValue;
}

float Get(const fxhost::Module& m, void* inst, unsigned index)
{
    return BitsToFloat(m.CallU(FF_GET_PARAMETER, index, inst).UIntValue);
}

std::string GetText(const fxhost::Module& m, void* inst, unsigned index)
{
    const char* s = static_cast<const char*>(m.CallU(FF_GET_PARAMETER, index, inst).PointerValue);
    return s ? std::string(s) : std::string("<null>");
}

// The display text of a number or option lives in a 16-byte buffer.
void ExpectDisplayFits(const fxhost::Module& m, void* inst, unsigned index)
{
    const char* s =
        static_cast<const char*>(m.CallU(FF_GET_PARAMETER_DISPLAY, index, inst).PointerValue);
    ASSERT_NE(s, nullptr);
    EXPECT_LT(strnlen(s, 16), 16u) << "not terminated inside its buffer";
}

// What a numeric parameter must hold after the host sent `v`: NaN is refused
// (the value stays) except by options, where anything that is not an index
// of the list selects the first element; everything else is clamped.
struct Expected
{
    FFResult result;
    float value;
};

Expected Expect(const fxhost::ParamInfo& p, float v, float before)
{
    if (p.type == FF_TYPE_OPTION)
    {
        const double r = std::isfinite(v) ? std::round(static_cast<double>(v)) : -1.0;
        const bool in = r >= 0.0 && r < static_cast<double>(p.elements.size());
        return {FF_SUCCESS, in ? static_cast<float>(r) : 0.0f};
    }
    if (std::isnan(v)) return {FF_FAIL, before};
    if (p.type == FF_TYPE_BOOLEAN || p.type == FF_TYPE_EVENT)
        return {FF_SUCCESS, v > 0.5f ? 1.0f : 0.0f};
    return {FF_SUCCESS, std::clamp(v, std::min(p.min, p.max), std::max(p.min, p.max))};
}

struct Abuse
{
    const char* what;
    float value; // NaN marks "the option count" for the count row
};
} // namespace

TEST(HostAbuse, EveryNumericParameterAtEveryExtreme)
{
    Rig rig(HeatSweep(), kW, kH);
    rig.Fill([](int x, int) { return gputest::Rgba{uint8_t(x), 90, 200, 255}; });
    auto& m = HeatSweep();
    void* inst = rig.inst->Handle();
    const Abuse rows[] = {{"NaN", kNaN},        {"+inf", kInf},    {"-inf", -kInf}, {"-0", -0.0f},
                          {"1e30", 1e30f},      {"-1e30", -1e30f}, {"-1", -1.0f},   {"1e9", 1e9f},
                          {"denormal", 1e-45f}, {"count", 0.0f}};
    int tested = 0;
    for (const fxhost::ParamInfo& p : m.Params())
    {
        if (p.IsText()) continue;
        ++tested;
        for (const Abuse& row : rows)
        {
            float v = row.value;
            if (std::strcmp(row.what, "count") == 0)
            {
                if (p.type != FF_TYPE_OPTION) continue;
                v = static_cast<float>(p.elements.size()); // one past the last
            }
            SCOPED_TRACE(p.name + " = " + row.what);
            const float before = Get(m, inst, p.index);
            const Expected want = Expect(p, v, before);
            EXPECT_EQ(SetRaw(m, inst, p.index, v), want.result);
            const float got = Get(m, inst, p.index);
            EXPECT_TRUE(std::isfinite(got));
            EXPECT_EQ(got, want.value);
            ExpectDisplayFits(m, inst, p.index);
            rig.Frame();
        }
        SetRaw(m, inst, p.index, p.defaultValue);
    }
    EXPECT_GT(tested, 25);
}

TEST(HostAbuse, TimeAndBeatAtEveryExtreme)
{
    Rig rig(HeatSweep(), kW, kH);
    rig.Fill([](int x, int) { return gputest::Rgba{uint8_t(x), 90, 200, 255}; });
    auto& m = HeatSweep();
    void* inst = rig.inst->Handle();
    const double times[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, -0.0, 1e300, -1e300, 4096.0, -1.0};
    const float beats[] = {kNaN, kInf, -kInf, -0.0f, 1e30f, -1e30f, 0.0f};
    for (double t : times)
    {
        SCOPED_TRACE("time " + std::to_string(t));
        EXPECT_EQ(m.CallP(FF_SET_TIME, &t, inst).UIntValue, FF_SUCCESS);
        EXPECT_EQ(rig.inst->Process(rig.out, &rig.input), FF_SUCCESS);
        EXPECT_EQ(rig.inst->stateError, "");
    }
    for (float bpm : beats)
        for (float phase : beats)
        {
            SCOPED_TRACE("bpm " + std::to_string(bpm) + " phase " + std::to_string(phase));
            SetBeatinfoStruct b{bpm, phase};
            EXPECT_EQ(m.CallP(FF_SET_BEATINFO, &b, inst).UIntValue, FF_SUCCESS);
        }
    for (float bpm : beats)
    {
        SetBeatinfoStruct b{bpm, bpm};
        m.CallP(FF_SET_BEATINFO, &b, inst);
        rig.Frame();
    }
    EXPECT_EQ(m.CallU(FF_SET_SAMPLERATE, 0xFFFFFFFFu, inst).UIntValue, FF_SUCCESS);
    rig.Frame();
}

TEST(HostAbuse, TextsOfEveryShape)
{
    Rig rig(HeatSweep(), kW, kH);
    rig.Fill([](int x, int) { return gputest::Rgba{uint8_t(x), 90, 200, 255}; });
    auto& m = HeatSweep();
    void* inst = rig.inst->Handle();

    std::string oneItem(1u << 20, 'W');
    std::string manyItems;
    while (manyItems.size() < (1u << 20))
        manyItems += "\xC3\xA9{TIME}|{DATE}\xE2\x80\xA2|";
    // A folder, an endless device and a pipe nobody writes to must not be
    // read as a logo (nor block the frame).
    const std::string dir = testing::TempDir() + "host_abuse_dir";
    mkdir(dir.c_str(), 0700);
    const std::string fifo = testing::TempDir() + "host_abuse_fifo";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case
    {
        const char* what;
        std::string sent;     // as the host passes it (NUL-terminated by c_str)
        std::string expected; // what the plug-in holds afterwards
    } cases[] = {
        {"1 MiB in one item", oneItem, oneItem},
        {"1 MiB of items and markers", manyItems, manyItems},
        {"bytes that are never UTF-8", "\xFF\xFE|\xC0\xAF|\xF8\x88\x80\x80\x80",
         "\xFF\xFE|\xC0\xAF|\xF8\x88\x80\x80\x80"},
        {"stray continuation bytes", "\x80\x80\xBF|A\x80", "\x80\x80\xBF|A\x80"},
        {"truncated sequences", "A\xE2\x82|\xF0\x9F\x98", "A\xE2\x82|\xF0\x9F\x98"},
        {"surrogates and past U+10FFFF", "\xED\xA0\x80|\xF4\x90\x80\x80",
         "\xED\xA0\x80|\xF4\x90\x80\x80"},
        {"embedded NUL", std::string("AB\0CD", 5), "AB"},
        {"only separators", "||||||||||||||||||||||||||||||||", "||||||||||||||||||||||||||||||||"},
        {"unclosed marker", "{TIME|{DATE", "{TIME|{DATE"},
        {"a folder", dir, dir},
        {"an endless device", "/dev/zero", "/dev/zero"},
        {"a pipe", fifo, fifo},
        {"empty", "", ""},
    };
    const int font = m.Find("Font");
    ASSERT_GE(font, 0);
    for (const fxhost::ParamInfo& p : m.Params())
    {
        if (!p.IsText()) continue;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(p.name + ": " + c.what);
            EXPECT_EQ(SetTextRaw(m, inst, p.index, c.sent.c_str()), FF_SUCCESS);
            EXPECT_TRUE(GetText(m, inst, p.index) == c.expected) << "the text was not kept as sent";
            // The pixel font and a TrueType font take different roads.
            for (float f : {0.0f, 2.0f})
            {
                EXPECT_EQ(SetRaw(m, inst, static_cast<unsigned>(font), f), FF_SUCCESS);
                rig.Frame();
            }
        }
        EXPECT_EQ(SetTextRaw(m, inst, p.index, nullptr), FF_SUCCESS) << "null text";
        EXPECT_EQ(GetText(m, inst, p.index), "");
        rig.Frame();
        SetTextRaw(m, inst, p.index, p.defaultText.c_str());
    }
    unlink(fifo.c_str());
    rmdir(dir.c_str());
}

TEST(HostAbuse, NullAndDanglingPointersGetFailureCodes)
{
    Rig rig(HeatSweep(), kW, kH);
    rig.Fill([](int x, int) { return gputest::Rgba{uint8_t(x), 90, 200, 255}; });
    rig.Frame();
    auto& m = HeatSweep();
    void* inst = rig.inst->Handle();

    // Every code that takes a pointer, given null, with a live instance.
    const FFUInt32 pointerCodes[] = {FF_SET_PARAMETER,
                                     FF_PROCESS_OPENGL,
                                     FF_INSTANTIATE_GL,
                                     FF_SET_TIME,
                                     FF_RESIZE,
                                     FF_GET_PARAMETER_ELEMENT_NAME,
                                     FF_GET_PARAMETER_ELEMENT_VALUE,
                                     FF_SET_PARAMETER_ELEMENT_VALUE,
                                     FF_SET_BEATINFO,
                                     FF_SET_HOSTINFO,
                                     FF_GET_RANGE,
                                     FF_GET_THUMBNAIL,
                                     FF_GET_FILE_PARAMETER_EXTENSION,
                                     FF_GET_PARAMETER_EVENTS,
                                     FF_GET_SEPARATOR_ELEMENT_INDEX,
                                     FF_GET_PARAMETER_GROUP,
                                     FF_GET_PARAMETER_DISPLAY_NAME};
    for (FFUInt32 code : pointerCodes)
    {
        FFMixed r = m.CallP(code, nullptr, inst);
        if (code == FF_INSTANTIATE_GL)
            EXPECT_EQ(r.PointerValue, FF_INSTANCE_FAIL);
        else
            EXPECT_EQ(r.UIntValue, FF_FAIL) << "code " << code;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "code " << code;
    }

    // Pointers inside the structs.
    char buf[8];
    GetStringStruct noBuffer{0, {nullptr, 8}};
    EXPECT_EQ(m.CallP(FF_GET_PARAMETER_GROUP, &noBuffer).UIntValue, FF_FAIL);
    EXPECT_EQ(m.CallP(FF_GET_PARAMETER_DISPLAY_NAME, &noBuffer, inst).UIntValue, FF_FAIL);
    GetStringStruct emptyBuffer{0, {nullptr, 0}};
    EXPECT_EQ(m.CallP(FF_GET_PARAMETER_DISPLAY_NAME, &emptyBuffer, inst).UIntValue, FF_SUCCESS);
    GetStringStruct pastEnd{0xFFFFFFFFu, {buf, 8}};
    EXPECT_EQ(m.CallP(FF_GET_PARAMETER_GROUP, &pastEnd).UIntValue, FF_FAIL);
    SetHostinfoStruct anonymous{nullptr, nullptr};
    EXPECT_EQ(m.CallP(FF_SET_HOSTINFO, &anonymous, inst).UIntValue, FF_SUCCESS);
    GetParamEventsStruct countOnly{99, nullptr}; // a null list asks the count
    EXPECT_EQ(m.CallP(FF_GET_PARAMETER_EVENTS, &countOnly, inst).UIntValue, FF_SUCCESS);
    EXPECT_EQ(countOnly.numEvents, 0u);
    GetThumbnailStruct thumb{0, 0, nullptr};
    EXPECT_EQ(m.CallP(FF_GET_THUMBNAIL, &thumb).UIntValue, FF_FAIL);
    FFGLViewportStruct huge{0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_EQ(m.CallP(FF_RESIZE, &huge, inst).UIntValue, FF_SUCCESS);
    rig.Frame();
    FFGLViewportStruct vp{0, 0, kW, kH};
    EXPECT_EQ(m.CallP(FF_RESIZE, &vp, inst).UIntValue, FF_SUCCESS);

    // Process structs a careless host could send: each fails or renders, and
    // leaves the host's state.
    FFGLTextureStruct tex{kW, kH, static_cast<FFUInt32>(rig.input.hwWidth),
                          static_cast<FFUInt32>(rig.input.hwHeight), rig.input.texture};
    FFGLTextureStruct* one[1] = {&tex};
    FFGLTextureStruct* none[1] = {nullptr};
    FFGLTextureStruct zeroHandle = tex, zeroSize = tex, oversized = tex;
    zeroHandle.Handle = 0;
    zeroSize.Width = 0;
    oversized.Width = 0xFFFFFFFFu; // more picture than texture
    oversized.Height = 0xFFFFFFFFu;
    FFGLTextureStruct deleted = tex;
    glGenTextures(1, &deleted.Handle);
    glDeleteTextures(1, &deleted.Handle); // a name the host no longer owns
    FFGLTextureStruct* dl[1] = {&deleted};
    FFGLTextureStruct* zh[1] = {&zeroHandle};
    FFGLTextureStruct* zs[1] = {&zeroSize};
    FFGLTextureStruct* ov[1] = {&oversized};
    struct ProcessCase
    {
        const char* what;
        ProcessOpenGLStruct pgl;
        FFResult result;
    } processCases[] = {
        {"no texture list", {1, nullptr, rig.out.fbo}, FF_FAIL},
        {"a null texture", {1, none, rig.out.fbo}, FF_FAIL},
        {"no inputs counted", {0, one, rig.out.fbo}, FF_FAIL},
        {"texture name 0", {1, zh, rig.out.fbo}, FF_FAIL},
        {"zero width", {1, zs, rig.out.fbo}, FF_FAIL},
        {"picture larger than its texture", {1, ov, rig.out.fbo}, FF_SUCCESS},
        {"a texture the host deleted", {1, dl, rig.out.fbo}, FF_FAIL},
        {"sane", {1, one, rig.out.fbo}, FF_SUCCESS},
    };
    for (ProcessCase& c : processCases)
    {
        SCOPED_TRACE(c.what);
        glBindFramebuffer(GL_FRAMEBUFFER, rig.out.fbo);
        glViewport(0, 0, kW, kH);
        EXPECT_EQ(m.CallP(FF_PROCESS_OPENGL, &c.pgl, inst).UIntValue, c.result);
        const int vpi[4] = {0, 0, kW, kH};
        EXPECT_EQ(fxhost::CheckHostState(rig.out.fbo, vpi), "");
    }
    rig.Frame();

    // Instance handles that are not (or no longer) instances of this module.
    int junk = 0;
    void* handles[] = {nullptr, FF_INSTANCE_FAIL, reinterpret_cast<void*>(uintptr_t{1}), &junk};
    double t = 0.5;
    FFGLTextureStruct* texs[1] = {&tex};
    ProcessOpenGLStruct pgl{1, texs, rig.out.fbo};
    for (void* h : handles)
    {
        SCOPED_TRACE(h);
        EXPECT_EQ(m.CallP(FF_PROCESS_OPENGL, &pgl, h).UIntValue, FF_FAIL);
        EXPECT_EQ(m.CallP(FF_SET_TIME, &t, h).UIntValue, FF_FAIL);
        EXPECT_EQ(m.CallP(FF_RESIZE, &vp, h).UIntValue, FF_FAIL);
        EXPECT_EQ(m.CallU(FF_GET_INPUT_STATUS, 0, h).UIntValue, FF_FAIL);
        EXPECT_EQ(m.CallU(FF_DEINSTANTIATE_GL, 0, h).UIntValue, FF_FAIL);
    }
}

TEST(HostAbuse, CallsOutOfOrder)
{
    auto& m = HeatSweep();
    ASSERT_TRUE(gputest::Context().Valid());
    fxhost::HostFramebuffer out;
    fxhost::InputTexture input;
    out.Create(kW, kH);
    input.Create(kW, kH, kW, kH);
    FFGLTextureStruct tex{kW, kH, kW, kH, input.texture};
    FFGLTextureStruct* texs[1] = {&tex};
    ProcessOpenGLStruct pgl{1, texs, out.fbo};
    double t = 1.0;

    // Process, time and deinstantiate before any instance exists.
    EXPECT_EQ(m.CallP(FF_PROCESS_OPENGL, &pgl, nullptr).UIntValue, FF_FAIL);
    EXPECT_EQ(m.CallP(FF_SET_TIME, &t, nullptr).UIntValue, FF_FAIL);
    EXPECT_EQ(m.CallU(FF_DEINSTANTIATE_GL, 0, nullptr).UIntValue, FF_FAIL);

    // A handle after its deinstantiation is dangling: every call on it fails
    // (without touching the freed instance), twice over.
    fxhost::Instance inst(m);
    inst.checkState = true;
    std::string err;
    ASSERT_TRUE(inst.Instantiate(kW, kH, err)) << err;
    void* gone = inst.Handle();
    EXPECT_EQ(inst.Process(out, &input), FF_SUCCESS);
    EXPECT_TRUE(inst.Deinstantiate());
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(m.CallU(FF_DEINSTANTIATE_GL, 0, gone).UIntValue, FF_FAIL);
        glBindFramebuffer(GL_FRAMEBUFFER, out.fbo);
        EXPECT_EQ(m.CallP(FF_PROCESS_OPENGL, &pgl, gone).UIntValue, FF_FAIL);
        EXPECT_EQ(SetRaw(m, gone, 0, 0.5f), FF_FAIL);
        EXPECT_EQ(m.CallU(FF_GET_PARAMETER, 0, gone).UIntValue, FF_FAIL);
        EXPECT_EQ(m.CallU(FF_GET_PARAMETER_DISPLAY, 0, gone).UIntValue, FF_FAIL);
    }
    const int vpi[4] = {0, 0, kW, kH};
    EXPECT_EQ(fxhost::CheckHostState(out.fbo, vpi), "");
    EXPECT_EQ(inst.stateError, "");

    // A new instance works after all that.
    fxhost::Instance again(m);
    again.checkState = true;
    ASSERT_TRUE(again.Instantiate(kW, kH, err)) << err;
    again.SetTime(2.0);
    EXPECT_EQ(again.Process(out, &input), FF_SUCCESS);
    EXPECT_TRUE(again.Deinstantiate());
    EXPECT_EQ(again.stateError, "");
    out.Release();
    input.Release();
}
