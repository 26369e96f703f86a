#include "framework/PassTiming.h"

#include "platform/Platform.h"

#include <GL/glew.h>

#include <cstdio>

namespace fx
{
namespace
{
struct Timers
{
    GLuint queries[kStageCount] = {};
    bool created = false;
    int open = -1;
    bool ran[kStageCount] = {};
    double sums[kStageCount] = {};
    int frames = 0;
};

Timers& State()
{
    static Timers t;
    return t;
}
} // namespace

bool PassTiming::Enabled()
{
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
    if (!t.created)
    {
        glGenQueries(kStageCount, t.queries);
        t.created = true;
    }
    if (t.open >= 0) glEndQuery(GL_TIME_ELAPSED);
    glBeginQuery(GL_TIME_ELAPSED, t.queries[stage]);
    t.ran[stage] = true;
    t.open = stage;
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
    if (++t.frames % 30 != 0) return;
    std::fprintf(stderr,
                 "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f "
                 "blit %.3f debris %.3f\n",
                 t.sums[0] / 30, t.sums[1] / 30, t.sums[2] / 30, t.sums[3] / 30, t.sums[4] / 30,
                 t.sums[5] / 30, t.sums[6] / 30, t.sums[7] / 30);
    for (double& s : t.sums)
        s = 0;
}
} // namespace fx
