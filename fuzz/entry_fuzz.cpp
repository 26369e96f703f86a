// Stateful fuzzing of the module's entry point: each input is a program of
// host calls made through plugMain on a real headless GL context, the way a
// careless host makes them. Up to three instances live at once; the calls are
// instantiate, deinstantiate, set parameter (any index, any value bits, any
// text, a null text, a logo fixture), process (input sizes from 1 x 1 up,
// hardware sizes above them, any viewport inside the host framebuffer, or no
// input at all), set time (forwards, backwards, any double), set beat info
// (any floats), resize, read a parameter back, and settle the background loads
// (the host waits until the logo and font loads in flight have been applied).
// After every call the host's GL state is checked; a violation aborts, so the
// input is kept as a crash. Every instance still alive at the end of an input
// is deinstantiated.
//
// Built by the main tree with FX_BUILD_ENTRY_FUZZ (fuzz/run.sh entry_fuzz).
#include "core/GLContext.h"
#include "core/Module.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace fxhost;
using namespace ffgl;

namespace
{
constexpr int kSlots = 3;
constexpr int kHostWidth = 192, kHostHeight = 108;
constexpr int kMaxInputSide = 160;
constexpr int kMaxCalls = 48;
constexpr int kMaxFrames = 12;

struct Bytes
{
    const uint8_t* p;
    size_t n;
    bool Empty() const { return n == 0; }
    uint8_t U8()
    {
        if (!n) return 0;
        --n;
        return *p++;
    }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | U8();
        return v;
    }
    std::string Text(size_t max)
    {
        size_t len = std::min<size_t>(U8() % (max + 1), n);
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len;
        n -= len;
        return s;
    }
};

struct World
{
    Module module;
    GLContext gl;
    HostFramebuffer fb;
    std::map<uint32_t, InputTexture> inputs; // by (w, h, hw, hh) code
    std::vector<std::string> logos;
    bool ok = false;
};

World& TheWorld()
{
    static World* world = []
    {
        auto* w = new World;
        setenv("FX_DEMO_CLOCK", "1", 0);
        std::string error;
        if (!w->module.Load(FXHOST_DEFAULT_MODULE, error) || !w->gl.Create(error) ||
            !w->fb.Create(kHostWidth, kHostHeight))
        {
            std::fprintf(stderr, "entry_fuzz: cannot set up: %s\n", error.c_str());
            std::abort();
        }
        const std::string dir = FX_TEST_FIXTURES "/logo";
        w->logos = {"",
                    dir + "/not-there.png",
                    dir + "/tiny.jpg",
                    dir + "/progressive.jpg",
                    dir + "/crash-jpeg-undefined-huffman.jpg",
                    dir + "/seeds/rgba.png",
                    dir + "/seeds/palette.gif",
                    dir + "/seeds/rle.tga",
                    dir + "/seeds"};
        w->ok = true;
        return w;
    }();
    return *world;
}

// The state check after one call, with the host's binding and viewport.
void Check(const char* call, GLuint fbo, const int vp[4])
{
    const std::string s = CheckHostState(fbo, vp);
    if (s.empty()) return;
    std::fprintf(stderr, "entry_fuzz: GL state violated after %s: %s\n", call, s.c_str());
    std::abort();
}

const InputTexture& InputFor(World& w, int width, int height, int hw, int hh)
{
    const uint32_t code =
        uint32_t(width) << 24 | uint32_t(height) << 16 | uint32_t(hw) << 8 | uint32_t(hh);
    auto it = w.inputs.find(code);
    if (it != w.inputs.end()) return it->second;
    if (w.inputs.size() > 64)
    {
        for (auto& [k, t] : w.inputs)
            t.Release();
        w.inputs.clear();
    }
    InputTexture& t = w.inputs[code];
    t.Create(width, height, hw, hh);
    std::vector<uint8_t> px(size_t(width) * height * 4);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    for (size_t i = 3; i < px.size(); i += 4)
        px[i - 3] = std::min(px[i - 3], px[i]), px[i - 2] = std::min(px[i - 2], px[i]),
               px[i - 1] = std::min(px[i - 1], px[i]);
    t.Upload(px.data());
    return t;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World& w = TheWorld();
    Bytes in{data, size};
    void* slots[kSlots] = {nullptr, nullptr, nullptr};
    const int fullVp[4] = {0, 0, kHostWidth, kHostHeight};
    const int nParams = static_cast<int>(w.module.Params().size());
    int frames = 0;

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kHostWidth, kHostHeight);
    for (int call = 0; call < kMaxCalls && !in.Empty(); ++call)
    {
        const uint8_t op = in.U8();
        const int s = (op >> 4) % kSlots;
        void* inst = slots[s];
        switch (op % 9)
        {
        case 0: // instantiate
        {
            if (inst) break;
            const uint32_t vw = 1 + in.U8() % kHostWidth, vh = 1 + in.U8() % kHostHeight;
            FFGLViewportStruct vp{0, 0, vw, vh};
            void* h = w.module.CallP(FF_INSTANTIATE_GL, &vp).PointerValue;
            Check("instantiate", 0, fullVp);
            slots[s] = h && h != FF_INSTANCE_FAIL ? h : nullptr;
            break;
        }
        case 1: // deinstantiate
            if (!inst) break;
            w.module.CallU(FF_DEINSTANTIATE_GL, 0, inst);
            slots[s] = nullptr;
            Check("deinstantiate", 0, fullVp);
            break;
        case 2: // set parameter
        {
            if (!inst) break;
            const uint8_t kind = in.U8();
            const int index = kind & 0x80 ? static_cast<int>(in.U8()) : in.U8() % nParams;
            SetParameterStruct sp{};
            sp.ParameterNumber = static_cast<FFUInt32>(index);
            std::string text;
            const bool isText =
                index < nParams && w.module.Params()[static_cast<size_t>(index)].IsText();
            if (isText)
            {
                const std::string& name = w.module.Params()[static_cast<size_t>(index)].name;
                switch (kind % 4)
                {
                case 0:
                    sp.NewParameterValue.PointerValue = nullptr;
                    break;
                case 1:
                    if (name == "Logo")
                    {
                        text = w.logos[in.U8() % w.logos.size()];
                        break;
                    }
                    [[fallthrough]];
                default:
                    text = in.Text(255);
                    if (kind & 0x40) text = std::string(1000 + in.U8() * 200u, 'W') + text;
                }
                if (kind % 4) sp.NewParameterValue.PointerValue = const_cast<char*>(text.c_str());
            }
            else if (index < nParams)
                sp.NewParameterValue.UIntValue = in.U32();
            else
                break; // a host never sends a value for a parameter it was not told of
            w.module.CallP(FF_SET_PARAMETER, &sp, inst);
            Check("set parameter", 0, fullVp);
            break;
        }
        case 3: // process
        {
            if (!inst || frames >= kMaxFrames) break;
            ++frames;
            const uint8_t shape = in.U8();
            const int iw = shape & 1 ? 1 : 1 + in.U8() % kMaxInputSide;
            const int ih = shape & 2 ? 1 : 1 + in.U8() % kMaxInputSide;
            const int hw = shape & 4 ? iw + in.U8() % 64 : iw;
            const int hh = shape & 8 ? ih + in.U8() % 64 : ih;
            int vp[4] = {0, 0, kHostWidth, kHostHeight};
            if (shape & 16)
            {
                vp[2] = 1 + in.U8() % kHostWidth;
                vp[3] = 1 + in.U8() % kHostHeight;
                vp[0] = in.U8() % (kHostWidth - vp[2] + 1);
                vp[1] = in.U8() % (kHostHeight - vp[3] + 1);
            }
            FFGLTextureStruct tex{};
            FFGLTextureStruct* texs[1] = {&tex};
            ProcessOpenGLStruct pgl{};
            pgl.HostFBO = w.fb.fbo;
            if (!(shape & 32))
            {
                const InputTexture& t = InputFor(w, iw, ih, hw, hh);
                tex.Width = static_cast<FFUInt32>(iw);
                tex.Height = static_cast<FFUInt32>(ih);
                tex.HardwareWidth = static_cast<FFUInt32>(hw);
                tex.HardwareHeight = static_cast<FFUInt32>(hh);
                tex.Handle = t.texture;
                pgl.numInputTextures = 1;
                pgl.inputTextures = texs;
            }
            glBindFramebuffer(GL_FRAMEBUFFER, w.fb.fbo);
            glViewport(vp[0], vp[1], vp[2], vp[3]);
            w.module.CallP(FF_PROCESS_OPENGL, &pgl, inst);
            Check("process", w.fb.fbo, vp);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, kHostWidth, kHostHeight);
            break;
        }
        case 4: // set time
        {
            if (!inst) break;
            double t = 0;
            const uint8_t how = in.U8();
            if (how & 1)
            {
                uint64_t bits = uint64_t(in.U32()) << 32 | in.U32();
                std::memcpy(&t, &bits, sizeof t);
            }
            else
                t = (static_cast<int>(in.U8()) - 64) * 0.25; // back and forth
            w.module.CallP(FF_SET_TIME, &t, inst);
            Check("set time", 0, fullVp);
            break;
        }
        case 5: // set beat info
        {
            if (!inst) break;
            SetBeatinfoStruct b{};
            uint32_t a = in.U32(), p = in.U32();
            std::memcpy(&b.bpm, &a, 4);
            std::memcpy(&b.barPhase, &p, 4);
            w.module.CallP(FF_SET_BEATINFO, &b, inst);
            Check("set beat info", 0, fullVp);
            break;
        }
        case 6: // resize
        {
            if (!inst) break;
            FFGLViewportStruct vp{0, 0, 1u + in.U8() % kHostWidth, 1u + in.U8() % kHostHeight};
            w.module.CallP(FF_RESIZE, &vp, inst);
            Check("resize", 0, fullVp);
            break;
        }
        case 7: // read a parameter back
        {
            if (!inst) break;
            const FFUInt32 index = in.U8() % static_cast<FFUInt32>(nParams);
            FFMixed v = w.module.CallU(FF_GET_PARAMETER, index, inst);
            if (w.module.Params()[index].IsText() && v.PointerValue)
                (void)std::strlen(static_cast<const char*>(v.PointerValue));
            Check("get parameter", 0, fullVp);
            break;
        }
        case 8: // settle the background loads (a module call, no instance)
            w.module.SettleLoads();
            Check("settle loads", 0, fullVp);
            break;
        }
    }
    for (void*& inst : slots)
        if (inst)
        {
            w.module.CallU(FF_DEINSTANTIATE_GL, 0, inst);
            Check("deinstantiate", 0, fullVp);
            inst = nullptr;
        }
    return 0;
}
