#include "framework/ProgramText.h"

#include "framework/Resources.h"
#include "framework/TextureUnits.h"

#include <string>
#include <string_view>

namespace fx
{
namespace
{
bool IsNameCharOrDot(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.';
}

// A call of the name found at p: not the tail of a longer name or a member,
// and "(" after optional spaces or tabs (a line break does not count).
bool IsCallAt(const std::string& s, size_t p, size_t len)
{
    if (p > 0 && IsNameCharOrDot(s[p - 1])) return false;
    size_t q = p + len;
    while (q < s.size() && (s[q] == ' ' || s[q] == '\t'))
        ++q;
    return q < s.size() && s[q] == '(';
}

std::string ReplaceCalls(const std::string& in, std::string_view name, std::string_view safe)
{
    std::string out;
    out.reserve(in.size() + in.size() / 16);
    size_t copied = 0;
    size_t p = in.find(name.data(), 0, name.size());
    while (p != std::string::npos)
    {
        if (IsCallAt(in, p, name.size()))
        {
            out.append(in, copied, p - copied);
            out.append(safe);
            copied = p + name.size();
            p = in.find(name.data(), copied, name.size());
        }
        else
            p = in.find(name.data(), p + 1, name.size());
    }
    out.append(in, copied, std::string::npos);
    return out;
}

// Every occurrence, searching on after each replacement.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to)
{
    size_t p = s.find(from.data(), 0, from.size());
    while (p != std::string::npos)
    {
        s.replace(p, from.size(), to);
        p = s.find(from.data(), p + to.size(), from.size());
    }
    return s;
}

std::string ReplaceFirst(std::string s, std::string_view from, std::string_view to)
{
    size_t p = s.find(from.data(), 0, from.size());
    if (p != std::string::npos) s.replace(p, from.size(), to);
    return s;
}

std::string Resource(std::string_view name)
{
    return std::string(fxres::Text(name));
}

const char* Flag(bool on)
{
    return on ? "1" : "0";
}

// "#define FX_UNIT_... n" for every named texture unit of the main program.
std::string UnitDefines()
{
    std::string text;
    for (const UnitName& u : kMainUnits)
    {
        text += "#define ";
        text += u.define;
        text += ' ';
        text += std::to_string(static_cast<int>(u.unit));
        text += '\n';
    }
    return text;
}

// Pre and state programs: the effect's own main() is kept out of the way and a
// one-line main() calls its fxPre / fxState entry.
std::string BuildPassText(const std::string& effectSource, const char* define, const char* mainLine)
{
    std::string text = define;
    text += "\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n";
    // What the main text gives the effect's own code besides, so that the
    // effect source compiles here too (its main() is not called): the screen
    // position, the region bits, and the program switches at 0.
    text += "vec2 fxScreenUV;\nuniform uint fxRegionBits;\n#define FX_VOLUME_3D 0\n"
            "#define FX_REGION_MARKS 0\n";
    text += UnitDefines();
    text += Resource("safe_math.glsl");
    text += SanitiseMath(Resource("common.glsl") + "\n" +
                         ReplaceFirst(effectSource, "void main()", "void fxUnusedMainVeyra()") +
                         "\n" + mainLine + "\n");
    return text;
}
} // namespace

std::string SanitiseMath(const std::string& text)
{
    // Safe names start with "fx" and an upper-case letter, so no later pair
    // matches a name an earlier one wrote.
    static const std::string_view kPairs[][2] = {
        {"smoothstep", "fxSmoothstep"},
        {"normalize", "fxNormalize"},
        {"sqrt", "fxSqrt"},
        {"pow", "fxPow"},
        {"atan", "fxAtan"},
        {"log2", "fxLog2"},
        {"log", "fxLog"},
    };
    std::string out = text;
    for (const auto& pair : kPairs)
        out = ReplaceCalls(out, pair[0], pair[1]);
    return out;
}

bool WantsGenericInertia(const std::string& effectSource)
{
    return effectSource.find("bodyVel") == std::string::npos &&
           effectSource.find("inertia") == std::string::npos;
}

std::string RewriteEffectSource(const std::string& effectSource)
{
    return ReplaceAll(ReplaceFirst(effectSource, "void main()", "void fxMainVeyra()"), "i_uv",
                      "fxUV");
}

std::string BuildMainText(const std::string& effectSource, const MainSwitches& sw)
{
    std::string text;
    text += "#define FX_GENERIC_INERTIA ";
    text += Flag(sw.genericInertia);
    text += "\n#define FX_MAKE_3D ";
    text += Flag(sw.make3D);
    text += "\n#define FX_MOTION_REVEAL ";
    text += Flag(sw.motionReveal);
    text += "\n#define FX_BRAND ";
    text += Flag(sw.brand);
    text += "\n#define FX_VOLUME_3D ";
    text += Flag(sw.volume3D);
    text += "\n#define FX_REGION_MARKS ";
    text += Flag(sw.regionMarks);
    text += "\nvec2 fxUV;\nvec2 fxUV0;\nin vec2 i_screenUV;\nvec2 fxScreenUV;\n"
            "uniform sampler2D revealField;\nuniform sampler2D inertiaField;\nuniform float "
            "fxInertiaPre;\nuniform uint "
            "fxRegionBits;\n";
    text += UnitDefines();
    text += Resource("safe_math.glsl");
    text += SanitiseMath(Resource("common.glsl") + "\n" + RewriteEffectSource(effectSource) + "\n" +
                         Resource("main_wrapper.glsl"));
    return text;
}

std::string BuildPreText(const std::string& effectSource)
{
    return BuildPassText(
        effectSource, "#define FX_PRE 1",
        "void main() { fragColor = clamp( fxPre( i_uv / maxUV ), vec4( -65000.0 ), "
        "vec4( 65000.0 ) ); }");
}

std::string BuildStateText(const std::string& effectSource)
{
    return BuildPassText(effectSource, "#define FX_STATE 1",
                         "void main() { fragColor = clamp( fxState( i_uv / maxUV ), vec4( 0.0 ), "
                         "vec4( 65000.0 ) ); }");
}
} // namespace fx
