/*
 * Times the whole frames of one instance and appends a line of averages to the log for each
 * window. FrameStart asks the switch, collects finished GPU results and stamps the start; FrameEnd
 * stamps the end, adds the CPU time and calls Report when the window is over. GPU results arrive
 * some frames late, so the pending flags track which query pairs are still to be read. The two
 * calls must come in pairs, with the GL context current.
 */
#include "framework/PerfLog.h"

#include "ffgl/FFGLPluginInfo.h"
#include "framework/PerfSwitch.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace fx
{
namespace
{
bool Available(GLuint query)
{
    GLuint ready = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &ready);
    return ready != 0;
}

// The plug-in name: a 16-byte field, not necessarily terminated.
void PluginName(char (&out)[17])
{
    out[0] = '\0';
    const CFFGLPluginInfo* info = CFFGLPluginInfo::Registered();
    if (!info) return;
    std::memcpy(out, info->GetPluginInfo()->PluginName, 16);
    out[16] = '\0';
}
} // namespace

int FormatPerfLine(char* out, size_t size, const PerfLine& l)
{
    const int n = std::snprintf(out, size,
                                "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max "
                                "%6.2f)  cpu %5.2f ms (max %5.2f)\n",
                                l.timestamp, l.name, l.width, l.height, l.scale * 100.0, l.fps,
                                l.gpuAvg, l.gpuMax, l.cpuAvg, l.cpuMax);
    // snprintf returns the length the full line would have had. With a 512-byte buffer, a line of
    // 600 is cut and 511 is returned, which is what Report may write out.
    return n < 0 ? 0 : std::min(n, static_cast<int>(size) - 1);
}

// Leaves pending query pairs alone: a result still in flight counts in the window in which it
// arrives. That is why gpuSamples is kept apart from frames.
void PerfLog::ResetWindow(double now)
{
    frames = gpuSamples = 0;
    cpuSum = cpuMax = gpuSum = gpuMax = 0.0;
    windowStart = now;
    nextReport = now + kPerfReportInterval;
}

void PerfLog::FrameStart()
{
    const double now = PerfNow();
    if (now >= nextCheck)
    {
        nextCheck = now + kPerfCheckInterval;
        if (!PerfSwitchCheck(now, folder))
        {
            on = false;
            return;
        }
        // Only the change from off to on starts a new window; otherwise each check would throw
        // away the sums gathered so far.
        if (!on)
        {
            ResetWindow(now);
            on = true;
        }
    }
    if (!on) return;

    frameStart = now;
    if (!queriesCreated)
    {
        glGenQueries(kPairs, startQuery);
        glGenQueries(kPairs, endQuery);
        queriesCreated = true;
    }
    CollectResults();
    // Reusing a pending pair would lose its unread result. FrameEnd tests the same flag before it
    // moves the ring on, so a frame stamps both queries of a pair or neither.
    if (!pending[ring]) glQueryCounter(startQuery[ring], GL_TIMESTAMP);
}

// Reads the pairs whose results are in; never waits for one that is not.
void PerfLog::CollectResults()
{
    for (int i = 0; i < kPairs; ++i)
    {
        if (!pending[i] || !Available(endQuery[i]) || !Available(startQuery[i])) continue;
        GLuint64 start = 0, end = 0;
        glGetQueryObjectui64v(startQuery[i], GL_QUERY_RESULT, &start);
        glGetQueryObjectui64v(endQuery[i], GL_QUERY_RESULT, &end);
        pending[i] = false;
        if (end <= start) continue; // a pair out of order says nothing
        const double ms = static_cast<double>(end - start) / 1e6;
        gpuSum += ms;
        gpuMax = std::max(gpuMax, ms);
        ++gpuSamples;
    }
}

void PerfLog::FrameEnd(int width, int height, float scale)
{
    if (!on) return;
    const double now = PerfNow();
    if (!pending[ring])
    {
        glQueryCounter(endQuery[ring], GL_TIMESTAMP);
        pending[ring] = true;
        ring = (ring + 1) % kPairs;
    }
    // Seconds to milliseconds. The start was taken on entry to FrameStart, so collecting the GPU
    // results is included.
    const double cpu = (now - frameStart) * 1000.0;
    cpuSum += cpu;
    cpuMax = std::max(cpuMax, cpu);
    ++frames;
    if (now >= nextReport) Report(now, width, height, scale);
}

void PerfLog::Report(double now, int width, int height, float scale)
{
    const std::tm local = fxplat::LocalTimeNow();
    char stamp[32];
    // When strftime returns 0 the contents of the buffer are undefined, so it is made an empty
    // string.
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local) == 0) stamp[0] = '\0';
    char name[17];
    PluginName(name);

    PerfLine l{};
    l.timestamp = stamp;
    l.name = name;
    l.width = width;
    l.height = height;
    l.scale = scale;
    // Uses the real length of the window, which ends with the first frame to finish after the 5 s:
    // 8 frames in 5.2 s give 1.5 fps. The lower bound prevents a division by zero.
    l.fps = frames / std::max(now - windowStart, 0.001);
    l.gpuAvg = gpuSamples > 0 ? gpuSum / gpuSamples : -1.0;
    l.gpuMax = gpuMax;
    l.cpuAvg = cpuSum / std::max(frames, 1);
    l.cpuMax = cpuMax;
    char text[512];
    const int n = FormatPerfLine(text, sizeof text, l);

    // Binary mode: the line feed is written as it is. One write per line, so
    // lines of several instances never mix.
    path.assign(folder).append(kPerfLogName);
    // Opened for each report and closed again, so the file is not held between lines. If it cannot
    // be opened, this window's figures are dropped and logging goes on.
    if (FILE* f = fxplat::OpenFile(path, "ab"))
    {
        std::fwrite(text, 1, static_cast<size_t>(n), f);
        std::fclose(f);
    }
    ResetWindow(now);
}

// Needs the context that made the queries. Results in flight are given up, while the window's sums
// stay. The ring index can keep its value, since with no pair pending any slot will do as the next
// one.
void PerfLog::ReleaseGL()
{
    if (queriesCreated)
    {
        glDeleteQueries(kPairs, startQuery);
        glDeleteQueries(kPairs, endQuery);
    }
    queriesCreated = false;
    std::fill(std::begin(startQuery), std::end(startQuery), 0u);
    std::fill(std::begin(endQuery), std::end(endQuery), 0u);
    std::fill(std::begin(pending), std::end(pending), false);
}
} // namespace fx
