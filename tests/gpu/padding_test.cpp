// The input texture's hardware size is the host's business: the same picture
// handed unpadded, padded to a multiple of 64, padded to a power of two and
// padded by an odd amount must give the same frames through the entry point.
#include "GoldenTable.h"
#include "ImageDiff.h"

#include <string>
#include <vector>

namespace
{
const gputest::GoldenCase kScenes[] = {
    {"defaults", fxhost::SceneAlpha::Opaque, {}},
    {"luma_key", fxhost::SceneAlpha::Opaque, {"Scope=1", "Mask_Source=1", "Inertia=2"}},
    {"scale_half", fxhost::SceneAlpha::Opaque, {"Render_Scale=3"}},
    {"matte_debris",
     fxhost::SceneAlpha::Matte,
     {"Scope=1", "Debris=1", "Material=1", "Studio_3D=1", "Volume_3D=1"}},
};

constexpr int kW = gputest::kGoldenW, kH = gputest::kGoldenH, kFrames = 12;

int RoundUp(int n, int step)
{
    return (n + step - 1) / step * step;
}
int PowerOfTwo(int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

struct Padding
{
    const char* name;
    int x, y;
};

const Padding kPaddings[] = {
    {"multiple of 64", RoundUp(kW, 64) - kW, RoundUp(kH, 64) - kH},
    {"power of two", PowerOfTwo(kW) - kW, PowerOfTwo(kH) - kH},
    {"odd 13x7", 13, 7},
};

std::vector<std::vector<uint8_t>> Render(const gputest::GoldenCase& s, int padX, int padY)
{
    std::vector<std::vector<uint8_t>> frames;
    gputest::RenderGoldenCase(
        s, [&](int, const std::vector<uint8_t>& frame) { frames.push_back(frame); }, kFrames, padX,
        padY);
    return frames;
}

// Where the pictures differ by more than one level: "x,y" of the first few.
std::string WhereOver(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    std::string out;
    int shown = 0;
    for (size_t i = 0; i + 3 < a.size() && shown < 6; i += 4)
        for (size_t c = 0; c < 4; ++c)
            if (std::abs(a[i + c] - b[i + c]) > 1)
            {
                out += " " + std::to_string(i / 4 % kW) + "," + std::to_string(i / 4 / kW);
                ++shown;
                break;
            }
    return out;
}

} // namespace

// The HUD, the analysis fields and the texels read do not depend on the
// padding at all; what is left is the rounding of a texture coordinate times
// maxUV, at most one level.
TEST(InputPadding, FramesDoNotDependOnTheTexturesHardwareSize)
{
    for (const gputest::GoldenCase& s : kScenes)
    {
        SCOPED_TRACE(s.name);
        const auto unpadded = Render(s, 0, 0);
        for (const Padding& p : kPaddings)
        {
            SCOPED_TRACE(p.name);
            const auto padded = Render(s, p.x, p.y);
            for (int f = 0; f < kFrames; ++f)
            {
                const int diff = gputest::MaxChannelDiff(padded[f], unpadded[f]);
                const size_t over = gputest::PixelsOver(padded[f], unpadded[f], 1);
                if (diff > 1)
                {
                    gputest::WriteComparison(std::string("padding-") + s.name, padded[f],
                                             unpadded[f], kW, kH);
                    ADD_FAILURE() << "frame " << f << " differs by up to " << diff << " levels, in "
                                  << over << " pixels by more than one, at"
                                  << WhereOver(padded[f], unpadded[f]);
                    break;
                }
            }
        }
    }
}
