// Font benchmarks: the catalogue build over a large fonts folder against
// fontconfig's fc-scan over the same folder, and setting a 40-character line.
//
// The folder is FX_BENCH_FONT_DIR, else /usr/share/fonts (install Debian's
// fonts-noto-core for a realistic one). Compare BM_CatalogueBuild with
// BM_FcScan: both read every font file's names once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "framework/Brand/BrandTexture.h"
#include "framework/Brand/fonts/FontCache.h"
#include "framework/Brand/fonts/FontCatalogue.h"
#include "framework/Brand/text/GlyphCache.h"
#include "framework/Brand/text/TextRaster.h"

namespace
{
std::string FontDir()
{
    const char* d = std::getenv("FX_BENCH_FONT_DIR");
    return d && *d ? d : "/usr/share/fonts";
}

const char kLine[] = "HEAT 36.6 TRACKING ZONE A - 21:45:09 OK!";
static_assert(sizeof kLine - 1 == 40, "a 40-character line");

void BM_CatalogueBuild(benchmark::State& state)
{
    const std::vector<std::string> folders = {FontDir()};
    size_t entries = 0;
    for (auto _ : state)
    {
        auto c = fxbrand::BuildFontCatalogue(folders);
        entries = c.size();
        benchmark::DoNotOptimize(c.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
    if (entries <= 9) state.SkipWithError("no installed fonts in the folder");
}
BENCHMARK(BM_CatalogueBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_FcScan(benchmark::State& state)
{
    const std::string cmd = "fc-scan --format '%{family}\\n' '" + FontDir() + "' > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("fc-scan failed");
}
BENCHMARK(BM_FcScan)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

const fxbrand::FontEntry& Oswald()
{
    static const fxbrand::FontEntry e = fxbrand::FixedFontEntries()[2];
    return e;
}

// Glyph cache empty: every glyph is rasterised.
void BM_SetLineCold(benchmark::State& state)
{
    std::vector<uint8_t> row;
    fxbrand::LoadFont(Oswald());
    for (auto _ : state)
    {
        state.PauseTiming();
        fxbrand::ClearGlyphCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fxbrand::RenderRow(Oswald(), kLine, 2048, 64, row));
    }
}
BENCHMARK(BM_SetLineCold)->Unit(benchmark::kMicrosecond);

// Glyphs cached: layout, copies and compositing only.
void BM_SetLineWarm(benchmark::State& state)
{
    std::vector<uint8_t> row;
    fxbrand::RenderRow(Oswald(), kLine, 2048, 64, row);
    for (auto _ : state)
        benchmark::DoNotOptimize(fxbrand::RenderRow(Oswald(), kLine, 2048, 64, row));
}
BENCHMARK(BM_SetLineWarm)->Unit(benchmark::kMicrosecond);

class NoGpu : public fxbrand::BrandTextureGpu
{
  public:
    unsigned Create(int, int) override { return 1; }
    void UploadRows(unsigned, int, int, int, const uint8_t*) override {}
    void Delete(unsigned) override {}
};

// The per-frame cost of a line whose font and text did not change.
void BM_SetLineUnchanged(benchmark::State& state)
{
    NoGpu gpu;
    fxbrand::BrandTexture tex(gpu);
    tex.EnsureTexture(2048, 64, 16);
    tex.SetLine(0, Oswald(), kLine);
    for (auto _ : state)
        benchmark::DoNotOptimize(tex.SetLine(0, Oswald(), kLine));
}
BENCHMARK(BM_SetLineUnchanged)->Unit(benchmark::kNanosecond);
} // namespace
