/*
 * Draws performance runs as charts stacked in one picture, each in a band of kHeight pixels.
 * DrawPerfCharts picks the latest runs, AxesOf works out what each chart spans, and DrawChart lays
 * out an fps panel above a milliseconds panel with the same time axis. Grid and data lines both
 * get their pixels from Panel, so they line up. The axes also go back to the caller, who can
 * report the same figures that were drawn.
 */
#include "core/PerfPlot.h"

#include "core/LabelFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fxhost
{
namespace
{
constexpr int kWidth = 960, kHeight = 420;
constexpr int kLeft = 70, kRight = 20;
constexpr int kFpsTop = 44, kFpsHeight = 120;
constexpr int kMsTop = 184, kMsHeight = 170;
constexpr double kBreakSeconds = 12; // a longer gap between reports breaks the line

const Rgb kInk{50, 50, 50}, kGrid{222, 222, 222}, kPanel{250, 250, 250};
const Rgb kFps{44, 160, 44};
const Rgb kGpuAvg{31, 119, 180}, kGpuMax{150, 196, 230};
const Rgb kCpuAvg{230, 85, 13}, kCpuMax{250, 180, 120};

// Maps time and value to pixels inside one rectangle. Both mappings divide, so t1 must be above t0
// and top above 0; AxesOf provides for both. Y is clamped to the panel and grows downwards, X is
// not clamped.
struct Panel
{
    int x, y, w, h;
    double t0, t1, top;
    float X(double t) const { return float(x + (t - t0) / (t1 - t0) * w); }
    float Y(double v) const { return float(y + h - std::clamp(v / top, 0.0, 1.0) * h); }
};

// A round step (1, 2 or 5 times a power of ten) that cuts `span` into at most
// about `parts` pieces.
double RoundStep(double span, int parts)
{
    // The lower bound keeps log10 away from zero. A span of 104 in 4 parts gives raw 26 and power
    // 10; 10 and 20 are too small, so the step is 50.
    const double raw = std::max(span, 1e-9) / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

// The axis top: the largest value and a little room, rounded up to a step;
// never 0.
double AxisTop(double largest)
{
    // Written as a negation so that NaN also ends up with a top of 1.
    if (!(largest > 0)) return 1;
    largest *= 1.04;
    const double step = RoundStep(largest, 4);
    // For 60 the value with room is 62.4 and the step 20, so the top is 80. The small subtraction
    // stops a rounding error from adding a whole step.
    return std::ceil(largest / step - 1e-9) * step;
}

double TimeStep(double span)
{
    // Takes the first step that gives at most 8 intervals: 60 s is 12 steps of 5 but 6 of 10, so
    // 10 is used. Spans over 48 hours get 12-hour steps, however many that makes.
    for (double s : {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600})
        if (span / s <= 8) return s;
    return 43200;
}

std::string ClockText(double t)
{
    // The second fmod brings a negative time into the day as well.
    const long s = static_cast<long>(std::fmod(std::fmod(t, 86400.0) + 86400.0, 86400.0));
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

std::string Number(double v)
{
    char text[32];
    // Whole numbers and values from 100 up print without decimals, others with one: 3, 2.5, 250.
    std::snprintf(text, sizeof text, v >= 100 || v == std::floor(v) ? "%.0f" : "%.1f", v);
    return text;
}

void DrawPanelFrame(Canvas& c, const Panel& p, const std::string& unit, bool timeLabels)
{
    c.Fill(p.x, p.y, p.w, p.h, kPanel);
    const double vStep = RoundStep(p.top, 4);
    // Adding up steps gathers rounding error; the tolerance keeps the line at the very top from
    // being lost.
    for (double v = 0; v <= p.top + vStep * 1e-6; v += vStep)
    {
        const int y = static_cast<int>(std::lround(p.Y(v)));
        c.Fill(p.x, y, p.w, 1, kGrid);
        const std::string label = Number(v);
        DrawText(c, p.x - 6 - TextWidth(label, 12), y - 7, 12, label, kInk);
    }
    const double tStep = TimeStep(p.t1 - p.t0);
    // Starts at the first multiple of the step inside the axis. The steps divide a day evenly, so
    // the labels fall on round clock times: from 01:23:43 with a step of 10 s the first is
    // 01:23:50.
    for (double t = std::ceil(p.t0 / tStep) * tStep; t <= p.t1 + 1e-6; t += tStep)
    {
        const int x = static_cast<int>(std::lround(p.X(t)));
        c.Fill(x, p.y, 1, p.h, kGrid);
        if (!timeLabels) continue;
        const std::string label = ClockText(t);
        const float w = TextWidth(label, 12);
        // Centred on its grid line, but pushed inwards where it would run off the picture.
        DrawText(c, std::clamp(x - w / 2, 0.0f, kWidth - w), p.y + p.h + 3, 12, label, kInk);
    }
    // Drawn after the grid so that the grid lines do not cut into the border.
    c.Frame(p.x, p.y, p.w, p.h, {160, 160, 160});
    DrawText(c, 8, p.y - 2, 12, unit, kInk);
}

// One value of every report, joined by a line; -1 (no value) and long gaps
// break the line. Single points (and all points of a short run) get a dot.
template <typename Get>
void DrawSeries(Canvas& c, const Panel& p, const std::vector<PerfReport>& rs, Get get, Rgb colour)
{
    const bool dots = rs.size() <= 40;
    for (size_t i = 0; i < rs.size(); ++i)
    {
        const double v = get(rs[i]);
        if (v < 0) continue;
        const float x = p.X(rs[i].time), y = p.Y(v);
        const bool joined =
            i > 0 && get(rs[i - 1]) >= 0 && rs[i].time - rs[i - 1].time <= kBreakSeconds;
        if (joined) c.Line(p.X(rs[i - 1].time), p.Y(get(rs[i - 1])), x, y, colour, 2);
        // A point with no line on either side would leave no mark at all, so it gets a dot even in
        // a long run.
        const bool alone = !joined && (i + 1 >= rs.size() || get(rs[i + 1]) < 0 ||
                                       rs[i + 1].time - rs[i].time > kBreakSeconds);
        if (dots || alone) c.Line(x, y, x, y, colour, 5);
    }
}

void DrawLegend(Canvas& c, int y)
{
    const std::pair<const char*, Rgb> items[] = {{"fps", kFps},
                                                 {"GPU avg ms", kGpuAvg},
                                                 {"GPU worst ms", kGpuMax},
                                                 {"CPU avg ms", kCpuAvg},
                                                 {"CPU worst ms", kCpuMax}};
    float x = kLeft;
    for (const auto& [label, colour] : items)
    {
        c.Line(x, y + 7.5f, x + 18, y + 7.5f, colour, 3);
        // DrawText returns where the label ended, and the next entry starts 22 pixels after that.
        x = DrawText(c, x + 24, y, 13, label, kInk) + 22;
    }
}

std::string Title(const PerfRun& run)
{
    // Needs at least one report, as AxesOf does; DrawPerfCharts passes over empty runs before
    // calling either.
    double lo = run.reports.front().scale, hi = lo;
    for (const PerfReport& r : run.reports)
    {
        lo = std::min(lo, r.scale);
        hi = std::max(hi, r.scale);
    }
    const std::string scale = lo == hi ? Number(lo) + "%" : Number(lo) + "-" + Number(hi) + "%";
    const PerfReport &a = run.reports.front(), &b = run.reports.back();
    // The first 10 characters of a stamp are the date. When both match, the end is shown from
    // character 11 on, as a time only.
    const bool sameDay = a.stamp.compare(0, 10, b.stamp, 0, 10) == 0;
    return run.name + "   " + std::to_string(run.width) + "x" + std::to_string(run.height) +
           "   scale " + scale + "   " + a.stamp + " to " +
           (sameDay ? b.stamp.substr(11) : b.stamp) + "   (" + std::to_string(run.reports.size()) +
           " reports)";
}

ChartAxes AxesOf(const PerfRun& run)
{
    ChartAxes a;
    a.timeFrom = run.reports.front().time;
    // A run with a single report would span no time and make Panel::X divide by zero, so the axis
    // covers at least 5 seconds.
    a.timeTo = std::max(run.reports.back().time, a.timeFrom + 5);
    double fps = 0, ms = 0;
    for (const PerfReport& r : run.reports)
    {
        fps = std::max(fps, r.fps);
        // A missing GPU time is -1 and cannot raise the maximum, which starts at 0.
        ms = std::max({ms, r.gpuAvg, r.gpuMax, r.cpuAvg, r.cpuMax});
    }
    a.fpsTop = AxisTop(fps);
    a.msTop = AxisTop(ms);
    return a;
}

void DrawChart(Canvas& c, int top, const PerfRun& run, const ChartAxes& a)
{
    DrawText(c, kLeft, top + 10, 16, FitText(Title(run), 16, kWidth - kLeft - kRight), kInk);
    const int w = kWidth - kLeft - kRight;
    const Panel fps{kLeft, top + kFpsTop, w, kFpsHeight, a.timeFrom, a.timeTo, a.fpsTop};
    const Panel ms{kLeft, top + kMsTop, w, kMsHeight, a.timeFrom, a.timeTo, a.msTop};
    DrawPanelFrame(c, fps, "fps", false);
    DrawPanelFrame(c, ms, "ms", true);
    const auto& rs = run.reports;
    DrawSeries(
        c, fps, rs, [](const PerfReport& r) { return r.fps; }, kFps);
    // The worst values are drawn before the averages, so the averages stay visible where the lines
    // cross.
    DrawSeries(
        c, ms, rs, [](const PerfReport& r) { return r.gpuMax; }, kGpuMax);
    DrawSeries(
        c, ms, rs, [](const PerfReport& r) { return r.cpuMax; }, kCpuMax);
    DrawSeries(
        c, ms, rs, [](const PerfReport& r) { return r.gpuAvg; }, kGpuAvg);
    DrawSeries(
        c, ms, rs, [](const PerfReport& r) { return r.cpuAvg; }, kCpuAvg);
    DrawLegend(c, top + kMsTop + kMsHeight + 24);
    c.Fill(0, top + kHeight - 1, kWidth, 1, kGrid);
}
} // namespace

Canvas DrawPerfCharts(const std::vector<PerfRun>& runs, std::vector<ChartAxes>& axes)
{
    // With 15 runs and a limit of 12 this is 3, so the earliest three are left out.
    const size_t first = runs.size() > kMaxCharts ? runs.size() - kMaxCharts : 0;
    const int count = static_cast<int>(runs.size() - first);
    // Without runs the picture is still one chart high, never zero.
    Canvas canvas(kWidth, kHeight * std::max(count, 1), {255, 255, 255});
    axes.clear();
    for (size_t i = first; i < runs.size(); ++i)
    {
        // An empty run leaves its band blank and adds no axes, so axes matches the drawn runs one
        // to one only when none is empty.
        if (runs[i].reports.empty()) continue;
        axes.push_back(AxesOf(runs[i]));
        DrawChart(canvas, kHeight * static_cast<int>(i - first), runs[i], axes.back());
    }
    return canvas;
}
} // namespace fxhost
