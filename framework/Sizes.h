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
} // namespace fx
