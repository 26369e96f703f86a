/*
 * Measures GPU time in two ways and prints averages over 30 frames: one elapsed-time query per
 * stage, and timestamps whose differences are credited to named passes. StageBegin and Mark only
 * issue queries while the frame is drawn; FrameReport, called once at its end, reads them all and
 * adds them to the sums. Everything is kept in one static Timers, shared by all callers in the
 * process.
 */
#include "framework/PassTiming.h"

#include "platform/Platform.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

namespace fx
{
namespace
{
constexpr int kMaxMarks = 32;  // timestamps in one frame
constexpr int kMaxPasses = 24; // pass names in the report

struct Timers
{
    GLuint queries[kStageCount] = {};
    bool created = false;
    // Stage whose query is running, or -1. GL allows a single active GL_TIME_ELAPSED query, so it
    // has to be ended before another begins.
    int open = -1;
    bool ran[kStageCount] = {};
    double sums[kStageCount] = {};
    int frames = 0;

    // This frame's marks, in order.
    GLuint marks[kMaxMarks] = {};
    const char* markNames[kMaxMarks] = {};
    int markCount = 0;
    // The report's passes, in the order they first showed.
    const char* passNames[kMaxPasses] = {};
    double passSums[kMaxPasses] = {};
    int passCount = 0;
};

Timers& State()
{
    static Timers t;
    return t;
}

void Create(Timers& t)
{
    if (t.created) return;
    glGenQueries(kStageCount, t.queries);
    glGenQueries(kMaxMarks, t.marks);
    t.created = true;
}

// Looks a pass up by name and adds it when new. The text is compared too, because equal literals
// may have different addresses. Once all 24 entries are taken, further names share the last sum.
double& PassSum(Timers& t, const char* name)
{
    for (int i = 0; i < t.passCount; ++i)
        if (t.passNames[i] == name || std::strcmp(t.passNames[i], name) == 0) return t.passSums[i];
    if (t.passCount == kMaxPasses) return t.passSums[kMaxPasses - 1];
    t.passNames[t.passCount] = name;
    return t.passSums[t.passCount++];
}

// Adds this frame's mark-to-mark times to the pass sums.
void CollectMarks(Timers& t)
{
    GLuint64 previous = 0;
    for (int i = 0; i < t.markCount; ++i)
    {
        GLuint64 ns = 0;
        glGetQueryObjectui64v(t.marks[i], GL_QUERY_RESULT, &ns); // waits: diagnostics only
        // Marks at 1,000,000 ns and 3,500,000 ns add 2.5 ms to the second one's pass. The first
        // mark has nothing before it and serves only as a start. The unsigned difference would
        // wrap if the time ran backwards, hence the comparison.
        if (i > 0 && t.markNames[i] && ns >= previous)
            PassSum(t, t.markNames[i]) += static_cast<double>(ns - previous) / 1e6;
        previous = ns;
    }
    t.markCount = 0;
}

void PrintPasses(Timers& t, int frames)
{
    if (t.passCount == 0) return;
    std::fprintf(stderr, "pass ms:");
    for (int i = 0; i < t.passCount; ++i)
    {
        std::fprintf(stderr, " %s %.3f", t.passNames[i], t.passSums[i] / frames);
        // The names stay, so later reports keep the same order and a pass that did not run prints
        // 0.000.
        t.passSums[i] = 0;
    }
    std::fprintf(stderr, "\n");
}
} // namespace

bool PassTiming::Enabled()
{
    // Evaluated on the first call only; changing the environment afterwards has no effect.
    static const bool on = []
    {
        bool found = false;
        fxplat::GetEnv("FX_PASS_TIMES", &found);
        return found;
    }();
    return on;
}

void PassTiming::StageBegin(int stage)
{
    if (!Enabled() || stage < 0 || stage >= kStageCount) return;
    Timers& t = State();
    Create(t);
    if (t.open >= 0) glEndQuery(GL_TIME_ELAPSED);
    glBeginQuery(GL_TIME_ELAPSED, t.queries[stage]);
    // Tells FrameReport which queries hold a result. Beginning a stage again in the same frame
    // restarts its query, so only the last stretch would count.
    t.ran[stage] = true;
    t.open = stage;
}

void PassTiming::Mark(const char* pass)
{
    if (!Enabled()) return;
    Timers& t = State();
    Create(t);
    // Marks past the 32nd are dropped until FrameReport empties the list.
    if (t.markCount == kMaxMarks) return;
    glQueryCounter(t.marks[t.markCount], GL_TIMESTAMP);
    t.markNames[t.markCount++] = pass;
}

void PassTiming::FrameReport()
{
    if (!Enabled()) return;
    Timers& t = State();
    if (t.open >= 0) glEndQuery(GL_TIME_ELAPSED);
    t.open = -1;
    for (int i = 0; i < kStageCount; ++i)
    {
        if (!t.ran[i]) continue;
        GLuint64 ns = 0;
        glGetQueryObjectui64v(t.queries[i], GL_QUERY_RESULT, &ns); // waits: diagnostics only
        t.sums[i] += static_cast<double>(ns) / 1e6;
        t.ran[i] = false;
    }
    CollectMarks(t);
    // The sums are divided by 30 whether or not a stage ran in each frame: 2 ms in 15 of them
    // shows as 1.000.
    if (++t.frames % 30 != 0) return;
    std::fprintf(stderr,
                 "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f "
                 "blit %.3f debris %.3f\n",
                 t.sums[0] / 30, t.sums[1] / 30, t.sums[2] / 30, t.sums[3] / 30, t.sums[4] / 30,
                 t.sums[5] / 30, t.sums[6] / 30, t.sums[7] / 30);
    for (double& s : t.sums)
        s = 0;
    PrintPasses(t, 30);
}
} // namespace fx
