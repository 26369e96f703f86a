/*
 * Checks how an effect's GLSL source is turned into main, pre and state fragment programs.
 * Table-driven tests pin the two text rewrites and the inertia choice. Later tests run sources
 * through the builders and look for exact heads, markers and endings, because the rewrites work on
 * plain text and the order of the pieces matters. The last test puts a header in front of the
 * built texts, writes them to files and has glslangValidator compile them, which catches errors
 * that no substring check would show.
 */
#include "framework/ProgramText.h"
#include "framework/Resources.h"
#include "framework/debris/DebrisLayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace fx;

namespace
{
struct SanitiseCase
{
    const char* name;
    // Both texts are plain C strings and the empty string is itself a case, so neither pointer may
    // be null.
    const char* in;
    const char* out;
};

// The rows pin the rule: a listed name changes only when nothing but spaces or tabs stand between
// it and "(", and when no letter, digit, underscore or dot comes right before it. In "log2(x) +
// log(x) + log10(x)" the last name stays, since "log" is followed by "1" there and log10 is not
// listed. Comments get no special treatment, and a line break before "(" prevents the rewrite.
const SanitiseCase kSanitiseCases[] = {
    {"plain call", "pow(x, 2.0)", "fxPow(x, 2.0)"},
    {"spaces and tabs before (", "y = pow \t (x, 2.0);", "y = fxPow \t (x, 2.0);"},
    {"line break before (", "y = pow\n(x, 2.0);", "y = pow\n(x, 2.0);"},
    {"space then line break", "y = pow \n(x, 2.0);", "y = pow \n(x, 2.0);"},
    {"longer identifier", "mypow(x) + pow2(x) + powx(x)", "mypow(x) + pow2(x) + powx(x)"},
    {"member access", "v.pow(x)", "v.pow(x)"},
    {"underscore before", "my_pow(x) + _sqrt(x)", "my_pow(x) + _sqrt(x)"},
    {"digit before", "2pow(x)", "2pow(x)"},
    {"after an opening parenthesis", "(pow(x, y))", "(fxPow(x, y))"},
    {"after operators", "a*pow(x,y)+sqrt(z)-log(w)", "a*fxPow(x,y)+fxSqrt(z)-fxLog(w)"},
    {"nested", "pow(pow(x, 2.0), 0.5)", "fxPow(fxPow(x, 2.0), 0.5)"},
    {"inversesqrt untouched", "inversesqrt(x) + sqrt(x)", "inversesqrt(x) + fxSqrt(x)"},
    {"log2 is not log", "log2(x) + log(x) + log10(x)", "fxLog2(x) + fxLog(x) + log10(x)"},
    {"all seven",
     "smoothstep(a, b, x); normalize(v); sqrt(x); pow(x, y); atan(y, x); log2(x); log(x);",
     "fxSmoothstep(a, b, x); fxNormalize(v); fxSqrt(x); fxPow(x, y); fxAtan(y, x); "
     "fxLog2(x); fxLog(x);"},
    {"already safe names", "fxPow(x, y) + fxSmoothstep(a, b, x)",
     "fxPow(x, y) + fxSmoothstep(a, b, x)"},
    {"case-sensitive", "Pow(x) + SQRT(x)", "Pow(x) + SQRT(x)"},
    {"line comment", "// pow(x) here\nx;", "// fxPow(x) here\nx;"},
    {"block comment", "/* sqrt(x) */", "/* fxSqrt(x) */"},
    {"name at the very end", "x = pow", "x = pow"},
    {"name then spaces at the end", "x = pow  ", "x = pow  "},
    {"name at the start of a line", "x;\nsqrt(y);", "x;\nfxSqrt(y);"},
    {"empty", "", ""},
};

TEST(SanitiseMath, RewritesOnlyCalls)
{
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the printed name
    // tells which row failed.
    for (const SanitiseCase& c : kSanitiseCases)
        EXPECT_EQ(SanitiseMath(c.in), c.out) << c.name;
}

struct InertiaCase
{
    const char* name;
    const char* source;
    // True when the source holds neither "inertia" nor "bodyVel", in exactly that case.
    bool wants;
};

// The search is a case-sensitive substring match over the whole source. A word in a comment or the
// start of "inertiaP" is enough to turn the answer to false, while "Inertia" and "bodyvel" do not
// count. Editing a comment in an effect can therefore change which program is built.
const InertiaCase kInertiaCases[] = {
    {"neither name", "void main() { fragColor = srcPM( i_uv ); }", true},
    {"reads bodyVel", "void main() { vec2 v = bodyVel( i_uv ); }", false},
    {"inertia only in a comment", "// no inertia here\nvoid main() {}", false},
    {"inside a longer name", "vec2 d = inertiaP( i_uv );", false},
    {"capitalised parameter only", "float k = Inertia;", true},
    {"other case of bodyVel", "vec2 v = bodyvel;", true},
};

TEST(ProgramText, GenericInertiaWhenSourceMentionsNeitherName)
{
    for (const InertiaCase& c : kInertiaCases)
        EXPECT_EQ(WantsGenericInertia(c.source), c.wants) << c.name;
}

TEST(ProgramText, RewriteRenamesFirstMainAndEveryUv)
{
    // Only the first "void main()" is renamed; the second one in this input stays as it is, while
    // i_uv is replaced wherever it occurs.
    EXPECT_EQ(RewriteEffectSource("void main() { a = i_uv; } void main() {}"),
              "void fxMainVeyra() { a = fxUV; } void main() {}");
    // Plain substring search: longer names and comments are rewritten too.
    EXPECT_EQ(RewriteEffectSource("// i_uv\nvec2 myi_uv = i_uvx + i_uvi_uv;"),
              "// fxUV\nvec2 myfxUV = fxUVx + fxUVfxUV;");
    // No exact "void main()": the entry point keeps its name.
    EXPECT_EQ(RewriteEffectSource("void main( ) {}"), "void main( ) {}");
}

size_t Count(const std::string& s, const std::string& what)
{
    size_t n = 0;
    // The search moves on by one character after each hit, so overlapping matches count too: "aa"
    // is found twice in "aaa".
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        ++n;
    return n;
}

TEST(ProgramText, MainTextPiecesInOrder)
{
    // The leading comment serves as a marker for finding the effect inside the assembled text; the
    // body holds one i_uv and one pow so that both rewrites leave a trace.
    const std::string src = "// effect\nvoid main() { fragColor = vec4( pow( i_uv.x, 2.0 ) ); }";
    // The four values fill the first four define lines in order, giving 1, 0, 1, 0. The two
    // switches left out keep their defaults, which appear as 1 in the expected head.
    const std::string t = BuildMainText(src, {true, false, true, false});

    const std::string head = "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n"
                             "#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n"
                             "#define FX_VOLUME_3D 1\n#define FX_REGION_MARKS 1\n"
                             "vec2 fxUV;\nvec2 fxUV0;\nin vec2 i_screenUV;\nvec2 fxScreenUV;\n"
                             "uniform sampler2D revealField;\nuniform sampler2D "
                             "inertiaField;\nuniform float fxInertiaPre;\n"
                             "uniform uint fxRegionBits;\n";
    // Comparing from position 0 over the full length pins the head byte for byte, so a line added,
    // removed or moved within it fails here. A shorter text simply compares unequal.
    ASSERT_EQ(t.compare(0, head.size(), head), 0) << t.substr(0, head.size());

    const size_t safe = t.find("float fxPow(");
    const size_t lib = t.find("VeyraFX common");
    const size_t effect = t.find("// effect");
    // The semicolon matters: the renamed definition reads "fxMainVeyra() {", so this search passes
    // over it and finds the call in the wrapper.
    const size_t wrapper = t.find("fxMainVeyra();");
    ASSERT_NE(safe, std::string::npos);
    ASSERT_NE(lib, std::string::npos);
    ASSERT_NE(effect, std::string::npos);
    ASSERT_NE(wrapper, std::string::npos);
    // Equality is allowed here because the safe-math block may start right where the head ends.
    // The order after that follows from GLSL, which needs a function declared before it is called.
    EXPECT_LE(head.size(), safe);
    EXPECT_LT(safe, lib);
    EXPECT_LT(lib, effect);
    EXPECT_LT(effect, wrapper);

    // The safe-math block calls the real built-ins; everything after it is
    // sanitised (so sanitising again changes nothing).
    EXPECT_NE(t.substr(safe, lib - safe).find("return pow( max("), std::string::npos);
    const std::string tail = t.substr(lib);
    // A math call left unsanitised would be changed by this second pass and break the equality.
    // The check starts at the library because the block before it must keep the real built-ins;
    // rewritten, fxPow would call itself, and GLSL forbids recursion.
    EXPECT_EQ(SanitiseMath(tail), tail);
    EXPECT_NE(tail.find("void fxMainVeyra() { fragColor = vec4( fxPow( fxUV.x, 2.0 ) ); }"),
              std::string::npos);
    EXPECT_EQ(Count(t, "void main()"), 1u); // only the wrapper's
    // One hit is the effect's renamed definition, the other the wrapper's call.
    EXPECT_EQ(Count(t, "fxMainVeyra()"), 2u);
}

TEST(ProgramText, HeatSweepSwitchLines)
{
    const std::string src(fxres::Text("heatsweep.glsl"));
    ASSERT_FALSE(src.empty());
    ASSERT_NE(src.find("ZEPH helpers"), std::string::npos);
    EXPECT_TRUE(WantsGenericInertia(src));
    const std::string t = BuildMainText(src, {WantsGenericInertia(src), true, false, true});
    // rfind with position 0 can only match at the very start, so a result of 0 means the text
    // begins with these lines.
    EXPECT_EQ(t.rfind("#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n"
                      "#define FX_MOTION_REVEAL 0\n#define FX_BRAND 1\n",
                      0),
              0u);
    EXPECT_EQ(Count(t, "void main()"), 1u);
    // The effect's fxPre is compiled only into its pre text.
    EXPECT_EQ(t.find("#define FX_PRE"), std::string::npos);
    // Stricter than the check above: this name may not appear at all, not even in a condition,
    // whereas for FX_PRE only the define is ruled out.
    EXPECT_EQ(t.find("FX_STATE"), std::string::npos);

    // The lean text: both looks switched off by their defines, the rest alike.
    const std::string lean =
        BuildMainText(src, {WantsGenericInertia(src), false, false, true, false});
    EXPECT_EQ(lean.rfind("#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 0\n"
                         "#define FX_MOTION_REVEAL 0\n#define FX_BRAND 1\n#define FX_VOLUME_3D 0\n",
                         0),
              0u);
    // Without this condition in the effect's source, the define would be set but would not select
    // anything in the effect itself.
    EXPECT_NE(src.find("#if FX_VOLUME_3D"), std::string::npos);
    // The switches may alter only the define lines, which end just before this declaration. From
    // there on the texts must be identical, so the choice between looks is left to the GLSL
    // preprocessor. If the declaration were not found, substr would throw and fail the test.
    EXPECT_EQ(lean.substr(lean.find("vec2 fxUV;")), t.substr(t.find("vec2 fxUV;")));

    // The base text: the region marks switched off, the rest alike.
    MainSwitches baseSwitches{WantsGenericInertia(src), false, false, true, false};
    // The five values above leave this member at its default, so it is cleared by name.
    baseSwitches.regionMarks = false;
    const std::string base = BuildMainText(src, baseSwitches);
    EXPECT_NE(base.find("#define FX_VOLUME_3D 0\n#define FX_REGION_MARKS 0\n"), std::string::npos);
    EXPECT_NE(src.find("#if FX_REGION_MARKS"), std::string::npos);
    EXPECT_EQ(base.substr(base.find("vec2 fxUV;")), t.substr(t.find("vec2 fxUV;")));
}

struct PassCase
{
    const char* name;
    // A function pointer lets one test body run over both builders.
    std::string (*build)(const std::string&);
    const char* head;
    // Must be the very end of the text, final newline included.
    const char* mainLine;
};

// The two passes differ in their lower limit: a component of -2.0 returned by fxPre stays -2.0,
// while the same value from fxState becomes 0.0. Both functions receive i_uv divided by maxUV, not
// fxUV.
const PassCase kPassCases[] = {
    {"pre", BuildPreText, "#define FX_PRE 1\n",
     "\nvoid main() { fragColor = clamp( fxPre( i_uv / maxUV ), vec4( -65000.0 ), "
     "vec4( 65000.0 ) ); }\n"},
    {"state", BuildStateText, "#define FX_STATE 1\n",
     "\nvoid main() { fragColor = clamp( fxState( i_uv / maxUV ), vec4( 0.0 ), "
     "vec4( 65000.0 ) ); }\n"},
};

TEST(ProgramText, PreAndStateTextsKeepUndisplacedUv)
{
    // One source defines both entry functions and a main, so each builder also has to cope with
    // the parts meant for the other programs.
    const std::string src = "vec4 fxPre( vec2 uv ) { return srcPM( uv ) * sqrt( 2.0 ); }\n"
                            "vec4 fxState( vec2 uv ) { return stateAt( uv ); }\n"
                            "void main() { fragColor = srcPM( i_uv ); }\n";
    // Matches a plain or compound assignment to fxUV or fxUV0. "fxUV0 += d" matches; "fxUV == d"
    // does not, because the first "=" must be followed by some other character.
    const std::regex assignsUv(R"(fxUV0?\s*(=[^=]|\+=|-=|\*=|/=))");
    for (const PassCase& c : kPassCases)
    {
        const std::string t = c.build(src);
        const std::string head =
            std::string(c.head) + "vec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n";
        EXPECT_EQ(t.compare(0, head.size(), head), 0) << c.name;
        // The effect's main stays in the text under another name, leaving "main" free for the
        // pass. Its i_uv is not renamed, unlike in the main text.
        EXPECT_NE(t.find("void fxUnusedMainVeyra() { fragColor = srcPM( i_uv ); }"),
                  std::string::npos)
            << c.name;
        EXPECT_NE(t.find("fxSqrt( 2.0 )"), std::string::npos) << c.name;
        // The size test comes first because the subtraction is unsigned: for a shorter text it
        // would wrap around and compare would throw.
        EXPECT_TRUE(t.size() > std::strlen(c.mainLine) &&
                    t.compare(t.size() - std::strlen(c.mainLine), std::string::npos, c.mainLine) ==
                        0)
            << c.name;
        EXPECT_FALSE(std::regex_search(t, assignsUv)) << c.name;
        EXPECT_EQ(t.find("inertiaField"), std::string::npos) << c.name;
        // The name used in these passes, fxUnusedMainVeyra, does not contain this string, so a hit
        // would mean that the main text's renaming was applied.
        EXPECT_EQ(t.find("fxMainVeyra"), std::string::npos) << c.name;
        EXPECT_EQ(t.find("FX_GENERIC_INERTIA"), std::string::npos) << c.name;
    }
}

// --- compile check with the reference GLSL front end ---------------------------

// The header our SDK layer puts in front of every effect, pre and state text.
std::string SdkHeader(const std::vector<std::string>& params)
{
    // GLSL wants #version before everything but comments and white space, so this header has to
    // precede the defines of the assembled text.
    std::string h = "#version 410 core\nuniform vec2 resolution;\nuniform float time;\n"
                    "uniform float deltaTime;\nuniform int frame;\nuniform float bpm;\n"
                    "uniform float phase;\nuniform sampler2D inputTexture;\nin vec2 i_uv;\n"
                    "out vec4 fragColor;\n";
    // Each parameter becomes a float uniform, whatever it controls: "Font" gives "uniform float
    // Font;".
    for (const std::string& p : params)
        h += "uniform float " + p + ";\n";
    return h;
}

// The spelling must match the identifiers in the GLSL text: a parameter used there but absent here
// fails to compile as undeclared.
const std::vector<std::string> kHeatSweepParams = {
    "Blob_Source", "Threshold",  "Max_Blobs",   "Blob_Smooth", "Ghosts",      "Bars",
    "Labels",      "Heat",       "Background",  "Text_Size",   "Motion_Sens", "Motion_Decay",
    "Volume_3D",   "Mix",        "Top_Bar",     "Bottom_Bar",  "Names",       "Font",
    "Logo",        "Logo_Place", "Logo_Size",   "Logo_X",      "Logo_Y",      "Logo_Opacity",
    "Studio_3D",   "Debris",     "Collide",     "Ground",      "Material",    "Edge_Smooth",
    "Inertia",     "Scope",      "Mask_Source", "Luma_Key",    "Render_Scale"};

// An effect with the framework's own motion group and every switch on.
const std::vector<std::string> kFullParams = {
    "Motion_Mode", "Motion",  "Motion_Sens", "Motion_Decay", "Studio_3D",
    "Debris",      "Collide", "Ground",      "Material",     "Edge_Smooth",
    "Inertia",     "Scope",   "Mask_Source", "Luma_Key",     "Render_Scale"};

// Calls every library function once (and defines the pre and state entries).
const char* const kEveryFunction = R"(
vec4 fxPre( vec2 uv ) { return preAt( uv ) + preCell( uv ); }
vec4 fxState( vec2 uv ) { return stateAt( uv ) + stateCell( uv ) * stateDt + float( stateIter ); }
void main()
{
    vec2 uv = i_uv / maxUV;
    vec2 P = toP( uv );
    vec4 acc = srcPM( uv ) + vec4( srcRGB( uv ), 0.0 ) + field( uv ) + motionAt( uv );
    acc.xy += bodyVel( uv ) + inertiaD( uv ) + bodyVelP( uv ) + inertiaP( uv );
    acc += echoAt( 1, uv ) * echoAge.x + float( echoCount ) + vec4( beatClock );
    acc += stateAt( uv ) + preAt( uv ) + stateCell( uv ) + preCell( uv ) + vec4( stateTexel, preTexel );
    acc.x += maskAt( uv ) + maskOf( acc ) + ASPECT() + PX() + toUV( P ).x + ( rot2( 0.3 ) * P ).y;
    acc.xyz += grad4( 0.4, vec3( 0.0 ), vec3( 1.0 ), hex( 0x336699 ), vec3( 0.5 ) ) + straightOf( acc );
    acc.xy += fieldGrad( uv, 2 );
    acc.x += hash11( 1.0 ) + hash21( P ) + vnoise( P ) + snoise( vec3( P, time ) ) + fbm2( P ) + fbm3( vec3( P, 1.0 ) );
    acc.xy += hash22( P );
    acc.xyz += hash32( P );
    acc += outPM( vec3( 0.5 ), 0.5 ) + safePM( acc ) + over( acc, vec4( 0.1 ) );
    vec3 c = acc.rgb;
    float al = acc.a;
    hudOver( c, al, vec4( 0.2 ) );
    acc.rgb += vol3D( c, uv, 0.5 );
    acc += vol3DPM( acc, uv, 0.5 ) + rimTube3( uv, 0.5, c, c, c, 0.5, 0.2, 0.3 ) + make3DPM( acc, uv, 0.5, 0.5, 0.5 );
    acc.x += brandW( 0 ) + brandInk( 1, P ) + brandText( 2, P, P, 0.1 ) + brandL( 0, P, P, 0.1 ) + brandR( 0, P, P, 0.1 );
    acc.x += brandC( 0, P, P, 0.1 ) + brandLB( 0, P, P, 0.1, 1.0 ) + brandRB( 0, P, P, 0.1, 1.0 );
    acc.x += float( brandHasLogo() ) + float( brandWithText() ) + brandLogoAsp() + brandLogoLod( 0.1 ) + brandLogoGap( 0.1 );
    acc += brandLogoPML( P, 1.0 ) + brandLogoPM( P ) + brandLogoAt( P, P, 0.1 ) + brandLogoBeside( P, P, 0.1 );
    acc += brandLogoAfter( P, P, 0.1, 0.5 ) + brandScreen( acc, uv );
    acc.x += PI + TAU;
    fragColor = acc;
}
)";

// glslangValidator's verdict on a fragment text; empty when it accepts it.
std::string GlslangErrors(const std::string& text, const std::string& name)
{
    namespace fs = std::filesystem;
    const char* keep = std::getenv("FX_GLSL_KEEP"); // folder to keep the texts in
    // An unset or empty variable both lead to the temp folder; the pointer is tested before it is
    // read.
    const fs::path dir = keep && *keep ? fs::path(keep) : fs::temp_directory_path();
    std::error_code ec;
    // With the error code this call does not throw on failure, and an existing folder is not an
    // error.
    fs::create_directories(dir, ec);
    const fs::path src = dir / (name + ".frag");
    const fs::path log = dir / (name + ".log");
    {
        // The inner scope closes the stream, so the whole text is on disk before the validator
        // opens the file.
        std::ofstream f(src, std::ios::binary);
        f << text;
    }
    // Stdout is redirected first and stderr then joined to it, so the log receives both. The
    // quotes keep a path with spaces in one piece.
    const std::string cmd =
        "glslangValidator -S frag '" + src.string() + "' > '" + log.string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::stringstream out;
    out << std::ifstream(log).rdbuf();
    if (!keep || !*keep)
    {
        fs::remove(src, ec);
        fs::remove(log, ec);
    }
    // The "exit" prefix keeps a failure from looking like success when the log is empty. The
    // number is the raw result of std::system; on Linux an exit code of 2 shows up as 512.
    return rc == 0 ? std::string() : "exit " + std::to_string(rc) + "\n" + out.str();
}

bool HaveGlslang()
{
    // A missing program makes the shell return a nonzero status, so it reads as not installed.
    return std::system("glslangValidator --version > /dev/null 2>&1") == 0;
}

TEST(ProgramTextGlslang, AssembledProgramsCompile)
{
    if (!HaveGlslang()) GTEST_SKIP() << "glslangValidator not installed";
    const std::string hs(fxres::Text("heatsweep.glsl"));
    const std::string every = kEveryFunction;
    // The names become file names as well as failure messages, so they must be unique for kept
    // texts not to overwrite each other. The library is built with the first four switches all on
    // and all off, which means that every function the sample calls must exist in both settings.
    const struct
    {
        const char* name;
        std::string text;
    } programs[] = {
        {"fx_heatsweep_main", SdkHeader(kHeatSweepParams) +
                                  BuildMainText(hs, {WantsGenericInertia(hs), true, false, true})},
        {"fx_heatsweep_pre", SdkHeader(kHeatSweepParams) + BuildPreText(hs)},
        {"fx_library_main",
         SdkHeader(kFullParams) + BuildMainText(every, {true, true, true, true})},
        {"fx_library_main_off",
         SdkHeader(kFullParams) + BuildMainText(every, {false, false, false, false})},
        {"fx_library_pre", SdkHeader(kFullParams) + BuildPreText(every)},
        {"fx_library_state", SdkHeader(kFullParams) + BuildStateText(every)},
    };
    for (const auto& p : programs)
        EXPECT_EQ(GlslangErrors(p.text, p.name), "") << p.name;
    // These texts go to the validator without SdkHeader, so each must be complete by itself.
    for (auto p : {fx::DebrisLayer::kSim, fx::DebrisLayer::kAtlas, fx::DebrisLayer::kBin,
                   fx::DebrisLayer::kRender, fx::DebrisLayer::kPlain})
    {
        const std::string name = "fx_debris_" + std::to_string(p);
        const std::string text = fx::DebrisLayer::FragmentText(p);
        EXPECT_FALSE(text.empty()) << name;
        EXPECT_EQ(GlslangErrors(text, name), "") << name;
    }
}
} // namespace
