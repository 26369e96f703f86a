// A test module for the debris layer. It runs its own DebrisLayer on
// synthetic analysis fields (so tests choose the body velocity, mask field,
// motion trail and effect output exactly), or the framework's own frame
// (`Layer` "Frame": the effect is the input picture), and shows:
//   Show "State"   the piece state, bit-exact: output pixel (i, 4k + c) holds
//                  the 32-bit float of component c of S<k> of piece i as
//                  (byte 0, 1, 2, 3) in (r, g, b, a); pixels (0, 16) and
//                  (1, 16) hold the piece clock and the frame counter
//   Show "Render"  the debris composite
// `Pieces` replaces the whole state when its text changes: pieces separated
// by ";", each "i: x y vx vy life grav angle spin size phase spawned lifeS z
// vz tilt tiltV" (missing values 0); "frame=N" and "clock=T" set the frame
// counter and the piece clock. Unlisted pieces are free.
#include "ffgl/FFGLPluginInfo.h"
#include "framework/FXBase.h"
#include "framework/debris/DebrisMaterial.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace
{
// Drives a debris layer with inputs a test can state exactly, then writes either the raw piece
// state or the composite into the host framebuffer. Each frame RenderFrame picks the probe's own
// layer or the framework's. For its own layer it uploads synthetic fields, fills the effect
// target, injects pieces if their text changed, runs the simulation steps and optionally renders.
// The state view is drawn last for both layers, through a small encoding shader. The layer must
// report ready before its targets are touched, and injection must come before the first step.
// Piece state carries over between frames until new text replaces it.
const char* const kSource = R"(
// No generic inertia here (the source mentions inertia).
void main()
{
    fragColor = texture( inputTexture, i_uv );
}
)";

// Row and column address one float: p.y / 4 picks the state texture and p.y % 4 the component, so
// row 6 shows component 2 of S1. The float's bits are split into four bytes, each divided by 255
// so that an 8-bit channel stores that byte exactly. For example 1.0 is 0x3F800000 and comes out
// as bytes 0, 0, 128, 63. On row 16 the column picks the component instead, and columns from 2 on
// give zero.
const char* const kEncodeText = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform vec2 clockFrame;
void main()
{
    ivec2 p = ivec2( gl_FragCoord.xy );
    int k = p.y / 4, c = p.y % 4;
    vec4 v = vec4( 0.0 );
    if( k == 0 ) v = texelFetch( s0Tex, ivec2( p.x, 0 ), 0 );
    else if( k == 1 ) v = texelFetch( s1Tex, ivec2( p.x, 0 ), 0 );
    else if( k == 2 ) v = texelFetch( s2Tex, ivec2( p.x, 0 ), 0 );
    else if( k == 3 ) v = texelFetch( s3Tex, ivec2( p.x, 0 ), 0 );
    else
    {
        v = vec4( clockFrame, 0.0, 0.0 );
        c = min( p.x, 3 );
    }
    uint u = floatBitsToUint( v[c] );
    fragColor = vec4( float( u & 255u ), float( ( u >> 8 ) & 255u ), float( ( u >> 16 ) & 255u ),
                      float( u >> 24 ) ) / 255.0;
}
)";

// Side length of the square synthetic fields. It is even, so a split at 0.5 falls between two
// texels: the centres of columns 31 and 32 lie at about 0.492 and 0.508, and no texel sits on the
// edge.
constexpr int kField = 64;

class DebrisProbe : public fx::FXBase
{
  public:
    DebrisProbe()
    {
        using namespace ffglqs;
        AddParam(ParamOption::Create("Layer", {"Own", "Frame"}, 0));
        AddParam(ParamOption::Create("Show", {"State", "Render"}, 0));
        AddParam(ParamOption::Create("Sim", {"Off", "On"}, 1));
        // Number of simulation steps run within one host frame, rounded to an integer. A test can
        // advance far in a single call, and 0 leaves the injected state as it is.
        AddParam(ParamRange::Create("Steps", 1.0f, 0.0f, 2000.0f));
        // Time per step, not per host frame: with the default, 60 steps advance one second whether
        // they run in one frame or in sixty.
        AddParam(ParamRange::Create("Dt", 1.0f / 60.0f, 0.0f, 1.0f));
        AddParam(ParamRange::Create("BodyVX", 0.0f, -10.0f, 10.0f));
        AddParam(ParamRange::Create("BodyVY", 0.0f, -10.0f, 10.0f));
        AddParam(ParamOption::Create("FieldPattern", {"Uniform", "Left Body", "Disc"}, 0));
        AddParam(ParamRange::Create("FieldR", 1.0f, 0.0f, 1.0f));
        AddParam(ParamRange::Create("FieldG", 1.0f, 0.0f, 1.0f));
        AddParam(ParamRange::Create("FieldB", 0.5f, 0.0f, 1.0f));
        AddParam(ParamOption::Create("UseMotion", {"Off", "On"}, 1));
        AddParam(ParamRange::Create("MotionRight", 1.0f, 0.0f, 1.0f)); // x >= 0.5
        AddParam(ParamRange::Create("MotionLeft", 1.0f, 0.0f, 1.0f));
        AddParam(ParamRange::Create("FxAlphaTop", 1.0f, 0.0f, 1.0f)); // y >= 0.5
        AddParam(ParamRange::Create("FxAlphaBottom", 1.0f, 0.0f, 1.0f));
        AddParam(ParamRange::Create("FxGrey", 0.5f, 0.0f, 1.0f));
        AddParam(ParamRange::Create("TileGrey", 0.0f, 0.0f, 1.0f)); // atlas fill when injecting
        AddParam(ParamRange::Create("TileAlpha", 0.0f, 0.0f, 1.0f));
        AddParam(ParamOption::Create("Bins", {"Off", "On"}, 1));
        AddParam(ParamText::Create("Pieces", ""));
        // Switching to 1 releases the layers' GL resources before the frame.
        AddParam(ParamOption::Create("Release", {"No", "Yes"}, 0));
        SetupEffect(kSource, 0, 5, 2);
    }

  protected:
    bool RenderFrame(ProcessOpenGLStruct* process) override
    {
        // Keep the host's viewport, since the passes below set their own and the host expects its
        // rectangle back.
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        const bool own = ParamValue("Layer", 0.0f) < 0.5f;
        fx::DebrisLayer& layer = own ? ownLayer : Debris();
        layer.SetBinning(ParamValue("Bins", 1.0f) > 0.5f);
        const bool release = ParamValue("Release", 0.0f) > 0.5f;
        // Acts on the change from No to Yes, so holding Yes does not release again each frame;
        // going back to No arms it for another release. lastPieces is kept here, so unchanged text
        // is not injected again into the newly made state.
        if (release && !released)
        {
            ownLayer.Release();
            Debris().Release();
        }
        released = release;
        if (!own)
        {
            // The framework's own frame does all the drawing here. The synthetic fields, Pieces,
            // Sim and Steps belong to the other branch and have no influence on this one.
            if (!fx::FXBase::RenderFrame(process)) return false;
        }
        else
        {
            // Ready comes first because the lines below use the layer's target, state and atlas.
            // If it fails, the fields are not even uploaded and the frame is reported as failed.
            if (!layer.Ready(vp[2], vp[3]) || !Inputs()) return false;
            glBindFramebuffer(GL_FRAMEBUFFER, process->HostFBO);
            FillEffectOutput(*layer.Target());
            Inject(layer);
            fx::DebrisFrame f = Frame(process->HostFBO, vp);
            if (ParamValue("Sim", 1.0f) > 0.5f)
            {
                const int steps = static_cast<int>(std::lround(ParamValue("Steps", 1.0f)));
                for (int s = 0; s < steps; ++s)
                {
                    // Both passes of a step run before Flip ends it, so they work on the same
                    // buffer index. The frame description f is built once, so every step of this
                    // host frame sees the same fields and the same dt.
                    layer.Simulate(f, quad);
                    layer.Atlas(quad);
                    layer.Flip();
                }
            }
            if (ParamValue("Show", 0.0f) > 0.5f) layer.Render(f, quad);
            // The layer's passes may leave another framebuffer and viewport bound, so the host's
            // are set again before anything else draws.
            glBindFramebuffer(GL_FRAMEBUFFER, process->HostFBO);
            glViewport(vp[0], vp[1], vp[2], vp[3]);
        }
        if (ParamValue("Show", 0.0f) < 0.5f) ShowState(layer, process->HostFBO, vp);
        return true;
    }

    void ReleaseGL() override
    {
        ownLayer.Release();
        encode.FreeGLResources();
        for (auto* t : {&phys, &field, &motion})
            t->Release();
        // Forgetting the text makes the next frame inject it again. Otherwise unchanged text would
        // count as already applied although the state textures that held it are gone.
        lastPieces.clear();
        fx::FXBase::ReleaseGL();
    }

  private:
    // Synthetic analysis fields, uploaded every frame from the parameters.
    bool Inputs()
    {
        // Allocated on first use and again after ReleaseGL. The 32-bit float format keeps negative
        // velocities and values above 1 unclamped.
        for (auto* t : {&phys, &field, &motion})
            if (!t->Valid() && !t->Allocate(kField, kField, GL_RGBA32F)) return false;
        std::vector<float> p(kField * kField * 4), fl(p.size()), mo(p.size());
        const float vx = ParamValue("BodyVX", 0), vy = ParamValue("BodyVY", 0);
        const int pattern = static_cast<int>(std::lround(ParamValue("FieldPattern", 0)));
        for (int y = 0; y < kField; ++y)
            for (int x = 0; x < kField; ++x)
            {
                const float u = (x + 0.5f) / kField, v = (y + 0.5f) / kField;
                float* P = &p[(y * kField + x) * 4];
                float* F = &fl[(y * kField + x) * 4];
                float* M = &mo[(y * kField + x) * 4];
                P[0] = vx, P[1] = vy, P[2] = P[3] = 0;
                if (pattern == 1) // body on the left, silhouette at x = 0.5
                {
                    const float in = u < 0.5f ? 1.0f : 0.0f;
                    F[0] = F[1] = in;
                    // A ramp through 0.5 at the silhouette: u = 0.25 gives 1, u = 0.5 gives 0.5
                    // and u = 0.75 gives 0, with the clamp holding the ends.
                    F[2] = std::fmin(std::fmax(0.5f + (0.5f - u) * 2.0f, 0.0f), 1.0f);
                }
                else if (pattern == 2) // disc of radius 0.2 around (0.5, 0.6), square pixels
                {
                    const float d = std::hypot(u - 0.5f, v - 0.6f);
                    F[0] = F[1] = d < 0.2f ? 1.0f : 0.0f;
                    // The same kind of ramp, measured from the rim: 0.5 at d = 0.2, clamped to 1
                    // near the centre (0.5 + 0.6 = 1.1) and down to 0 from about d = 0.367.
                    F[2] = std::fmin(std::fmax(0.5f + (0.2f - d) * 3.0f, 0.0f), 1.0f);
                }
                else
                {
                    F[0] = ParamValue("FieldR", 1), F[1] = ParamValue("FieldG", 1);
                    F[2] = ParamValue("FieldB", 0.5f);
                }
                F[3] = 1;
                M[0] = u < 0.5f ? ParamValue("MotionLeft", 1) : ParamValue("MotionRight", 1);
                M[1] = M[2] = 0, M[3] = 1;
            }
        Upload(phys, p);
        Upload(field, fl);
        Upload(motion, mo);
        return true;
    }

    // The vector must hold width x height x 4 floats, as GL reads that many without checking.
    // Inject uses this for the state textures too, with one RGBA texel per piece.
    static void Upload(const fx::RenderTarget& t, const std::vector<float>& data)
    {
        glBindTexture(GL_TEXTURE_2D, t.Texture());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.Width(), t.Height(), GL_RGBA, GL_FLOAT,
                        data.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // The effect output: grey, top and bottom halves with their own alpha.
    void FillEffectOutput(const fx::RenderTarget& t)
    {
        const float g = ParamValue("FxGrey", 0.5f);
        const float top = ParamValue("FxAlphaTop", 1), bottom = ParamValue("FxAlphaBottom", 1);
        glBindFramebuffer(GL_FRAMEBUFFER, t.Framebuffer());
        // glClear ignores the viewport but obeys the scissor box, which is how one target gets two
        // halves. It must be off again afterwards, or later clears and draws would be clipped to
        // the top half.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, t.Width(), t.Height() / 2);
        // Colour is premultiplied: grey 0.5 with alpha 0.5 is stored as 0.25, 0.25, 0.25, 0.5.
        glClearColor(g * bottom, g * bottom, g * bottom, bottom);
        glClear(GL_COLOR_BUFFER_BIT);
        // The top half takes the remainder, so an odd height is still fully covered: 65 rows split
        // into 32 and 33.
        glScissor(0, t.Height() / 2, t.Width(), t.Height() - t.Height() / 2);
        glClearColor(g * top, g * top, g * top, top);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    fx::DebrisFrame Frame(GLuint hostFbo, const GLint vp[4])
    {
        fx::DebrisFrame f;
        f.physTex = phys.Texture();
        f.fieldTex = field.Texture();
        f.motionTex = motion.Texture();
        f.useMotion = ParamValue("UseMotion", 1) > 0.5f;
        f.dt = ParamValue("Dt", 1.0f / 60.0f);
        f.amount = ParamValue("Debris", 0);
        f.inertia = ParamValue("Inertia", 1);
        f.collide = ParamValue("Collide", 1);
        f.ground = ParamValue("Ground", 1);
        f.row = fx::DebrisMaterialRow(ParamValue("Material", 0), AutoDebrisMaterial());
        f.hostFbo = hostFbo;
        for (int k = 0; k < 4; ++k)
            f.hostVp[k] = vp[k];
        return f;
    }

    // Replaces the current state (and fills the atlas) when `Pieces` changed.
    void Inject(fx::DebrisLayer& layer)
    {
        auto* param = dynamic_cast<ffglqs::ParamText*>(FindParam("Pieces"));
        // lastPieces starts empty, so an empty text injects nothing and leaves the atlas alone.
        // Changing TileGrey or TileAlpha takes effect only together with a new text.
        if (!param || param->GetText() == lastPieces) return;
        lastPieces = param->GetText();
        std::vector<float> s[4];
        for (auto& v : s)
            v.assign(fx::kDebrisPieces * 4, 0.0f);
        std::stringstream all(lastPieces);
        std::string item;
        while (std::getline(all, item, ';'))
        {
            if (item.find("frame=") != std::string::npos)
                layer.SetFrameCounter(std::atoi(item.substr(item.find('=') + 1).c_str()));
            else if (item.find("clock=") != std::string::npos)
                layer.SetPieceClock(std::strtof(item.substr(item.find('=') + 1).c_str(), nullptr));
            else if (item.find(':') != std::string::npos)
            {
                const int i = std::atoi(item.substr(0, item.find(':')).c_str());
                if (i < 0 || i >= fx::kDebrisPieces) continue;
                std::stringstream vals(item.substr(item.find(':') + 1));
                float v = 0;
                // Value n goes to component n % 4 of texture n / 4: the sixth value (n = 5) of
                // piece 3 lands in s[1][13]. Reading stops at the first thing that is not a
                // number, and values past the sixteenth are ignored.
                for (int n = 0; n < 16 && (vals >> v); ++n)
                    s[n / 4][i * 4 + n % 4] = v;
            }
        }
        for (int k = 0; k < 4; ++k)
            Upload(layer.State(k, layer.Index()), s[k]);
        const float g = ParamValue("TileGrey", 0), a = ParamValue("TileAlpha", 0);
        const fx::RenderTarget& at = layer.AtlasTarget(layer.Index());
        GLint prev = 0;
        // The caller is in the middle of a frame, so the framebuffer binding is put back after the
        // atlas clear.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev);
        glBindFramebuffer(GL_FRAMEBUFFER, at.Framebuffer());
        glClearColor(g * a, g * a, g * a, a);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prev));
    }

    void ShowState(fx::DebrisLayer& layer, GLuint hostFbo, const GLint vp[4])
    {
        // A layer that has not created its textures has nothing to show, so the picture already
        // drawn stays as it is.
        if (!layer.State(0, 0).Valid()) return;
        if (!encode.IsReady() && !encode.Compile(ffglex::kPassVertexShader, kEncodeText)) return;
        glBindFramebuffer(GL_FRAMEBUFFER, hostFbo);
        // Sixteen rows for four textures of four components, plus one for clock and frame counter;
        // pixels outside this block are not touched.
        glViewport(vp[0], vp[1], fx::kDebrisPieces, 17);
        glUseProgram(encode.GetGLID());
        encode.Set("clockFrame", layer.PieceClock(), static_cast<float>(layer.FrameCounter()));
        const int idx = layer.Index();
        const char* names[4] = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};
        for (int k = 0; k < 4; ++k)
        {
            glActiveTexture(GL_TEXTURE0 + k);
            glBindTexture(GL_TEXTURE_2D, layer.State(k, idx).Texture());
            encode.Set(names[k], k);
        }
        quad.Draw();
        // Counting down leaves texture unit 0 active at the end.
        for (int k = 3; k >= 0; --k)
        {
            glActiveTexture(GL_TEXTURE0 + k);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glUseProgram(0);
        glViewport(vp[0], vp[1], vp[2], vp[3]);
    }

    fx::DebrisLayer ownLayer;
    fx::RenderTarget phys, field, motion;
    ffglex::FFGLShader encode;
    std::string lastPieces;
    bool released = false;
};

const CFFGLPluginInfo gInfo(PluginFactory<DebrisProbe>, "ZQ7D", "Veyra Debris Probe", 2, 1, 1, 0,
                            ffgl::FF_EFFECT, "", "");
} // namespace
