/*
 * Turns the text of a performance log into reports grouped by plug-in instance. ReadPerfLog passes
 * each non-blank line to ParsePerfLine, which reads the fixed-width stamp, finds the size field,
 * takes what lies between as the name and scans the numbers after it. A line that passes joins the
 * best matching run by name, size and timing, or opens a new one; the rest are counted as skipped.
 */
#include "core/PerfLogRead.h"

#include <cmath>
#include <cstdio>
#include <istream>

namespace fxhost
{
namespace
{
constexpr double kReportSeconds = 5; // the module writes a line this often
constexpr double kMinGap = 4;        // stamps are whole seconds
constexpr double kMaxGap = 120;      // beyond this a new run starts
constexpr size_t kLongestLine = 400; // anything longer is not a report

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long DaysFromCivil(int y, int m, int d)
{
    // Years are counted from March, so a leap day falls at the end. For 1970-01-01 y becomes 1969,
    // era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool ParseStamp(const std::string& line, PerfReport& r)
{
    int y, mo, d, h, mi, s, used = 0;
    // The widths in the format are only upper limits, so "2026-1-2 ..." would scan too; requiring
    // exactly 19 characters rejects it.
    if (line.size() < 19 ||
        std::sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) !=
            6 ||
        used != 19)
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
    r.stamp = line.substr(0, 19);
    r.time = DaysFromCivil(y, mo, d) * 86400.0 + h * 3600.0 + mi * 60.0 + s;
    return true;
}

std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Where the "WxH" field starts: the last word before " scale ".
size_t SizeField(const std::string& line)
{
    const size_t scale = line.find(" scale ", 19);
    if (scale == std::string::npos) return std::string::npos;
    // The name may contain spaces, so the size is found backwards from " scale ": skip the
    // padding, then take the word up to the space before it.
    size_t end = line.find_last_not_of(' ', scale);
    if (end == std::string::npos || end < 19) return std::string::npos;
    const size_t start = line.find_last_of(' ', end);
    return start == std::string::npos || start < 19 ? std::string::npos : start + 1;
}

bool Finite(const PerfReport& r)
{
    // sscanf also accepts "nan" and "inf", which would spoil the axes. A GPU time of -1 passes, as
    // it means no timing.
    for (double v : {r.scale, r.fps, r.gpuAvg, r.gpuMax, r.cpuAvg, r.cpuMax})
        if (!std::isfinite(v)) return false;
    return r.width > 0 && r.height > 0 && r.fps >= 0;
}
} // namespace

bool ParsePerfLine(const std::string& raw, std::string& name, PerfReport& r)
{
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    // On a false return name and r may already be partly filled, so use them only after true.
    if (line.size() > kLongestLine || !ParseStamp(line, r)) return false;
    const size_t field = SizeField(line);
    if (field == std::string::npos) return false;
    name = Trim(line.substr(19, field - 19));
    int used = 0;
    const int n = std::sscanf(
        line.c_str() + field,
        "%dx%d scale %lf%% %lf fps gpu %lf ms (max %lf) cpu %lf ms (max %lf)%n", &r.width,
        &r.height, &r.scale, &r.fps, &r.gpuAvg, &r.gpuMax, &r.cpuAvg, &r.cpuMax, &used);
    // A cut line stops before the last ")": all eight numbers and the end.
    return n == 8 && field + static_cast<size_t>(used) == line.size() && !name.empty() && Finite(r);
}

PerfLogContents ReadPerfLog(std::istream& in)
{
    PerfLogContents log;
    std::string line, name;
    while (std::getline(in, line))
    {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        ++log.lines;
        PerfReport r;
        if (!ParsePerfLine(line, name, r))
        {
            ++log.skipped;
            continue;
        }
        PerfRun* best = nullptr;
        for (PerfRun& run : log.runs)
        {
            // back() is valid because each run gets its first report in the same pass that creates
            // it.
            if (run.name != name || run.width != r.width || run.height != r.height) continue;
            const double gap = r.time - run.reports.back().time;
            // A stamp earlier than the run's last one gives a negative gap and is refused here
            // too.
            if (gap < kMinGap || gap > kMaxGap) continue;
            const double prior = best ? r.time - best->reports.back().time : 0;
            // With last reports at 100 and 103 s, a line at 108 s has gaps of 8 and 5, so it joins
            // the second run. On a tie the earlier run keeps it.
            if (!best || std::fabs(gap - kReportSeconds) < std::fabs(prior - kReportSeconds))
                best = &run;
        }
        if (!best)
        {
            log.runs.push_back({name, r.width, r.height, {}});
            // Taken after push_back, which may move the runs.
            best = &log.runs.back();
        }
        best->reports.push_back(r);
    }
    return log;
}
} // namespace fxhost
