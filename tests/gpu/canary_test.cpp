// A host that hands over a dirty GL state: before every call it binds a
// program, a vertex array and buffers of its own, a foreign read framebuffer,
// textures and sampler objects on every unit the plug-in uses and others,
// another active unit, odd pixel-store settings, a pixel-unpack buffer too
// small for any upload, and it switches on blending, scissor, depth (with a
// narrow depth range and polygon offset), stencil, culling of every face, line
// polygons and a partial colour mask. The plug-in must set every binding it
// relies on, so its output is byte for byte the output of a clean-state run,
// and on return the state hosts expect is back: the defaults where hosts
// expect defaults, the host's own values elsewhere.
#include "GpuFixture.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

using namespace ffgl;

namespace
{
// Snapshot, Expected, Apply and Clean all loop over this same count, so every unit that gets
// dirtied is also recorded, checked and cleaned again.
constexpr int kUnits = 16;

// A snapshot of the state a plug-in could disturb, by name.
using State = std::map<std::string, std::vector<GLint>>;

// `n` must be at least the number of values GL writes for `e`, since glGetIntegerv takes no size:
// 1 for a binding, 2 for the polygon mode, 4 for the viewport.
std::vector<GLint> Ints(GLenum e, int n)
{
    std::vector<GLint> v(static_cast<size_t>(n));
    glGetIntegerv(e, v.data());
    return v;
}

// Colour components in 1/255 steps.
std::vector<GLint> Colour(GLenum e)
{
    // Only for queries that return four floats. Rounding to whole steps gives integers that
    // compare exactly, so 1.0 is kept as 255.
    GLfloat f[4];
    glGetFloatv(e, f);
    std::vector<GLint> v;
    for (GLfloat c : f)
        v.push_back(static_cast<GLint>(std::lround(c * 255.0f)));
    return v;
}

// Reads the current state into one map of integer lists, so that Expected can overwrite entries by
// name and Differences can compare and print them all alike. It has to leave the state as it found
// it, because it runs between the host's set-up and the call under test.
State Snapshot()
{
    State s;
    const std::pair<const char*, GLenum> ints[] = {
        {"program", GL_CURRENT_PROGRAM},
        {"vertex array", GL_VERTEX_ARRAY_BINDING},
        {"array buffer", GL_ARRAY_BUFFER_BINDING},
        {"element buffer", GL_ELEMENT_ARRAY_BUFFER_BINDING},
        {"uniform buffer", GL_UNIFORM_BUFFER_BINDING},
        {"pixel pack buffer", GL_PIXEL_PACK_BUFFER_BINDING},
        {"pixel unpack buffer", GL_PIXEL_UNPACK_BUFFER_BINDING},
        {"draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING},
        {"read framebuffer", GL_READ_FRAMEBUFFER_BINDING},
        {"active texture", GL_ACTIVE_TEXTURE},
        {"front face", GL_FRONT_FACE},
        {"cull face mode", GL_CULL_FACE_MODE},
        {"blend equation", GL_BLEND_EQUATION_RGB},
        {"blend equation alpha", GL_BLEND_EQUATION_ALPHA},
        {"blend src", GL_BLEND_SRC_RGB},
        {"blend dst", GL_BLEND_DST_RGB},
        {"blend src alpha", GL_BLEND_SRC_ALPHA},
        {"blend dst alpha", GL_BLEND_DST_ALPHA},
        {"depth func", GL_DEPTH_FUNC},
        {"stencil func", GL_STENCIL_FUNC},
        {"pack alignment", GL_PACK_ALIGNMENT},
        {"pack row length", GL_PACK_ROW_LENGTH},
        {"unpack alignment", GL_UNPACK_ALIGNMENT},
        {"unpack row length", GL_UNPACK_ROW_LENGTH},
        {"unpack skip rows", GL_UNPACK_SKIP_ROWS},
        {"unpack skip pixels", GL_UNPACK_SKIP_PIXELS},
    };
    for (const auto& [name, e] : ints)
        s[name] = Ints(e, 1);
    s["viewport"] = Ints(GL_VIEWPORT, 4);
    s["scissor box"] = Ints(GL_SCISSOR_BOX, 4);
    s["polygon mode"] = Ints(GL_POLYGON_MODE, 2);
    s["clear colour"] = Colour(GL_COLOR_CLEAR_VALUE);
    GLfloat range[2] = {0, 0}, offset[2] = {0, 0};
    glGetFloatv(GL_DEPTH_RANGE, range);
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &offset[0]);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &offset[1]);
    // Depth values are kept in thousandths: the dirty range of 0.2 to 0.3 becomes 200 and 300,
    // free of float noise.
    s["depth range"] = {static_cast<GLint>(std::lround(range[0] * 1000.0f)),
                        static_cast<GLint>(std::lround(range[1] * 1000.0f))};
    // The cast drops fractions, which costs nothing while Apply uses whole numbers (2 and 4096). A
    // fractional offset there would need scaling like the depth range.
    s["polygon offset"] = {static_cast<GLint>(offset[0]), static_cast<GLint>(offset[1])};
    const std::pair<const char*, GLenum> caps[] = {
        {"blend", GL_BLEND},
        {"depth test", GL_DEPTH_TEST},
        {"scissor test", GL_SCISSOR_TEST},
        {"stencil test", GL_STENCIL_TEST},
        {"cull face", GL_CULL_FACE},
        {"sRGB", GL_FRAMEBUFFER_SRGB},
        {"polygon offset fill", GL_POLYGON_OFFSET_FILL},
    };
    for (const auto& [name, e] : caps)
        s[name] = {glIsEnabled(e)};
    GLboolean dm = GL_FALSE, cm[4];
    glGetBooleanv(GL_DEPTH_WRITEMASK, &dm);
    glGetBooleanv(GL_COLOR_WRITEMASK, cm);
    s["depth mask"] = {dm};
    s["colour mask"] = {cm[0], cm[1], cm[2], cm[3]};
    // Texture and sampler bindings can only be queried for the active unit, so the loop has to
    // switch units. The host's choice is remembered here.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int u = 0; u < kUnits; ++u)
    {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
        s["texture on unit " + std::to_string(u)] = Ints(GL_TEXTURE_BINDING_2D, 1);
        s["sampler on unit " + std::to_string(u)] = Ints(GL_SAMPLER_BINDING, 1);
    }
    // Without this the plug-in would start with unit 15 active, while the snapshot says it was the
    // host's unit.
    glActiveTexture(static_cast<GLenum>(active));
    return s;
}

// Selects how much of the snapshot Expected replaces with defaults before the comparison.
enum class Call
{
    NoGL,     // a call that does no GL work: everything stays as it was
    Lifetime, // instantiate, deinstantiate: defaults, framebuffers as they were
    Process   // defaults, the host framebuffer bound for drawing and reading
};

// What the host must find after a call that began in `before`: the defaults
// hosts rely on, and everything else as the host left it.
State Expected(State s, Call call, GLint hostFbo)
{
    // The snapshot itself is the expectation, dirt included: even resetting something to its
    // default counts as a difference here.
    if (call == Call::NoGL) return s;
    for (const char* k : {"program", "vertex array", "array buffer", "element buffer",
                          "uniform buffer", "pixel pack buffer", "pixel unpack buffer"})
        s[k] = {0};
    // After Process both bindings must name the host framebuffer, although the dirty host had its
    // own `readFbo` bound for reading. For Lifetime neither entry is touched, so that foreign read
    // framebuffer has to survive the call.
    if (call == Call::Process) s["draw framebuffer"] = s["read framebuffer"] = {hostFbo};
    s["active texture"] = {GL_TEXTURE0};
    // Only the textures go back to zero. The samplers are not reset here, so the host's own
    // sampler objects must still be on their units. The same holds for the other names this
    // function leaves alone, such as the viewport, scissor, stencil, pixel-store, depth range and
    // clear colour entries.
    for (int u = 0; u < kUnits; ++u)
        s["texture on unit " + std::to_string(u)] = {0};
    s["polygon mode"] = {GL_FILL, GL_FILL};
    // Only the switch is reset. The cull face mode keeps the host's value, so after a dirty call
    // culling must be off with the mode still GL_FRONT_AND_BACK.
    s["cull face"] = {GL_FALSE};
    s["front face"] = {GL_CCW};
    s["blend"] = {GL_FALSE};
    s["blend equation"] = s["blend equation alpha"] = {GL_FUNC_ADD};
    s["blend src"] = s["blend src alpha"] = {GL_ONE};
    s["blend dst"] = s["blend dst alpha"] = {GL_ZERO};
    s["depth test"] = {GL_FALSE};
    s["depth func"] = {GL_LESS};
    s["depth mask"] = {GL_TRUE};
    s["colour mask"] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    return s;
}

// Returns an empty string when everything matches, which After relies on. A mismatch reads like
// "blend is 1, expected 0; ".
std::string Differences(const State& got, const State& want)
{
    std::ostringstream out;
    for (const auto& [name, w] : want)
    {
        // `at` throws on a missing name, so both maps need the same keys. They have them because
        // `want` is itself made from a snapshot.
        const auto& g = got.at(name);
        if (g == w) continue;
        out << name << " is";
        for (GLint v : g)
            out << " " << v;
        out << ", expected";
        for (GLint v : w)
            out << " " << v;
        out << "; ";
    }
    // Before clears the error flag, so an error found here was raised by the call or by the
    // snapshot taken after it.
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) out << "GL error 0x" << std::hex << err << std::dec << "; ";
    return out.str();
}

// The host's own objects and the dirty state it applies before each call.
struct DirtyHost
{
    // The constructor and destructor both make GL calls, so the context must be current for each
    // of them.
    GLuint program = 0, vao = 0, vbo = 0, ebo = 0, ubo = 0, packBuffer = 0, unpackBuffer = 0;
    GLuint readFbo = 0, readTex = 0, sampler = 0;
    GLuint textures[4] = {};

    DirtyHost()
    {
        // A minimal valid program that paints solid white: if a draw ran with it by mistake, the
        // output would visibly change.
        const char* vs = "#version 410 core\nlayout(location = 0) in vec4 p;\n"
                         "void main() { gl_Position = p; }\n";
        const char* fs = "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
        GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(v, 1, &vs, nullptr);
        glShaderSource(f, 1, &fs, nullptr);
        glCompileShader(v);
        glCompileShader(f);
        program = glCreateProgram();
        glAttachShader(program, v);
        glAttachShader(program, f);
        glLinkProgram(program);
        // The shaders are still attached, so GL only marks them and frees them together with the
        // program.
        glDeleteShader(v);
        glDeleteShader(f);

        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ebo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
        // Two enabled attributes share one 64-byte buffer, which holds four vertices for attribute
        // 0 at 16 bytes each.
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        // The element buffer binding is stored in the vertex array, so it has to be made while
        // `vao` is bound. That is why Apply never binds `ebo` itself: binding `vao` brings it
        // along.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);

        // Buffers far too small for any read-back or upload through them.
        for (GLuint* b : {&ubo, &packBuffer, &unpackBuffer})
        {
            glGenBuffers(1, b);
            // The copy-write target is used only to allocate storage, so the uniform, pack and
            // unpack bindings stay untouched during set-up. At 16 bytes each, these buffers are
            // tiny next to a 192 by 48 RGBA8 frame, which takes 36864 bytes.
            glBindBuffer(GL_COPY_WRITE_BUFFER, *b);
            glBufferData(GL_COPY_WRITE_BUFFER, 16, nullptr, GL_STATIC_DRAW);
        }
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);

        // Bright textures of odd sizes: a unit the plug-in reads without
        // binding would show them.
        glGenTextures(4, textures);
        const uint8_t colours[4][4] = {
            {255, 0, 255, 255}, {0, 255, 0, 255}, {255, 255, 0, 255}, {255, 255, 255, 255}};
        for (int i = 0; i < 4; ++i)
        {
            std::vector<uint8_t> px(3 * 5 * 4);
            // Repeats one colour over all 15 texels, `k % 4` picking the channel: texture 0 is
            // magenta, then green, yellow and white.
            for (size_t k = 0; k < px.size(); ++k)
                px[k] = colours[i][k % 4];
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 3, 5, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            // The default minifying filter expects mipmaps, and with a single level the texture
            // would be incomplete and sample as black. Nearest makes the bright colour show on
            // units without a sampler object.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
        glGenTextures(1, &readTex);
        glBindTexture(GL_TEXTURE_2D, readTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 7, 7, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &readFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, readFbo);
        // With a colour attachment this framebuffer is complete, so a read from it by mistake
        // succeeds and returns foreign pixels instead of raising an error.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, readTex, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);

        // Nearest filtering and repeat: sampling through it changes results.
        glGenSamplers(1, &sampler);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    }

    // A HostRun with a pointer to this object still calls Apply in its own destructor, so this one
    // has to be destroyed after it.
    ~DirtyHost()
    {
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vao);
        for (GLuint b : {vbo, ebo, ubo, packBuffer, unpackBuffer})
            glDeleteBuffers(1, &b);
        glDeleteFramebuffers(1, &readFbo);
        glDeleteTextures(1, &readTex);
        glDeleteTextures(4, textures);
        glDeleteSamplers(1, &sampler);
    }

    // Everything dirty, with `drawFbo` bound for drawing and `vp` as viewport.
    void Apply(GLuint drawFbo, const int vp[4])
    {
        glUseProgram(program);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_UNIFORM_BUFFER, ubo);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpackBuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
        // Bound to a different object than the draw target, so code that assumes both are the same
        // reads from the wrong place.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
        glViewport(vp[0], vp[1], vp[2], vp[3]);
        for (int u = 0; u < kUnits; ++u)
        {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
            glBindTexture(GL_TEXTURE_2D, textures[u % 4]);
            // Units 0, 3, 6, 9, 12 and 15 get no sampler and the others get one. As textures
            // repeat every 4 units and samplers every 3, the pairings vary: unit 3 has the white
            // texture alone, unit 4 the magenta one with the sampler.
            glBindSampler(static_cast<GLuint>(u), u % 3 ? sampler : 0);
        }
        // Set after the loop, which ends on unit 15. A texture bound without first choosing a unit
        // would land on unit 7.
        glActiveTexture(GL_TEXTURE7);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 5);
        // Together with the two skips below, an upload that trusts these settings would start 1 *
        // 7 + 2 = 9 pixels into its data and step 7 pixels per row.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 1);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 2);
        glEnable(GL_BLEND);
        // Colour and alpha get different equations, so restoring only one of them, or both to the
        // same value, shows up in the snapshot.
        glBlendEquationSeparate(GL_MAX, GL_FUNC_REVERSE_SUBTRACT);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_DST_COLOR, GL_ZERO);
        glEnable(GL_SCISSOR_TEST);
        // Lets only 6 pixels through, those with x from 1 to 3 and y from 1 to 2.
        glScissor(1, 1, 3, 2);
        glEnable(GL_FRAMEBUFFER_SRGB);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_NEVER);
        glDepthMask(GL_FALSE);
        glDepthRange(0.2, 0.3);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 4096.0f);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_NEVER, 1, 0xFF);
        glEnable(GL_CULL_FACE);
        // With culling on, this mode discards every triangle, so a draw that leaves culling
        // enabled produces nothing.
        glCullFace(GL_FRONT_AND_BACK);
        glFrontFace(GL_CW);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        // Only green and alpha can be written; red and blue would keep whatever the target held.
        glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
        // Magenta, so a clear that relies on the current clear colour stands out.
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    }

    // The clean state of a well-behaved host, for the reference run: the
    // context's defaults with the host framebuffer and viewport.
    static void Clean(GLuint drawFbo, const int vp[4])
    {
        // Has to undo everything Apply sets. The clean and the dirty run take turns in one
        // context, so a setting added there but forgotten here would leak into the reference run.
        glUseProgram(0);
        glBindVertexArray(0);
        for (GLenum b :
             {GL_ARRAY_BUFFER, GL_UNIFORM_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER})
            glBindBuffer(b, 0);
        // Binds both the draw and the read target, which also drops the foreign read framebuffer.
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
        glViewport(vp[0], vp[1], vp[2], vp[3]);
        for (int u = 0; u < kUnits; ++u)
        {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindSampler(static_cast<GLuint>(u), 0);
        }
        glActiveTexture(GL_TEXTURE0);
        for (GLenum p :
             {GL_PACK_ROW_LENGTH, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS})
            glPixelStorei(p, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        for (GLenum cap : {GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE,
                           GL_FRAMEBUFFER_SRGB, GL_POLYGON_OFFSET_FILL})
            glDisable(cap);
        glDepthRange(0.0, 1.0);
        glPolygonOffset(0.0f, 0.0f);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ZERO);
        glScissor(0, 0, vp[2], vp[3]);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glStencilFunc(GL_ALWAYS, 0, 0xFF);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }
};

// One instance driven through the entry point by a clean or a dirty host,
// with every state difference after a call kept in `problems`.
struct HostRun
{
    // `dirty` may be null and then selects the clean host; it is not owned and must outlive the
    // run.
    HostRun(fxhost::Module& m, int w, int h, DirtyHost* dirty) : m(m), w(w), h(h), dirty(dirty)
    {
        out.Create(w, h);
        // The texture is asked to be 5 columns and 3 rows larger than the picture, so the used
        // size and the hardware size passed to the plug-in differ.
        input.Create(w, h, w + 5, h + 3);
        const int vp[4] = {0, 0, w, h};
        // Comes after both Create calls, so that whatever they bind cannot alter the state the
        // snapshot records.
        Before(out.fbo, vp);
        FFGLViewportStruct v{0, 0, static_cast<FFUInt32>(w), static_cast<FFUInt32>(h)};
        handle = m.CallP(FF_INSTANTIATE_GL, &v).PointerValue;
        After("instantiate", Call::Lifetime);
        // A gtest ASSERT cannot be used in a constructor. The run goes on after a failure, and the
        // destructor checks the handle again before it deinstantiates.
        EXPECT_TRUE(handle && handle != FF_INSTANCE_FAIL);
    }
    ~HostRun()
    {
        const int vp[4] = {0, 0, w, h};
        if (handle && handle != FF_INSTANCE_FAIL)
        {
            Before(out.fbo, vp);
            EXPECT_EQ(m.CallU(FF_DEINSTANTIATE_GL, 0, handle).UIntValue, FF_SUCCESS);
            After("deinstantiate", Call::Lifetime);
        }
        // Unbinds the framebuffer before it is released and leaves defaults behind for whatever
        // uses the context next.
        DirtyHost::Clean(0, vp);
        out.Release();
        input.Release();
    }
    void Before(GLuint fbo, const int vp[4])
    {
        if (dirty)
            dirty->Apply(fbo, vp);
        else
            DirtyHost::Clean(fbo, vp);
        // Drops an error left by the set-up, so that After does not blame it on the call. The
        // snapshot comes last because it must show the state exactly as the call will find it.
        glGetError();
        before = Snapshot();
    }
    // Each use needs its own Before just ahead of it, since `before` is the base of the
    // expectation. Differences are collected rather than asserted, and the test compares the whole
    // text with an empty string.
    void After(const char* what, Call call)
    {
        const std::string d =
            Differences(Snapshot(), Expected(before, call, static_cast<GLint>(out.fbo)));
        if (!d.empty()) problems += std::string(what) + ": " + d + "\n";
    }
    void Set(const std::string& name, float v)
    {
        SetParameterStruct sp{};
        sp.ParameterNumber = static_cast<FFUInt32>(m.Find(name));
        // The pointer is the wider member on 64-bit platforms, so nulling it first leaves no stray
        // bytes beside the 32-bit value written next.
        sp.NewParameterValue.PointerValue = nullptr;
        // The float travels as its bit pattern in an integer field, so 1.0 is sent as 0x3F800000,
        // not as 1.
        sp.NewParameterValue.UIntValue = fxhost::FloatToBits(v);
        const int vp[4] = {0, 0, w, h};
        Before(out.fbo, vp);
        EXPECT_EQ(m.CallP(FF_SET_PARAMETER, &sp, handle).UIntValue, FF_SUCCESS) << name;
        After("set parameter", Call::NoGL);
    }
    void SetText(const std::string& name, const std::string& text)
    {
        SetParameterStruct sp{};
        sp.ParameterNumber = static_cast<FFUInt32>(m.Find(name));
        // The field is a non-const pointer, hence the cast. It points into the caller's string,
        // which lives at least until this call returns.
        sp.NewParameterValue.PointerValue = const_cast<char*>(text.c_str());
        EXPECT_EQ(m.CallP(FF_SET_PARAMETER, &sp, handle).UIntValue, FF_SUCCESS) << name;
    }
    // Does the host's own work in a clean state, applies the dirt only around the process call,
    // then cleans up again before reading the pixels.
    std::vector<uint8_t> Frame(int f, const std::vector<uint8_t>& picture)
    {
        // The host uploads its picture and finishes each frame, so that the
        // blob read-back of both runs completes at the same frame.
        const int vp[4] = {0, 0, w, h};
        DirtyHost::Clean(out.fbo, vp);
        // The logo loads in the background: both runs finish it first, so
        // that it shows in the same frame in both.
        EXPECT_TRUE(m.SettleLoads());
        input.Upload(picture.data());
        // Time follows from the frame number, not from a clock, so both runs get identical values:
        // frame 3 is 0.1.
        double t = f / 30.0;
        EXPECT_EQ(m.CallP(FF_SET_TIME, &t, handle).UIntValue, FF_SUCCESS);
        // The bar phase also depends on the frame alone and wraps after 8 frames; frame 5 gives
        // 0.625.
        SetBeatinfoStruct beat{120.0f, static_cast<float>(f % 8) / 8.0f};
        m.CallP(FF_SET_BEATINFO, &beat, handle);
        FFGLTextureStruct tex{static_cast<FFUInt32>(w), static_cast<FFUInt32>(h),
                              static_cast<FFUInt32>(input.hwWidth),
                              static_cast<FFUInt32>(input.hwHeight), input.texture};
        FFGLTextureStruct* texs[1] = {&tex};
        ProcessOpenGLStruct pgl{1, texs, out.fbo};
        // Placed after the upload and the time and beat calls, so that the process call meets the
        // full dirt and the snapshot describes that moment.
        Before(out.fbo, vp);
        EXPECT_EQ(m.CallP(FF_PROCESS_OPENGL, &pgl, handle).UIntValue, FF_SUCCESS);
        After("process", Call::Process);
        glFinish();
        // The snapshot in After must already have been taken, as this wipes what it looks at. It
        // has to precede the read-back, which the tiny pack buffer, the foreign read framebuffer
        // and the odd row length would otherwise spoil.
        DirtyHost::Clean(out.fbo, vp);
        return out.Read();
    }

    fxhost::Module& m;
    int w, h;
    DirtyHost* dirty;
    fxhost::HostFramebuffer out;
    fxhost::InputTexture input;
    void* handle = nullptr;
    // Overwritten by every Before, so it describes only the latest checked call.
    State before;
    std::string problems;
};

// A scene with a figure walking across and a matte, premultiplied.
std::vector<uint8_t> Scene(int w, int h, int f)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    // The figure is 24 pixels wide and moves 9 per frame: it covers x from 10 to 33 in frame 0 and
    // from 55 to 78 in frame 5.
    const int x0 = 10 + f * 9;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            const bool figure = x >= x0 && x < x0 + 24 && y >= 6 && y < h - 6;
            p[0] = figure ? 220 : static_cast<uint8_t>(x % 64);
            // Premultiplied colour may not exceed alpha, which is 200 here. At the test's height
            // of 48 this peaks at 94; a picture taller than 101 rows would break the rule.
            p[1] = figure ? 190 : static_cast<uint8_t>(y * 2);
            p[2] = figure ? 170 : 60;
            p[3] = figure ? 255 : 200;
        }
    return px;
}

// Counts whole pixels, not bytes, so a pixel that differs in three channels counts once. It stops
// at the end of the shorter image, so the caller has to compare the sizes first.
int CountDifferent(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i += 4)
        if (std::memcmp(&a[i], &b[i], 4) != 0) ++n;
    return n;
}
} // namespace

// Runs two instances side by side on the same pictures, one under a clean host and one under the
// dirty host, and requires identical pixels and no state differences from either.
TEST(Canary, DirtyHostStateChangesNeitherOutputNorWhatHostsGetBack)
{
    auto& m = gputest::HeatSweep();
    ASSERT_TRUE(gputest::Context().Valid());
    const int w = 192, h = 48;
    // Declared before the runs that point to it, so it is destroyed after them.
    DirtyHost dirty;
    struct Config
    {
        const char* what;
        float renderScale;
    } configs[] = {{"full size", 1.0f}, {"50% and the blit", 3.0f}};
    for (const Config& c : configs)
    {
        SCOPED_TRACE(c.what);
        // Both instances live at once and alternate frame by frame, so each also has to cope with
        // the other having used the context in between.
        HostRun clean(m, w, h, nullptr), canary(m, w, h, &dirty);
        for (HostRun* r : {&clean, &canary})
        {
            r->Set("Render_Scale", c.renderScale);
            r->Set("Text_Size", 2.0f);
            r->Set("Logo_Place", 2.0f);
            r->SetText("Top_Bar", "CANARY|ZONE 4");
            r->SetText("Names", "AVA|BO");
            r->SetText("Logo", FX_TEST_FIXTURES "/logo/tiny.jpg");
        }
        // Several frames are compared because an instance can carry results over from one frame to
        // the next, where an early deviation may only show later.
        for (int f = 0; f < 6; ++f)
        {
            const std::vector<uint8_t> picture = Scene(w, h, f);
            const std::vector<uint8_t> want = clean.Frame(f, picture);
            const std::vector<uint8_t> got = canary.Frame(f, picture);
            // Fatal, because CountDifferent would ignore the surplus pixels of the larger image.
            ASSERT_EQ(want.size(), got.size());
            EXPECT_EQ(CountDifferent(want, got), 0)
                << "pixels differ from the clean run, frame " << f;
        }
        // The clean run is checked as well: a difference here means the call disturbs state even
        // without any dirt, while one only in the canary run depends on what the host left set.
        EXPECT_EQ(clean.problems, "");
        EXPECT_EQ(canary.problems, "");
    }
}
