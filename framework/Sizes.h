#pragma once
// The size rules of the frame: analysis field, render scale, render size.
namespace fx
{
constexpr int kFieldWidth = 480;
constexpr int kMaxFieldHeight = 2048;
constexpr double kAutoScalePixels = 8294400.0; // 3840 x 2160
constexpr double kInertiaFieldPixels = 4000000.0;

// Nearest integer, halves away from zero.
int RoundHalfAway(double v);

// max(16, R(max(1, h) * 480 / max(1, w))) for an SDK viewport of w x h.
int AnalysisFieldHeight(int viewportW, int viewportH);

// Scale from the Render_Scale option value for a host viewport of w x h.
float RenderScale(float renderScaleOption, int viewportW, int viewportH);

struct Size
{
    int w = 0, h = 0;
};
// max(16, R(W * s)) x max(16, R(H * s)), single-precision products.
Size RenderSize(int viewportW, int viewportH, float scale);

// Echo slots and the state pair: max(8, R(W * scale)) x max(8, R(H * scale)),
// shrunk to at most 1920 x 1080 pixels of area.
constexpr double kTemporalMaxPixels = 2073600.0;
Size CappedSize(int viewportW, int viewportH, float scale);

// The pre-pass target for a render size: half its height by default, at least
// 720 rows on taller outputs and full size on outputs of 720 rows or fewer,
// within the pixel budget; a fixed size (both sides above 0) replaces it.
Size PreSize(Size render, float scale, double pixelBudget, int fixedW, int fixedH);
} // namespace fx
