// Golden frames: a table of scenes and parameter sets rendered through the
// built module's entry point with the demo clock. Every frame of a case is
// hashed; on the renderer that recorded the table the hashes must match
// exactly (a refactor must not move a single pixel). On another renderer
// (llvmpipe may differ by a few levels across processors) the last frame of
// each case is compared with its stored PNG within 3/255. The table itself is
// in GoldenTable.h.
//
// FX_GOLDEN_UPDATE=1 re-records tests/fixtures/golden/ from this machine.
#include "GoldenTable.h"
#include "GpuFixture.h"
#include "ImageDiff.h"

#include "core/Scene.h"
#include "core/Video.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
const std::string kDir = std::string(FX_TEST_FIXTURES) + "/golden";

using gputest::GoldenCase;
const auto& kCases = gputest::kGoldenCases;
constexpr int kW = gputest::kGoldenW, kH = gputest::kGoldenH, kFrames = gputest::kGoldenFrames;

uint64_t Fnv(uint64_t h, const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

std::string Renderer()
{
    gputest::Context();
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return r ? r : "";
}

struct Recorded
{
    std::string renderer;
    std::map<std::string, std::string> hashes;
};

Recorded ReadTable()
{
    Recorded rec;
    std::ifstream in(kDir + "/hashes.txt");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("renderer ", 0) == 0)
            rec.renderer = line.substr(9);
        else if (!line.empty() && line[0] != '#')
        {
            std::istringstream s(line);
            std::string name, hash;
            s >> name >> hash;
            rec.hashes[name] = hash;
        }
    }
    return rec;
}

struct Result
{
    std::string hash;
    std::vector<uint8_t> last;
};

Result Render(const GoldenCase& c)
{
    uint64_t h = 1469598103934665603ull;
    Result r;
    gputest::RenderGoldenCase(c,
                              [&](int, const std::vector<uint8_t>& frame)
                              {
                                  r.last = frame;
                                  h = Fnv(h, frame);
                              });
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    r.hash = buf;
    return r;
}
} // namespace

TEST(GoldenFrames, TableOfScenesRendersAsRecorded)
{
    const bool update = std::getenv("FX_GOLDEN_UPDATE") != nullptr;
    const Recorded rec = ReadTable();
    const std::string renderer = Renderer();
    const bool sameRenderer = rec.renderer == renderer;
    std::ostringstream table;
    table << "# Written by golden_frames_test with FX_GOLDEN_UPDATE=1.\n"
          << "renderer " << renderer << "\n";
    for (const GoldenCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const Result r = Render(c);
        table << c.name << " " << r.hash << "\n";
        const std::string png = kDir + "/" + c.name + ".png";
        if (update)
        {
            ASSERT_TRUE(fxhost::WritePng(png, r.last.data(), kW, kH));
            continue;
        }
        int w = 0, h = 0;
        const std::vector<uint8_t> stored = gputest::ReadPng(png, w, h);
        ASSERT_EQ(w, kW) << "missing or wrong golden picture " << png;
        if (sameRenderer)
        {
            auto it = rec.hashes.find(c.name);
            ASSERT_NE(it, rec.hashes.end()) << "no recorded hash";
            if (it->second != r.hash)
            {
                const std::string dir = gputest::WriteComparison(std::string("golden-") + c.name,
                                                                 r.last, stored, kW, kH);
                ADD_FAILURE() << "frames changed (hash " << r.hash << ", recorded " << it->second
                              << "; last frame differs by up to "
                              << gputest::MaxChannelDiff(r.last, stored) << " levels; PNGs in "
                              << dir << ")";
            }
        }
        else
        {
            gputest::ExpectImagesNear(std::string("golden-") + c.name, r.last, stored, kW, kH, 3);
        }
    }
    if (update)
    {
        std::ofstream out(kDir + "/hashes.txt");
        out << table.str();
    }
}
