// Linked programs are shared per context: the same texts link once, a program
// nobody uses stays linked while an instance of the context lives (within its
// bound) and goes with the last instance. Through the built module: a second
// instance links nothing, and instances drawing beside each other in one
// context draw exactly what each draws alone, although they share programs
// and with them every uniform value.
#include "GpuFixture.h"
#include "ImageDiff.h"

#include "core/GlCensus.h"
#include "core/Scene.h"
#include "ffgl/ProgramLibrary.h"
#include "ffgl/ffglex.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
using ffglex::FFGLShader;
namespace Library = ffglex::ProgramLibrary;

// A cheap fragment text per `n`: distinct texts are distinct programs.
std::string Fragment(int n)
{
    return "#version 410 core\nin vec2 uv;\nout vec4 c;\nvoid main() { c = vec4(" +
           std::to_string(n) + ".0 / 1000.0); }\n";
}

// One instance's lifetime in the library (Join .. Leave), as InitGL and
// DeInitGL make it.
struct Joined
{
    void* context = Library::Join();
    ~Joined() { Library::Leave(context); }
};

TEST(ProgramLibrary, SameTextsLinkOnceAndDifferentTextsDoNot)
{
    gputest::Context();
    FFGLShader a, b, c;
    ASSERT_TRUE(a.Compile(ffglex::kPassVertexShader, Fragment(1)));
    ASSERT_TRUE(b.Compile(ffglex::kPassVertexShader, Fragment(1)));
    ASSERT_TRUE(c.Compile(ffglex::kPassVertexShader, Fragment(2)));
    EXPECT_EQ(a.GetGLID(), b.GetGLID());
    EXPECT_NE(a.GetGLID(), c.GetGLID());

    // The first user's release leaves the program to the second.
    const GLuint shared = a.GetGLID();
    a.FreeGLResources();
    EXPECT_TRUE(glIsProgram(shared));
    b.FreeGLResources();
    c.FreeGLResources();
    // No instance joined: the last reference deletes.
    EXPECT_FALSE(glIsProgram(shared));
    EXPECT_EQ(Library::GetStats().programs, 0u);

    // A failed compile lists nothing.
    FFGLShader broken;
    EXPECT_FALSE(broken.Compile(ffglex::kPassVertexShader, "#version 410 core\nnot glsl\n"));
    EXPECT_EQ(Library::GetStats().programs, 0u);
}

TEST(ProgramLibrary, IdleProgramsStayWhileAnInstanceLivesAndGoWithTheLast)
{
    gputest::Context();
    GLuint id = 0;
    {
        Joined first;
        {
            Joined second;
            FFGLShader s;
            ASSERT_TRUE(s.Compile(ffglex::kPassVertexShader, Fragment(3)));
            id = s.GetGLID();
            s.FreeGLResources();
            EXPECT_TRUE(glIsProgram(id)) << "idle while instances live";
            ASSERT_TRUE(s.Compile(ffglex::kPassVertexShader, Fragment(3)));
            EXPECT_EQ(s.GetGLID(), id) << "found again, not linked again";
            s.FreeGLResources();
        }
        EXPECT_TRUE(glIsProgram(id)) << "one instance is left";
        EXPECT_EQ(Library::GetStats().idle, 1u);
    }
    EXPECT_FALSE(glIsProgram(id)) << "the last instance took it along";
    EXPECT_EQ(Library::GetStats().programs, 0u);
}

TEST(ProgramLibrary, IdleProgramsAreBoundedAndTheLongestIdleGoesFirst)
{
    gputest::Context();
    const int extra = 3, n = static_cast<int>(ffglex::kIdleProgramLimit) + extra;
    std::vector<GLuint> ids;
    {
        Joined instance;
        FFGLShader inUse;
        ASSERT_TRUE(inUse.Compile(ffglex::kPassVertexShader, Fragment(1000)));
        for (int i = 0; i < n; ++i)
        {
            FFGLShader s;
            ASSERT_TRUE(s.Compile(ffglex::kPassVertexShader, Fragment(i)));
            ids.push_back(s.GetGLID());
            s.FreeGLResources();
        }
        const Library::Stats stats = Library::GetStats();
        EXPECT_EQ(stats.idle, ffglex::kIdleProgramLimit);
        EXPECT_EQ(stats.programs, ffglex::kIdleProgramLimit + 1);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(glIsProgram(ids[size_t(i)]) == GL_TRUE, i >= extra) << "program " << i;
        EXPECT_TRUE(glIsProgram(inUse.GetGLID())) << "a program in use is never evicted";
        inUse.FreeGLResources();
    }
    EXPECT_EQ(Library::GetStats().programs, 0u);
}

TEST(ProgramLibrary, ASecondInstanceOfTheModuleLinksNothing)
{
    gputest::Context();
    fxhost::GlCensus census;
    const fxhost::GlObjectCount host = census.Count();
    gputest::Rig first(gputest::HeatSweep(), 64, 36);
    first.Frame();
    const int programs = (census.Count() - host).programs;
    EXPECT_GT(programs, 0);
    {
        gputest::Rig second(gputest::HeatSweep(), 64, 36);
        second.Frame();
        EXPECT_EQ((census.Count() - host).programs, programs);
    }
    // Programs of the departed instance stay linked for the next one.
    EXPECT_EQ((census.Count() - host).programs, programs);
}

// Parameter sets far apart, so a uniform left behind by one instance would
// show in the other's frames.
struct Look
{
    const char* name;
    fxhost::SceneAlpha alpha;
    std::vector<std::string> sets;
};
const Look kLooks[] = {
    {"defaults", fxhost::SceneAlpha::Opaque, {}},
    {"person_3d",
     fxhost::SceneAlpha::Matte,
     {"Scope=1", "Studio_3D=1", "Volume_3D=1", "Edge_Smooth=0.2", "Render_Scale=3"}},
    {"blobs_mix",
     fxhost::SceneAlpha::Opaque,
     {"Blob_Source=0", "Heat=1", "Mix=0.6", "Ghosts=1", "Max_Blobs=16", "Motion_Decay=0.5",
      "Material=3", "Debris=1"}},
    {"luma_key",
     fxhost::SceneAlpha::Opaque,
     {"Scope=1", "Mask_Source=1", "Background=0.3", "Inertia=2", "Labels=0", "Motion_Sens=0.1"}},
};

constexpr int kW = 160, kH = 90, kFrames = 8;

struct Player
{
    Player(const Look& l) : look(l), rig(gputest::HeatSweep(), kW, kH, 8), scene(kW, kH, l.alpha)
    {
        rig.dt = 1.0 / 30.0;
        std::string err;
        for (const std::string& s : l.sets)
            EXPECT_TRUE(rig.inst->SetFromString(s, err)) << err;
    }
    std::vector<uint8_t> Step()
    {
        scene.Draw(rig.t, rig.pixels.data());
        rig.input.Upload(rig.pixels.data());
        rig.Frame();
        return rig.ReadAll();
    }
    const Look& look;
    gputest::Rig rig;
    fxhost::Scene scene;
};

TEST(ProgramLibrary, InstancesSideBySideDrawWhatEachDrawsAlone)
{
    const size_t n = sizeof kLooks / sizeof kLooks[0];
    std::vector<std::vector<std::vector<uint8_t>>> alone(n);
    for (size_t i = 0; i < n; ++i)
    {
        Player p(kLooks[i]);
        for (int f = 0; f < kFrames; ++f)
            alone[i].push_back(p.Step());
    }
    // Every look beside every other, frames interleaved.
    std::vector<std::unique_ptr<Player>> players;
    for (const Look& l : kLooks)
        players.push_back(std::make_unique<Player>(l));
    for (int f = 0; f < kFrames; ++f)
        for (size_t i = 0; i < n; ++i)
        {
            SCOPED_TRACE(std::string(kLooks[i].name) + " frame " + std::to_string(f));
            const std::vector<uint8_t> beside = players[i]->Step();
            ASSERT_EQ(beside.size(), alone[i][size_t(f)].size());
            EXPECT_TRUE(beside == alone[i][size_t(f)])
                << "differs by up to " << gputest::MaxChannelDiff(beside, alone[i][size_t(f)])
                << " levels";
        }
}
} // namespace
