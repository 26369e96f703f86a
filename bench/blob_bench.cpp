// Blob detection and tracking on the analysis field at 16:9 (480 x 270 RGBA
// float, a 120 x 67 cell grid) with 16 regions: the CPU cost of one
// completed read-back, and of a frame whose read-back is still in flight.
#include "framework/blob/BlobTracking.h"
#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr int kW = 480, kH = 270;

// 16 bright regions of varied size on a noisy background that stays below the
// threshold, with a few isolated specks above it; shifted by `shift` texels.
std::vector<float> MakeField(int shift)
{
    std::vector<float> px(size_t(kW * kH * 4));
    unsigned s = 12345;
    for (size_t i = 0; i < px.size(); ++i)
    {
        s = s * 1664525u + 1013904223u;
        px[i] = float(s >> 8) / float(1u << 24) * 0.4f;
    }
    for (int r = 0; r < 16; ++r)
    {
        const int x0 = 12 + (r % 4) * 118 + shift, y0 = 10 + (r / 4) * 66;
        const int w = 28 + 8 * (r % 4), h = 36 + 4 * (r % 5);
        for (int y = y0; y < y0 + h && y < kH; ++y)
            for (int x = x0; x < x0 + w && x < kW; ++x)
                px[(size_t(y) * kW + size_t(x)) * 4] = 0.8f;
    }
    for (int k = 0; k < 40; ++k) // specks of one cell: below the region size
    {
        const int x = (k * 97) % (kW - 4), y = (k * 53) % (kH - 4);
        for (int dy = 0; dy < 4; ++dy)
            for (int dx = 0; dx < 4; ++dx)
                px[(size_t(y + dy) * kW + size_t(x + dx)) * 4] = 0.9f;
    }
    return px;
}

// Detection plus tracking step, alternating two frames so tracks keep moving.
void BM_BlobDetectAndTrack(benchmark::State& state)
{
    const std::vector<float> a = MakeField(0), b = MakeField(4);
    fxblob::BlobAnalysis blobs;
    fxblob::BlobParams p;
    p.maxBlobs = 16;
    bool flip = false;
    for (auto _ : state)
    {
        blobs.Analyse((flip ? b : a).data(), kW, kH, 0, p);
        flip = !flip;
        benchmark::DoNotOptimize(blobs.Tracks().data());
    }
    state.counters["tracks"] = double(blobs.Tracks().size());
}
BENCHMARK(BM_BlobDetectAndTrack)->Unit(benchmark::kMicrosecond);

// A frame whose read-back has not completed: tracking step and uniform fill.
void BM_BlobRetrackAndUniforms(benchmark::State& state)
{
    const std::vector<float> a = MakeField(0);
    fxblob::BlobAnalysis blobs;
    fxblob::BlobParams p;
    p.maxBlobs = 16;
    blobs.Analyse(a.data(), kW, kH, 0, p);
    fxblob::BlobUniforms u;
    for (auto _ : state)
    {
        blobs.Retrack(p);
        blobs.FillUniforms(u);
        benchmark::DoNotOptimize(u.box);
    }
}
BENCHMARK(BM_BlobRetrackAndUniforms);
} // namespace
