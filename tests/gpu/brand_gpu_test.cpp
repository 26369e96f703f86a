// The branding layer through the entry point: the test modules BrandProbe
// (text-line table, Font) and BrandSingle (one text parameter) show the brand
// texture and the brand uniforms their per-frame hook produced
// (tests/modules/BrandProbe.h lists the probe modes), and the framework's main
// wrapper draws the screen-anchored logo over a plain colour.
//
// Text references come from the same row renderer on the CPU, so what is
// checked here is where the rows land in the texture, the row table, the line
// count and what the library functions draw from them; the glyph shapes
// themselves are checked in tests/unit.
#include "Probe.h"

#include "framework/Brand/fonts/FontCatalogue.h"
#include "framework/Brand/text/TextRaster.h"

#include "core/Video.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using gputest::Rgba;
using gputest::Rig;
using probe::Decode;

namespace
{
namespace fs = std::filesystem;

constexpr int kW = 256, kH = 144; // P space: 144 pixels per unit, aspect 16 / 9
constexpr int kTexW = 2048, kRowH = 64, kRows = 16;

// A temporary folder, removed with everything in it at the end.
struct TempDir
{
    TempDir()
    {
        std::string base = (fs::temp_directory_path() / "brandgpu-XXXXXX").string();
        std::vector<char> name(base.begin(), base.end());
        name.push_back('\0');
        if (mkdtemp(name.data())) path = name.data();
        EXPECT_FALSE(path.empty()) << "no temporary folder";
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// The Documents folder the modules look in for a logo when `Logo` is empty.
const TempDir& Documents()
{
    static TempDir docs;
    static bool made = [] { return fs::create_directories(docs / "VeyraFX"); }();
    (void)made;
    return docs;
}

// A module reads the Documents folder once and keeps its VeyraFX folder list
// for the process, so on first use the variable is pointed at Documents(), the
// module runs one frame with an empty `Logo`, and the variable is put back for
// everybody else.
fxhost::Module& Load(const std::string& name)
{
    static std::vector<std::string> warmed;
    if (std::find(warmed.begin(), warmed.end(), name) == warmed.end())
    {
        warmed.push_back(name);
        const char* old = std::getenv("XDG_DOCUMENTS_DIR");
        const bool had = old != nullptr;
        const std::string saved = had ? old : "";
        setenv("XDG_DOCUMENTS_DIR", Documents().path.c_str(), 1);
        {
            Rig rig(gputest::TestModule(name), 16, 16);
            rig.Frame();
        }
        if (had)
            setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1);
        else
            unsetenv("XDG_DOCUMENTS_DIR");
    }
    return gputest::TestModule(name);
}

fxhost::Module& Table()
{
    return Load("BrandProbe");
}
fxhost::Module& Single()
{
    return Load("BrandSingle");
}

enum Mode
{
    kWindow = 0,
    kInkMap = 1,
    kUniforms = 2,
    kLine = 3,
    kPlain = 4,
};

std::unique_ptr<Rig> MakeRig(fxhost::Module& m)
{
    auto rig = std::make_unique<Rig>(m, kW, kH);
    rig->Set("Render_Scale", 1); // "Full": the effect draws straight into the host framebuffer
    return rig;
}

// --- what the probe shows ----------------------------------------------------

struct Uniforms
{
    double row[kRows][4];
    int lines, logoLoaded, place;
    double opacity, aspect, logoHeight, x, y, size, rowW;
    double logoTexW, logoTexH, brandTexW, brandTexH;
};

Uniforms ReadUniforms(Rig& rig, int rowForW = 0)
{
    rig.Set("Probe", kUniforms);
    rig.Set("Row", static_cast<float>(rowForW));
    rig.Frame();
    Uniforms u{};
    auto lo = [&](int x, int y) { return Decode(rig.At(x, y).r, rig.At(x, y).g); };
    auto hi = [&](int x, int y) { return Decode(rig.At(x, y).b, rig.At(x, y).a); };
    for (int k = 0; k < kRows; ++k)
    {
        u.row[k][0] = lo(k, 0);
        u.row[k][1] = hi(k, 0);
        u.row[k][2] = lo(k, 1);
        u.row[k][3] = hi(k, 1) * 32.0;
    }
    const Rgba info = rig.At(0, 2);
    u.lines = info.r;
    u.logoLoaded = info.g;
    u.place = info.b;
    u.opacity = info.a / 255.0;
    u.aspect = lo(1, 2) * 64.0;
    u.logoHeight = hi(1, 2) * 4096.0;
    u.x = lo(2, 2) - 0.5;
    u.y = hi(2, 2) - 0.5;
    u.size = lo(3, 2) * 4.0;
    u.rowW = hi(3, 2) * 32.0;
    u.logoTexW = lo(4, 2) * 4096.0;
    u.logoTexH = hi(4, 2) * 4096.0;
    u.brandTexW = lo(5, 2) * 4096.0;
    u.brandTexH = hi(5, 2) * 4096.0;
    return u;
}

// The brand texture as the CPU row renderer says it must be: row k holds
// lines[k] in `font`, everything else is zero. Texel (x, y), y from the top.
struct TextureRef
{
    TextureRef(const std::vector<std::string>& lines, const fxbrand::FontEntry& font)
        : texels(static_cast<size_t>(kTexW) * kRowH * kRows, 0)
    {
        std::vector<uint8_t> row;
        for (size_t k = 0; k < lines.size() && k < kRows; ++k)
        {
            widths.push_back(fxbrand::RenderRow(font, lines[k], kTexW, kRowH, row));
            std::copy(row.begin(), row.end(), texels.begin() + k * row.size());
        }
    }
    uint8_t At(int x, int y) const { return texels[static_cast<size_t>(y) * kTexW + x]; }
    uint8_t BlockMax(int bx, int by) const
    {
        uint8_t m = 0;
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                m = std::max(m, At(bx * 8 + i, by * 8 + j));
        return m;
    }
    std::vector<uint8_t> texels;
    std::vector<int> widths; // per line
};

// The whole texture at 8 x 8 texel blocks: every block's strongest coverage
// equals the reference, so ink is where the row table says and nowhere else.
void ExpectInkMap(Rig& rig, const TextureRef& ref, const std::string& what)
{
    rig.Set("Probe", kInkMap);
    rig.Frame();
    int bad = 0;
    std::string first;
    for (int by = 0; by < kRowH * kRows / 8; ++by)
        for (int bx = 0; bx < kTexW / 8; ++bx)
        {
            const int got = rig.At(bx, by).r, want = ref.BlockMax(bx, by);
            if (got == want) continue;
            if (bad++ == 0)
                first = "block (" + std::to_string(bx) + ", " + std::to_string(by) +
                        ") in brand row " + std::to_string(by / 8) + ": " + std::to_string(got) +
                        " instead of " + std::to_string(want);
        }
    EXPECT_EQ(bad, 0) << what << ": " << first;
}

// Texels (0 .. 255, y0 .. y0 + rows - 1) exactly, rows up to 128.
void ExpectWindow(Rig& rig, const TextureRef& ref, int y0, const std::string& what, int rows = 128)
{
    rig.Set("Probe", kWindow);
    rig.Set("Win_X", 0);
    rig.Set("Win_Y", static_cast<float>(y0));
    rig.Frame();
    int bad = 0;
    std::string first;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < kW; ++x)
        {
            const Rgba c = rig.At(x, y);
            const int want = ref.At(x, y0 + y);
            if (c.r == want && c.g == 255) continue;
            if (bad++ == 0)
                first = "texel (" + std::to_string(x) + ", " + std::to_string(y0 + y) +
                        "): " + std::to_string(c.r) + " instead of " + std::to_string(want);
        }
    EXPECT_EQ(bad, 0) << what << ": " << first;
}

// The row table: (used u width, v top, v bottom, width in line heights) for
// every line set, zero after the last.
void ExpectRowTable(const Uniforms& u, const TextureRef& ref, const std::string& what)
{
    const double tol = 1.0 / 65025.0;
    for (int k = 0; k < kRows; ++k)
    {
        SCOPED_TRACE(what + ", row " + std::to_string(k));
        if (k < static_cast<int>(ref.widths.size()))
        {
            const int w = ref.widths[static_cast<size_t>(k)];
            EXPECT_NEAR(u.row[k][0], (w < 1 ? 1.0 : w) / kTexW, tol);
            EXPECT_NEAR(u.row[k][1], k / 16.0, tol);
            EXPECT_NEAR(u.row[k][2], (k + 1) / 16.0, tol);
            EXPECT_NEAR(u.row[k][3], w / double(kRowH), 32 * tol);
        }
        else
        {
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(u.row[k][c], 0.0) << "component " << c;
        }
    }
}

const fxbrand::FontEntry& Font(int index)
{
    return fxbrand::FontCatalogue().at(static_cast<size_t>(index));
}

// --- logo files --------------------------------------------------------------

// A w x h logo, opaque: the top half red, the bottom half green (rows bottom
// first, as fxhost::WritePng takes them).
std::vector<uint8_t> LogoPixels(int w, int h)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            const bool top = y >= h - h / 2;
            p[0] = top ? 255 : 0;
            p[1] = top ? 0 : 255;
            p[2] = 0;
            p[3] = 255;
        }
    return px;
}

void WritePng(const std::string& path, int w, int h)
{
    const std::vector<uint8_t> px = LogoPixels(w, h);
    ASSERT_TRUE(fxhost::WritePng(path, px.data(), w, h)) << path;
}

std::vector<char> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Removes a file at the end of a scope.
struct RemoveAtEnd
{
    ~RemoveAtEnd()
    {
        std::error_code ec;
        fs::remove(path, ec);
    }
    std::string path;
};

// Where brandScreen puts a logo of aspect `asp` in a kW x kH picture, in
// pixels: x0, y0 (bottom-left, rows bottom-up), x1, y1.
struct Box
{
    double x0, y0, x1, y1;
};

Box ScreenBox(int place, double asp, double size, double offX, double offY)
{
    const double A = double(kW) / kH, m = 0.045;
    double h = 0.16 * size, w = h * asp;
    if (w > A * 0.92)
    {
        h *= A * 0.92 / w;
        w = A * 0.92;
    }
    double ox = (A - w) * 0.5, oy = (1.0 - h) * 0.5; // "Center"
    if (place == 2) ox = m, oy = 1.0 - m - h;
    if (place == 3) ox = A - m - w, oy = 1.0 - m - h;
    if (place == 4) ox = m, oy = m;
    if (place == 5) ox = A - m - w, oy = m;
    ox += offX * A;
    oy += offY;
    return {ox * kH, oy * kH, (ox + w) * kH, (oy + h) * kH};
}

// Compares a frame of the plain probe with `plain` (the same frame without a
// logo): inside `box` (1.5 pixels in) the logo's red top and green bottom
// halves, outside (1.5 pixels out) the plain picture unchanged. No box: the
// whole picture unchanged.
void ExpectLogoAt(Rig& rig, const std::vector<uint8_t>& plain, const Box* box,
                  const std::string& what)
{
    const double e = 1.5;
    int bad = 0, inside = 0;
    std::string first;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            const double cx = x + 0.5, cy = y + 0.5;
            const Rgba c = rig.At(x, y);
            const uint8_t* p = &plain[(static_cast<size_t>(y) * kW + x) * 4];
            bool ok = true;
            if (!box || cx < box->x0 - e || cx > box->x1 + e || cy < box->y0 - e ||
                cy > box->y1 + e)
                ok = c.r == p[0] && c.g == p[1] && c.b == p[2] && c.a == p[3];
            else if (cx > box->x0 + e && cx < box->x1 - e && cy > box->y0 + e && cy < box->y1 - e)
            {
                const double mid = 0.5 * (box->y0 + box->y1);
                if (std::fabs(cy - mid) < e) continue;
                ++inside;
                const bool top = cy > mid;
                ok = std::abs(c.r - (top ? 255 : 0)) <= 2 && std::abs(c.g - (top ? 0 : 255)) <= 2 &&
                     c.b <= 2 && c.a == 255;
            }
            if (ok) continue;
            if (bad++ == 0)
                first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                        ") = " + std::to_string(c.r) + " " + std::to_string(c.g) + " " +
                        std::to_string(c.b) + " " + std::to_string(c.a);
        }
    EXPECT_EQ(bad, 0) << what << ": " << first;
    if (box)
    {
        EXPECT_GT(inside, 40) << what;
    }
}

std::vector<uint8_t> PlainFrame(Rig& rig)
{
    rig.Set("Probe", kPlain);
    rig.Frame();
    return rig.ReadAll();
}
} // namespace

// --- text lines ----------------------------------------------------------------

// Top (4 lines) gets two items and is padded, Bottom lands on line 4 whatever
// Top holds, the slot named after a range parameter yields its two empty
// lines, Names is cut to 8; in the pixel font and then in a TrueType font.
TEST(BrandGpu, TableRowsLandWhereTheRowTableSays)
{
    auto rig = MakeRig(Table());
    rig->SetText("Top", "AB|C");
    rig->SetText("Bottom", "HI");
    rig->SetText("Names", "N0|N1|N2|N3|N4|N5|N6|N7|N8");
    const std::vector<std::string> lines = {"AB", "C",  "",   "",   "HI", "",   "",  "N0",
                                            "N1", "N2", "N3", "N4", "N5", "N6", "N7"};

    for (int font : {0, 2})
    {
        const std::string what = "font " + std::to_string(font);
        rig->Set("Font", static_cast<float>(font));
        const TextureRef ref(lines, Font(font));
        ASSERT_GT(ref.widths[0], 0) << what;

        const Uniforms u = ReadUniforms(*rig);
        EXPECT_EQ(u.lines, 15) << what;
        EXPECT_NEAR(u.brandTexW, kTexW, 0.1);
        EXPECT_NEAR(u.brandTexH, kRowH * kRows, 0.1);
        ExpectRowTable(u, ref, what);
        ExpectInkMap(*rig, ref, what);
        for (int y0 : {0, 128, 256}) // lines 0 to 5 texel for texel
            ExpectWindow(*rig, ref, y0, what);
    }

    // An empty line: brandW is 0; a set line: its width in line heights.
    EXPECT_EQ(ReadUniforms(*rig, 2).rowW, 0.0);
    EXPECT_NEAR(ReadUniforms(*rig, 4).rowW, TextureRef(lines, Font(2)).widths[4] / 64.0, 1e-3);
    EXPECT_EQ(ReadUniforms(*rig, 15).rowW, 0.0) << "row 15 is past brandLines";
}

// brandL draws row k with its bottom-left corner at org, one texel per pixel
// at a height of 64 pixels: the line's texels, upright, inside its box; no
// ink anywhere else. An empty line draws nothing.
TEST(BrandGpu, BrandLineDrawsItsRowInsideItsBox)
{
    auto rig = MakeRig(Table());
    rig->SetText("Top", "AB|Wide line|");
    rig->SetText("Bottom", "HI");
    const TextureRef ref({"AB", "Wide line", "", "", "HI"}, Font(0));
    const int ox = 16, oy = 40;
    rig->Set("Org_X", ox);
    rig->Set("Org_Y", oy);
    rig->Set("Line_Px", kRowH);
    for (int k : {0, 1, 2, 4})
    {
        SCOPED_TRACE("line " + std::to_string(k));
        rig->Set("Probe", kLine);
        rig->Set("Row", static_cast<float>(k));
        rig->Frame();
        const int w = ref.widths[static_cast<size_t>(k)];
        int bad = 0, ink = 0;
        std::string first;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
            {
                const int got = rig->At(x, y).r;
                int want = 0;
                if (x >= ox && x < ox + w && y >= oy && y < oy + kRowH)
                    want = ref.At(x - ox, k * kRowH + (kRowH - 1 - (y - oy)));
                ink += got > 0;
                if (std::abs(got - want) <= 1) continue;
                if (bad++ == 0)
                    first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                            "): " + std::to_string(got) + " instead of " + std::to_string(want);
            }
        EXPECT_EQ(bad, 0) << first;
        EXPECT_EQ(ink > 0, w > 0);
    }
}

// One text parameter: every item is a line up to 16 (the 17th is dropped),
// "{TIME}" and "{DATE}" are filled in, and an empty text is one empty line.
TEST(BrandGpu, SingleTextLines)
{
    auto rig = MakeRig(Single());
    rig->SetText("Text", "");
    Uniforms u = ReadUniforms(*rig);
    EXPECT_EQ(u.lines, 1);
    EXPECT_NEAR(u.row[0][0], 1.0 / kTexW, 1e-5);
    EXPECT_EQ(u.row[0][1], 0.0);
    EXPECT_NEAR(u.row[0][2], 1.0 / 16.0, 1e-5);
    EXPECT_EQ(u.row[0][3], 0.0);
    ExpectInkMap(*rig, TextureRef({""}, Font(0)), "empty text");

    std::string text;
    std::vector<std::string> lines;
    for (int i = 0; i < 17; ++i)
    {
        text += (i ? "|" : "") + std::to_string(i);
        if (i < 16) lines.push_back(std::to_string(i));
    }
    rig->SetText("Text", text);
    const TextureRef ref(lines, Font(0));
    u = ReadUniforms(*rig);
    EXPECT_EQ(u.lines, 16);
    ExpectRowTable(u, ref, "17 items");
    ExpectInkMap(*rig, ref, "17 items");

    // The markers become "hh:mm:ss" and "dd/mm/yyyy": the same width as any
    // other 8 and 10 characters of the pixel font. Lower case stays as it is.
    rig->SetText("Text", "{TIME}\r\n{DATE}\r{time}");
    const TextureRef clock({"00:00:00", "00/00/0000", "{time}"}, Font(0));
    u = ReadUniforms(*rig);
    EXPECT_EQ(u.lines, 3);
    ExpectRowTable(u, clock, "markers");
    ExpectWindow(*rig, clock, 2 * kRowH, "lower-case marker", kRowH);
}

// --- the logo --------------------------------------------------------------------

// A 40 x 20 logo through brandScreen: every screen anchor (with size and
// offset on "Center"), upright; "Off" and "With Text" leave the picture as it
// is. The uniforms carry the loaded picture's facts.
TEST(BrandGpu, ScreenLogoLandsInItsCorner)
{
    TempDir dir;
    const std::string logo = dir / "logo.png";
    WritePng(logo, 40, 20);
    auto rig = MakeRig(Table());
    const std::vector<uint8_t> plain = PlainFrame(*rig);

    rig->SetText("Logo", logo);
    const Uniforms u = ReadUniforms(*rig);
    EXPECT_EQ(u.logoLoaded, 255);
    EXPECT_NEAR(u.aspect, 2.0, 1e-3);
    EXPECT_NEAR(u.logoHeight, 20.0, 0.1);
    EXPECT_NEAR(u.logoTexW, 40.0, 0.1);
    EXPECT_NEAR(u.logoTexH, 20.0, 0.1);

    struct Case
    {
        const char* name;
        int place;
        float size, x, y;
    };
    const Case cases[] = {
        {"Off", 0, 1, 0, 0},
        {"With Text", 1, 1, 0, 0},
        {"Top Left", 2, 1, 0, 0},
        {"Top Right", 3, 1, 0, 0},
        {"Bottom Left", 4, 1, 0, 0},
        {"Bottom Right", 5, 1, 0, 0},
        {"Center", 6, 1, 0, 0},
        {"Center, small, moved", 6, 0.5f, 0.25f, -0.2f},
        {"Top Left, large", 2, 2.5f, 0, 0},
    };
    for (const Case& c : cases)
    {
        rig->Set("Logo_Place", static_cast<float>(c.place));
        rig->Set("Logo_Size", c.size);
        rig->Set("Logo_X", c.x);
        rig->Set("Logo_Y", c.y);
        const Uniforms v = ReadUniforms(*rig);
        EXPECT_EQ(v.place, c.place) << c.name;
        EXPECT_NEAR(v.size, c.size, 1e-3) << c.name;
        EXPECT_NEAR(v.x, c.x, 1e-3) << c.name;
        EXPECT_NEAR(v.y, c.y, 1e-3) << c.name;
        rig->Set("Probe", kPlain);
        rig->Frame();
        const Box box = ScreenBox(c.place, 2.0, c.size, c.x, c.y);
        ExpectLogoAt(*rig, plain, c.place >= 2 ? &box : nullptr, c.name);
    }
}

// With `Logo` empty, logo.png in the VeyraFX folder of the Documents folder is
// the logo; without it there is none.
TEST(BrandGpu, EmptyLogoFindsTheVeyraFXFolder)
{
    const RemoveAtEnd found{Documents() / "VeyraFX/logo.png"};
    auto rig = MakeRig(Table());
    rig->Set("Logo_Place", 2);
    const std::vector<uint8_t> plain = PlainFrame(*rig);
    const Uniforms none = ReadUniforms(*rig);
    EXPECT_EQ(none.logoLoaded, 0) << "a logo before there is a file";
    EXPECT_NEAR(none.logoTexW, 1.0, 0.1) << "the failure texture";

    WritePng(found.path, 40, 20);
    auto late = MakeRig(Table()); // a new instance looks at once
    late->Set("Logo_Place", 2);
    const Uniforms u = ReadUniforms(*late);
    EXPECT_EQ(u.logoLoaded, 255);
    EXPECT_NEAR(u.logoTexW, 40.0, 0.1);
    late->Set("Probe", kPlain);
    late->Frame();
    const Box box = ScreenBox(2, 2.0, 1, 0, 0);
    ExpectLogoAt(*late, plain, &box, "discovered logo.png");
}

// Two instances of one context showing the same file hold one texture; it
// stays alive and drawn for the survivor whichever instance goes first, and
// goes with the last one, as does each instance's brand texture.
TEST(BrandGpu, InstancesShareOneLogoTexture)
{
    TempDir dir;
    const std::string logo = dir / "shared.png";
    WritePng(logo, 36, 12); // a size nothing else in the context has
    for (int firstGone : {0, 1})
    {
        SCOPED_TRACE(firstGone ? "second instance deleted first" : "first instance deleted first");
        const int before = probe::CountTextures(36, 12, GL_RGBA8);
        const int brandBefore = probe::CountTextures(kTexW, kRowH * kRows, GL_R8);
        std::unique_ptr<Rig> rigs[2] = {MakeRig(Table()), MakeRig(Table())};
        std::vector<uint8_t> plain;
        for (auto& rig : rigs)
        {
            plain = PlainFrame(*rig);
            rig->SetText("Logo", logo);
            rig->Set("Logo_Place", 5);
            rig->Frame();
        }
        EXPECT_EQ(probe::CountTextures(36, 12, GL_RGBA8), before + 1);
        EXPECT_EQ(probe::CountTextures(kTexW, kRowH * kRows, GL_R8), brandBefore + 2)
            << "one brand texture per instance";

        rigs[firstGone].reset();
        EXPECT_EQ(probe::CountTextures(36, 12, GL_RGBA8), before + 1);
        Rig& survivor = *rigs[1 - firstGone];
        for (int frame = 0; frame < 2; ++frame)
        {
            const Uniforms u = ReadUniforms(survivor);
            EXPECT_EQ(u.logoLoaded, 255);
            EXPECT_NEAR(u.logoTexW, 36.0, 0.1);
            survivor.Set("Probe", kPlain);
            survivor.Frame();
            const Box box = ScreenBox(5, 3.0, 1, 0, 0);
            ExpectLogoAt(survivor, plain, &box, "survivor");
        }

        rigs[1 - firstGone].reset();
        EXPECT_EQ(probe::CountTextures(36, 12, GL_RGBA8), before);
        EXPECT_EQ(probe::CountTextures(kTexW, kRowH * kRows, GL_R8), brandBefore);
    }
}

// --- loads off the render thread ----------------------------------------------

// Frames until `done` holds (each frame gives the background load a moment),
// at most `limit`; the number of frames it took, or -1.
template <typename Done> int FramesUntil(Rig& rig, Done&& done, int limit = 400)
{
    for (int i = 1; i <= limit; ++i)
    {
        if (done()) return i;
        usleep(5000);
    }
    return -1;
}

// A new logo is decoded off the render thread: while its decode is held back
// the frames go on showing the logo before it, and it replaces that one once
// the decode is let through (its texture made, the old one released).
TEST(BrandGpu, NewLogoShowsOnceDecodedAndTheOldOneStaysMeanwhile)
{
    TempDir dir;
    const std::string first = dir / "first.png", second = dir / "second.png";
    WritePng(first, 46, 23); // sizes nothing else in the context has
    WritePng(second, 64, 16);
    const int before46 = probe::CountTextures(46, 23, GL_RGBA8);
    const int before64 = probe::CountTextures(64, 16, GL_RGBA8);
    auto rig = MakeRig(Table());
    rig->Set("Logo_Place", 5);
    const std::vector<uint8_t> plain = PlainFrame(*rig);
    rig->SetText("Logo", first);
    const Uniforms u = ReadUniforms(*rig); // settled: shows at once
    EXPECT_EQ(u.logoLoaded, 255);
    EXPECT_NEAR(u.logoTexW, 46.0, 0.1);

    rig->settle = false; // from here on, as a live host
    {
        gputest::LoadGate gate;
        rig->SetText("Logo", second);
        for (int frame = 0; frame < 6; ++frame)
        {
            const Uniforms held = ReadUniforms(*rig);
            EXPECT_EQ(held.logoLoaded, 255) << "frame " << frame;
            EXPECT_NEAR(held.logoTexW, 46.0, 0.1) << "frame " << frame << ": the old logo stays";
            EXPECT_NEAR(held.aspect, 2.0, 1e-3);
        }
        EXPECT_EQ(probe::CountTextures(64, 16, GL_RGBA8), before64) << "nothing of the new one yet";
    }
    Uniforms now{};
    const int frames = FramesUntil(*rig,
                                   [&]
                                   {
                                       now = ReadUniforms(*rig);
                                       return now.logoTexW > 63.9;
                                   });
    EXPECT_GT(frames, 0) << "the new logo never showed";
    EXPECT_EQ(now.logoLoaded, 255);
    EXPECT_NEAR(now.aspect, 4.0, 1e-3);
    EXPECT_NEAR(now.logoHeight, 16.0, 0.1);
    EXPECT_EQ(probe::CountTextures(64, 16, GL_RGBA8), before64 + 1);
    EXPECT_EQ(probe::CountTextures(46, 23, GL_RGBA8), before46) << "the old logo is released";

    rig->Set("Probe", kPlain);
    rig->Frame();
    const Box box = ScreenBox(5, 4.0, 1, 0, 0);
    ExpectLogoAt(*rig, plain, &box, "the new logo");

    // A newer request replaces one still held back: only the newest shows.
    auto keeper = MakeRig(Table()); // keeps the second logo's record alive
    keeper->SetText("Logo", second);
    EXPECT_NEAR(ReadUniforms(*keeper).logoTexW, 64.0, 0.1);
    {
        gputest::LoadGate gate;
        rig->SetText("Logo", first);
        ReadUniforms(*rig);
        rig->SetText("Logo", dir / "missing.png"); // no file: at once, no load
        EXPECT_EQ(ReadUniforms(*rig).logoLoaded, 0);
        rig->SetText("Logo", second);
        EXPECT_NEAR(ReadUniforms(*rig).logoTexW, 64.0, 0.1) << "shared at once: no load";
    }
    for (int frame = 0; frame < 20; ++frame)
        ReadUniforms(*rig);
    EXPECT_EQ(probe::CountTextures(46, 23, GL_RGBA8), before46) << "the replaced load left nothing";
}

// An instance deinstantiated while its logo is being decoded, or while the
// decoded picture is being uploaded over frames, leaves no texture behind (and
// under the sanitizers no memory: the worker frees the orphaned load).
TEST(BrandGpu, DeinstantiatingMidLoadLeavesNothing)
{
    TempDir dir;
    const std::string small = dir / "small.png", large = dir / "large.png";
    WritePng(small, 50, 14);
    WritePng(large, 1536, 1400); // four bands of rows
    const int before50 = probe::CountTextures(50, 14, GL_RGBA8);
    const int before1536 = probe::CountTextures(1536, 1400, GL_RGBA8);
    {
        gputest::LoadGate gate;
        auto rig = MakeRig(Table());
        rig->settle = false;
        rig->SetText("Logo", small);
        rig->Frame();
        rig->Frame();
        rig.reset(); // while the decode waits at the gate
    }
    EXPECT_EQ(probe::CountTextures(50, 14, GL_RGBA8), before50);

    auto rig = MakeRig(Table());
    rig->settle = false;
    rig->SetText("Logo", large);
    rig->Frame();
    usleep(300000); // decoded meanwhile (or nearly)
    rig->Frame();   // the first band
    rig.reset();
    EXPECT_EQ(probe::CountTextures(1536, 1400, GL_RGBA8), before1536);

    // The same once the upload is complete: the one texture goes with the instance.
    rig = MakeRig(Table());
    rig->settle = false;
    rig->SetText("Logo", large);
    Uniforms u{};
    EXPECT_GT(FramesUntil(*rig,
                          [&]
                          {
                              u = ReadUniforms(*rig);
                              return u.logoTexW > 1535.9;
                          }),
              1)
        << "a large picture takes more than one frame to upload";
    EXPECT_EQ(probe::CountTextures(1536, 1400, GL_RGBA8), before1536 + 1);
    rig.reset();
    EXPECT_EQ(probe::CountTextures(1536, 1400, GL_RGBA8), before1536);
}

// An installed font is read and checked off the render thread: while its file
// is held back the lines stay in the font shown before, and they are set in
// the new font once it has loaded.
TEST(BrandGpu, NewInstalledFontShowsOnceLoadedAndTheOldOneStaysMeanwhile)
{
    const auto& fonts = fxbrand::FontCatalogue();
    if (fonts.size() <= fxbrand::kEmbeddedFontCount + 1u)
        GTEST_SKIP() << "no installed fonts on this machine";
    const int installed = static_cast<int>(fonts.size()) - 1; // no other test picks it
    auto rig = MakeRig(Table());
    rig->SetText("Top", "Hamburgefonstiv");
    const std::vector<std::string> lines = {"Hamburgefonstiv"};
    const TextureRef oswald(lines, Font(2)), wanted(lines, Font(installed));
    ASSERT_GT(wanted.widths[0], 0) << fonts.back().displayName;
    ASSERT_NE(wanted.widths[0], oswald.widths[0]) << "the two fonts must tell apart";
    rig->Set("Font", 2);
    EXPECT_NEAR(ReadUniforms(*rig).row[0][3], oswald.widths[0] / 64.0, 1e-3);

    rig->settle = false;
    {
        gputest::LoadGate gate;
        rig->Set("Font", static_cast<float>(installed));
        for (int frame = 0; frame < 6; ++frame)
            EXPECT_NEAR(ReadUniforms(*rig).row[0][3], oswald.widths[0] / 64.0, 1e-3)
                << "frame " << frame << ": the old font stays";
    }
    const int frames = FramesUntil(
        *rig,
        [&] { return std::abs(ReadUniforms(*rig).row[0][3] - wanted.widths[0] / 64.0) < 1e-3; });
    EXPECT_GT(frames, 0) << "the new font never showed";

    // Deinstantiated while the font waits: nothing left behind.
    rig->settle = false;
    {
        gputest::LoadGate gate;
        rig->Set("Font", static_cast<float>(installed - 1));
        rig->Frame();
        rig.reset();
    }
}

// `Logo` texts that name no usable picture: no logo drawn, brandLogoInfo.x 0,
// the 1 x 1 failure texture bound, frames succeed with the host state as it
// was. Texts a host or a file drop wraps around a good path are cleaned and
// load it. Nothing is left behind once the instance is gone.
TEST(BrandGpu, BadLogoTextsAndFilesShowNoLogo)
{
    TempDir dir;
    const std::string good = dir / "good.png";
    WritePng(good, 40, 20);
    const std::vector<char> png = ReadBytes(good);
    ASSERT_GT(png.size(), 33u);

    WriteBytes(dir / "empty.png", {});
    WriteBytes(dir / "truncated.png", std::vector<char>(png.begin(), png.begin() + png.size() / 2));
    WriteBytes(dir / "text.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    std::vector<char> bomb = png; // IHDR width and height (bytes 16..23) 100000 each
    for (int i : {16, 20})
    {
        bomb[size_t(i)] = 0;
        bomb[size_t(i) + 1] = 0x01;
        bomb[size_t(i) + 2] = char(0x86);
        bomb[size_t(i) + 3] = char(0xa0);
    }
    WriteBytes(dir / "bomb.png", bomb);
    {
        std::ofstream(dir / "huge.png").put('x');
        ASSERT_EQ(truncate((dir / "huge.png").c_str(), 67108864), 0); // sparse, one byte over
    }

    struct Case
    {
        std::string text;
        bool loads;
    };
    const Case cases[] = {
        {good, true},
        {dir / "empty.png", false},
        {dir / "truncated.png", false},
        {dir / "text.png", false},
        {dir / "bomb.png", false},
        {dir / "huge.png", false},
        {dir.path, false},
        {dir / "missing.png", false},
        {"\"" + good + "\"\r\n", true},
        {"file://" + good, true},
        {"  '" + good + "' \n", true},
        {"file://file://" + good, false},
        {"\"" + good + "\"x", false},
        {dir / "go\"od.png", false},
        {dir / "go\nod.png", false},
        {good + "\n" + good, false},
        {"file://localhost" + good, false},
    };

    const int before1 = probe::CountTextures(1, 1, GL_RGBA8);
    const int before40 = probe::CountTextures(40, 20, GL_RGBA8);
    {
        auto rig = MakeRig(Table());
        rig->Set("Logo_Place", 2);
        const std::vector<uint8_t> plain = PlainFrame(*rig);
        const Box box = ScreenBox(2, 2.0, 1, 0, 0);
        for (const Case& c : cases)
        {
            SCOPED_TRACE("Logo text: " + c.text);
            rig->SetText("Logo", c.text);
            const Uniforms u = ReadUniforms(*rig);
            EXPECT_EQ(u.logoLoaded, c.loads ? 255 : 0);
            EXPECT_NEAR(u.logoTexW, c.loads ? 40 : 1, 0.1);
            EXPECT_NEAR(u.logoTexH, c.loads ? 20 : 1, 0.1);
            EXPECT_NEAR(u.logoHeight, c.loads ? 20 : 1, 0.1);
            EXPECT_NEAR(u.aspect, c.loads ? 2 : 1, 1e-3);
            rig->Set("Probe", kPlain);
            rig->Frame();
            ExpectLogoAt(*rig, plain, c.loads ? &box : nullptr, c.text);
        }
    }
    EXPECT_EQ(probe::CountTextures(1, 1, GL_RGBA8), before1);
    EXPECT_EQ(probe::CountTextures(40, 20, GL_RGBA8), before40);
}
