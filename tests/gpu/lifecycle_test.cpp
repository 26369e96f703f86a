// Instances come and go the way a host makes them: hundreds of instantiate ->
// frames -> deinstantiate cycles in one context, and eight instances alive at
// once. After each deinstantiation every GL object the instance made is gone
// (a census of the names alive in the context, plus a count of fences), the
// shared scaled targets go with their last user, and resident memory stays
// flat once the process-wide caches are warm.
//
// The instances run at a wide, low output (256 x 8): the analysis field then
// sits at its 16-row minimum and a frame costs a few milliseconds on a
// software rasteriser, so the real module can be used for every cycle.
#include "GpuFixture.h"
#include "Probe.h"
#include "effects/heatsweep/ZEPH_HeatSweep.h"
#include "framework/SharedTargetPool.h"
#include "framework/Sizes.h"
#include "platform/Sanitizers.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>

using namespace ffgl;

namespace
{
// Every kind of GL object with a name an instance could make.
enum Kind
{
    kTexture,
    kFramebuffer,
    kRenderbuffer,
    kBuffer,
    kVertexArray,
    kProgram,
    kShader,
    kQuery,
    kSampler,
    kKinds
};
const char* const kKindNames[kKinds] = {"texture", "framebuffer",  "renderbuffer",
                                        "buffer",  "vertex array", "program",
                                        "shader",  "query",        "sampler"};

GLboolean IsName(Kind k, GLuint n)
{
    switch (k)
    {
    case kTexture:
        return glIsTexture(n);
    case kFramebuffer:
        return glIsFramebuffer(n);
    case kRenderbuffer:
        return glIsRenderbuffer(n);
    case kBuffer:
        return glIsBuffer(n);
    case kVertexArray:
        return glIsVertexArray(n);
    case kProgram:
        return glIsProgram(n);
    case kShader:
        return glIsShader(n);
    case kQuery:
        return glIsQuery(n);
    default:
        return glIsSampler(n);
    }
}

using Names = std::array<std::set<GLuint>, kKinds>;

// The names alive in the context, of every kind, below the census bound.
Names Census()
{
    probe::CheckNameBound();
    Names alive;
    for (int k = 0; k < kKinds; ++k)
        for (GLuint n = 1; n < probe::kNameBound; ++n)
            if (IsName(static_cast<Kind>(k), n)) alive[static_cast<size_t>(k)].insert(n);
    return alive;
}

Names Minus(const Names& a, const Names& b)
{
    Names d;
    for (size_t k = 0; k < kKinds; ++k)
        for (GLuint n : a[k])
            if (!b[k].count(n)) d[k].insert(n);
    return d;
}

// "14 texture, 13 framebuffer, ..." for the kinds present.
std::string Counts(const Names& names)
{
    std::string s;
    for (size_t k = 0; k < kKinds; ++k)
        if (!names[k].empty())
            s += (s.empty() ? "" : ", ") + std::to_string(names[k].size()) + " " + kKindNames[k];
    return s.empty() ? "none" : s;
}

std::string Describe(const Names& names)
{
    std::string s;
    for (size_t k = 0; k < kKinds; ++k)
        for (GLuint n : names[k])
            s += std::string(kKindNames[k]) + " " + std::to_string(n) + "; ";
    return s;
}

// Fence syncs have no names to scan: while installed, the GLEW entry points
// every module calls through are wrapped to keep the set of live fences.
// Install it after the module's first GL initialisation (which loads the
// entry points afresh).
std::set<GLsync> gFences;
size_t gFencesMade = 0;
PFNGLFENCESYNCPROC gRealFenceSync = nullptr;
PFNGLDELETESYNCPROC gRealDeleteSync = nullptr;

GLsync GLAPIENTRY CountedFenceSync(GLenum condition, GLbitfield flags)
{
    GLsync s = gRealFenceSync(condition, flags);
    if (s) gFences.insert(s);
    ++gFencesMade;
    return s;
}

void GLAPIENTRY CountedDeleteSync(GLsync s)
{
    gFences.erase(s);
    gRealDeleteSync(s);
}

struct FenceCounter
{
    FenceCounter()
    {
        gFences.clear();
        gFencesMade = 0;
        gRealFenceSync = __glewFenceSync;
        gRealDeleteSync = __glewDeleteSync;
        __glewFenceSync = CountedFenceSync;
        __glewDeleteSync = CountedDeleteSync;
    }
    ~FenceCounter()
    {
        __glewFenceSync = gRealFenceSync;
        __glewDeleteSync = gRealDeleteSync;
    }
    size_t Live() const { return gFences.size(); }
    size_t Made() const { return gFencesMade; }
};

double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

constexpr int kW = 256, kH = 8;

// One host output of the instance's size and an input with a figure that
// moves from frame to frame, so the blob read-back has something to find.
struct Host
{
    Host(int w, int h) : w(w), h(h)
    {
        out.Create(w, h);
        input.Create(w, h, w + 3, h + 1);
        pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host()
    {
        out.Release();
        input.Release();
    }
    void Draw(int frame)
    {
        const int x0 = (frame * 7) % (w - 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                const bool in = x >= x0 && x < x0 + 20;
                p[0] = in ? 230 : 20;
                p[1] = in ? 200 : 30;
                p[2] = in ? 190 : 40;
                p[3] = 255;
            }
        input.Upload(pixels.data());
    }
    int w, h;
    fxhost::HostFramebuffer out;
    fxhost::InputTexture input;
    std::vector<uint8_t> pixels;
};

// Frames of one instance; the host finishes between frames, as a host that
// shows each frame does, so the blob read-back completes and is mapped.
void RunFrames(fxhost::Instance& inst, Host& host, int first, int n)
{
    for (int f = first; f < first + n; ++f)
    {
        host.Draw(f);
        inst.SetTime(f / 60.0);
        EXPECT_EQ(inst.Process(host.out, &host.input), FF_SUCCESS);
        glFinish();
    }
}

// One first instance loads the GL entry points and fills the process-wide
// caches (fonts, glyphs, the driver's shader cache), so that the census taken
// after it is the baseline later cycles must return to.
void WarmUp(fxhost::Module& m, Host& host, int frames)
{
    std::string err;
    fxhost::Instance warm(m);
    ASSERT_TRUE(warm.Instantiate(kW, kH, err)) << err;
    RunFrames(warm, host, 0, frames);
}

const char* const kLogo = FX_TEST_FIXTURES "/logo/tiny.jpg";
} // namespace

TEST(Lifecycle, TwoHundredCyclesLeaveNothingBehind)
{
    auto& m = gputest::HeatSweep();
    ASSERT_TRUE(gputest::Context().Valid());
    Host host(kW, kH);
    std::string err;
    ASSERT_NO_FATAL_FAILURE(WarmUp(m, host, 2));
    const Names baseline = Census();
    FenceCounter fences;
    constexpr int kCycles = 200, kWarmUp = 20;
    double rssWarm = 0.0;
    for (int cycle = 0; cycle < kCycles; ++cycle)
    {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        {
            fxhost::Instance inst(m);
            inst.checkState = true;
            ASSERT_TRUE(inst.Instantiate(kW, kH, err)) << err;
            // Every path that makes GL objects: scaled targets from the pool
            // ("Auto" is full size here), a new text for the brand texture, a
            // logo from the registry on every other cycle, each blob source.
            EXPECT_TRUE(inst.Set("Render_Scale", static_cast<float>(cycle % 4), err)) << err;
            EXPECT_TRUE(inst.Set("Blob_Source", static_cast<float>(cycle % 3), err)) << err;
            EXPECT_TRUE(inst.SetText("Top_Bar", "CYCLE " + std::to_string(cycle) + "|{TIME}", err));
            EXPECT_TRUE(inst.SetText("Logo", cycle % 2 ? kLogo : "", err));
            RunFrames(inst, host, cycle, 3);
            EXPECT_TRUE(inst.Deinstantiate());
            EXPECT_EQ(inst.stateError, "");
        }
        const Names now = Census();
        ASSERT_EQ(Describe(Minus(now, baseline)), "") << "still alive after deinstantiation";
        ASSERT_EQ(Describe(Minus(baseline, now)), "") << "host objects deleted";
        ASSERT_EQ(fences.Live(), 0u) << "fences still alive after deinstantiation";
        if (cycle + 1 == kWarmUp) rssWarm = ResidentMiB();
    }
    EXPECT_GE(fences.Made(), static_cast<size_t>(kCycles)) << "the blob read-back never ran";
    const double rssEnd = ResidentMiB();
    std::printf("[ lifecycle ] resident memory after %d cycles %.1f MiB, after %d cycles %.1f MiB "
                "(growth %.2f MiB)\n",
                kWarmUp, rssWarm, kCycles, rssEnd, rssEnd - rssWarm);
#if !defined(FX_UNDER_ASAN)
    // An instance that is never freed keeps about 0.4 MiB (its tables, text
    // row buffer and read-back copy): some 70 MiB over these cycles. Under
    // AddressSanitizer freed memory sits in quarantine instead of going back,
    // and LeakSanitizer watches for leaks in that build.
    EXPECT_LT(rssEnd - rssWarm, 12.0);
#endif
}

TEST(Lifecycle, TemporalServicesLeaveNothingBehind)
{
    // Every temporal service on (stabiliser, reveal with its change flags,
    // four echoes, pre-pass, state pair), at full and at half render scale
    // (the stabilised pair capped at the render size), with a size change of
    // the host viewport in between: deinstantiation releases all of it.
    auto& m = gputest::TestModule("TemporalAll");
    ASSERT_TRUE(gputest::Context().Valid());
    Host host(kW, kH);
    std::string err;
    ASSERT_NO_FATAL_FAILURE(WarmUp(m, host, 2));
    const Names baseline = Census();
    for (int cycle = 0; cycle < 4; ++cycle)
    {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        {
            fxhost::Instance inst(m);
            inst.checkState = true;
            ASSERT_TRUE(inst.Instantiate(kW, kH, err)) << err;
            EXPECT_TRUE(inst.Set("Motion_Mode", 1.0f, err)) << err;
            EXPECT_TRUE(inst.Set("Render_Scale", cycle % 2 ? 3.0f : 1.0f, err)) << err;
            RunFrames(inst, host, 0, 3);
            const int half[4] = {0, 0, kW / 2, kH / 2};
            host.Draw(3);
            inst.SetTime(3 / 60.0);
            EXPECT_EQ(inst.Process(host.out, &host.input, half), FF_SUCCESS);
            EXPECT_TRUE(inst.Deinstantiate());
            EXPECT_EQ(inst.stateError, "");
        }
        const Names now = Census();
        ASSERT_EQ(Describe(Minus(now, baseline)), "") << "still alive after deinstantiation";
        ASSERT_EQ(Describe(Minus(baseline, now)), "") << "host objects deleted";
    }
}

// What a texture or framebuffer an instance made is for: its own, a pooled
// scaled target (shared by instances of one render size), or a logo record
// (mipmapped; shared by instances showing the same file, and the transparent
// stand-in shared by those showing none).
enum class Owner
{
    Instance,
    Pool,
    Logo,
    Programs // linked programs, shared by every instance of the context
};

struct TextureFacts
{
    GLint w = 0, h = 0, minFilter = 0;
};

// 2D textures and array textures (the displacement) alike.
TextureFacts FactsOf(GLuint texture)
{
    TextureFacts f;
    for (GLenum target : {GL_TEXTURE_2D, GL_TEXTURE_2D_ARRAY})
    {
        GLint prev = 0;
        glGetIntegerv(target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_2D_ARRAY,
                      &prev);
        glBindTexture(target, texture);
        if (glGetError() != GL_NO_ERROR) continue; // a texture of the other target
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &f.w);
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &f.h);
        glGetTexParameteriv(target, GL_TEXTURE_MIN_FILTER, &f.minFilter);
        glBindTexture(target, static_cast<GLuint>(prev));
        break;
    }
    return f;
}

GLuint ColourAttachment(GLuint fbo)
{
    GLint prev = 0, tex = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prev);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &tex);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(prev));
    return static_cast<GLuint>(tex);
}

TEST(Lifecycle, EightInstancesAliveAtOnce)
{
    auto& m = gputest::HeatSweep();
    ASSERT_TRUE(gputest::Context().Valid());
    // Two output sizes at "50%": each size shares one pooled target. The
    // first four show the logo file, the others none: two shared records.
    const int widths[2] = {kW, 200};
    fx::Size pooledSize[2];
    for (int s = 0; s < 2; ++s)
        pooledSize[s] = fx::RenderSize(widths[s], kH, 0.5f);
    Host hosts[2] = {Host(widths[0], kH), Host(widths[1], kH)};
    auto ownerOf = [&](size_t kind, GLuint name)
    {
        if (kind == kProgram) return Owner::Programs;
        if (kind == kFramebuffer)
            name = ColourAttachment(name);
        else if (kind != kTexture)
            return Owner::Instance;
        const TextureFacts f = FactsOf(name);
        if (kind == kTexture && f.minFilter == GL_LINEAR_MIPMAP_LINEAR) return Owner::Logo;
        // The pooled target is the one the blit filters.
        for (const fx::Size& s : pooledSize)
            if (f.w == s.w && f.h == s.h && f.minFilter == GL_LINEAR) return Owner::Pool;
        return Owner::Instance;
    };
    std::string err;
    ASSERT_NO_FATAL_FAILURE(WarmUp(m, hosts[0], 1));
    const Names baseline = Census();
    FenceCounter fences;

    // The names alive beside the baseline, sorted by owner.
    struct Sorted
    {
        Names own;
        int pool[2] = {0, 0}; // pooled textures per size
        int logos = 0;
        int programs = 0;
    };
    auto sortAlive = [&]
    {
        Sorted out;
        const Names alive = Minus(Census(), baseline);
        for (size_t k = 0; k < kKinds; ++k)
            for (GLuint n : alive[k])
            {
                const Owner o = ownerOf(k, n);
                if (o == Owner::Instance) out.own[k].insert(n);
                if (o == Owner::Programs) ++out.programs;
                if (k != kTexture) continue;
                if (o == Owner::Logo) ++out.logos;
                if (o == Owner::Pool) ++out.pool[FactsOf(n).w == pooledSize[0].w ? 0 : 1];
            }
        return out;
    };

    constexpr int kN = 8;
    std::vector<std::unique_ptr<fxhost::Instance>> insts;
    std::vector<Names> own(kN); // what each instance made for itself alone
    int programsOfOne = 0;
    for (int i = 0; i < kN; ++i)
    {
        const Names before = sortAlive().own;
        insts.push_back(std::make_unique<fxhost::Instance>(m));
        auto& inst = *insts.back();
        inst.checkState = true;
        ASSERT_TRUE(inst.Instantiate(widths[i % 2], kH, err)) << err;
        EXPECT_TRUE(inst.Set("Render_Scale", 3, err)) << err;
        EXPECT_TRUE(inst.SetText("Names", "N" + std::to_string(i), err)) << err;
        EXPECT_TRUE(inst.SetText("Logo", i < 4 ? kLogo : "", err)) << err;
        RunFrames(inst, hosts[i % 2], i, 2);
        own[static_cast<size_t>(i)] = Minus(sortAlive().own, before);
        EXPECT_FALSE(own[static_cast<size_t>(i)][kTexture].empty());
        // The first instance links the programs; the others share them.
        if (i == 0) programsOfOne = sortAlive().programs;
        EXPECT_EQ(sortAlive().programs, programsOfOne) << "instance " << i;
    }
    EXPECT_GT(programsOfOne, 0);
    // Every instance renders once more with all eight alive: nothing new.
    for (int i = 0; i < kN; ++i)
        RunFrames(*insts[static_cast<size_t>(i)], hosts[i % 2], 10 + i, 1);
    const Sorted all = sortAlive();
    std::printf("[ lifecycle ] one instance's own GL objects: %s; eight alive: %s, plus %d "
                "pooled targets and %d logo records\n",
                Counts(own[0]).c_str(), Counts(all.own).c_str(), all.pool[0] + all.pool[1],
                all.logos);
    EXPECT_EQ(all.pool[0], 1);
    EXPECT_EQ(all.pool[1], 1);
    EXPECT_EQ(all.logos, 2);

    // Deinstantiate in an order that ends each group at a different time.
    const int order[kN] = {3, 0, 6, 2, 5, 4, 7, 1};
    std::set<int> alive = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i : order)
    {
        SCOPED_TRACE("after deinstantiating instance " + std::to_string(i));
        EXPECT_TRUE(insts[static_cast<size_t>(i)]->Deinstantiate());
        EXPECT_EQ(insts[static_cast<size_t>(i)]->stateError, "");
        alive.erase(i);
        // Exactly the names of the instances still alive remain, beside the
        // shared objects still in use.
        Names expected;
        int sizeUsers[2] = {0, 0}, logoGroups = 0;
        bool fileShown = false, noneShown = false;
        for (int j : alive)
        {
            ++sizeUsers[j % 2];
            (j < 4 ? fileShown : noneShown) = true;
            for (size_t k = 0; k < kKinds; ++k)
                expected[k].insert(own[static_cast<size_t>(j)][k].begin(),
                                   own[static_cast<size_t>(j)][k].end());
        }
        logoGroups = int(fileShown) + int(noneShown);
        const Sorted now = sortAlive();
        EXPECT_EQ(Describe(Minus(now.own, expected)), "") << "outlived their instance";
        EXPECT_EQ(Describe(Minus(expected, now.own)), "") << "deleted under a live instance";
        for (int s = 0; s < 2; ++s)
            EXPECT_EQ(now.pool[s], sizeUsers[s] ? 1 : 0) << "pooled target of size " << s;
        EXPECT_EQ(now.logos, logoGroups) << "logo records";
        EXPECT_EQ(now.programs, alive.empty() ? 0 : programsOfOne) << "linked programs";
    }
    const Names left = Minus(Census(), baseline);
    std::printf("[ lifecycle ] after the last deinstantiation: %s\n", Counts(left).c_str());
    EXPECT_EQ(Describe(left), "");
    EXPECT_EQ(fences.Live(), 0u);
}

// The pool's own count, with instances made directly from the framework in
// this process (the module's pool is out of reach behind its entry point).
TEST(Lifecycle, SharedPoolEmptiesWithItsLastInstance)
{
    ASSERT_TRUE(gputest::Context().Valid());
    Host hosts[2] = {Host(kW, kH), Host(200, kH)};
    ASSERT_EQ(fx::SharedTargetPool::Size(), 0u);
    std::vector<std::unique_ptr<ZEPH_HeatSweep>> fxs;
    for (int i = 0; i < 4; ++i)
    {
        Host& host = hosts[i % 2];
        FFGLViewportStruct vp{0, 0, static_cast<FFUInt32>(host.w), static_cast<FFUInt32>(host.h)};
        fxs.push_back(std::make_unique<ZEPH_HeatSweep>());
        auto& fx = *fxs.back();
        ASSERT_EQ(fx.InitGL(&vp), FF_SUCCESS);
        ASSERT_NE(fx.FindParam("Render_Scale"), nullptr);
        fx.FindParam("Render_Scale")->SetValue(3.0f); // "50%"
        FFGLTextureStruct tex{static_cast<FFUInt32>(host.w), static_cast<FFUInt32>(host.h),
                              static_cast<FFUInt32>(host.input.hwWidth),
                              static_cast<FFUInt32>(host.input.hwHeight), host.input.texture};
        FFGLTextureStruct* texs[1] = {&tex};
        ProcessOpenGLStruct pgl{1, texs, host.out.fbo};
        glBindFramebuffer(GL_FRAMEBUFFER, host.out.fbo);
        glViewport(0, 0, host.w, host.h);
        EXPECT_EQ(fx.ProcessOpenGL(&pgl), FF_SUCCESS);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    EXPECT_EQ(fx::SharedTargetPool::Size(), 2u);
    const size_t expected[4] = {2, 2, 1, 0}; // after releasing 0, 1, 2, 3
    for (size_t i = 0; i < fxs.size(); ++i)
    {
        EXPECT_EQ(fxs[i]->DeInitGL(), FF_SUCCESS);
        EXPECT_EQ(fx::SharedTargetPool::Size(), expected[i]) << "after instance " << i;
    }
}
