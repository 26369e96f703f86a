#pragma once
// A spy on the GL calls a module makes while a frame is processed.
//
// Two ways in. The GL 1.1 functions (glFinish, glReadPixels, glGetTexImage,
// glGenTextures, glDrawArrays) are plain exports of the GL library: the test binary is
// linked with its symbols exported, so its own definitions of them come first
// for every module it loads, and they forward to the real ones. Newer entry
// points are GLEW function pointers, shared globals of libGLEW that every
// module reads; Installed swaps them for logging wrappers and puts them back.
//
// Only calls made inside a Frame (between Begin and End) are recorded; the
// host's own pixel read-back for checking results is not part of a frame.
#include <GL/glew.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace glspy
{
// A draw made inside a frame: the program in use, the viewport's size and
// whether the scissor test was on.
struct Draw
{
    GLuint program = 0;
    int viewportW = 0, viewportH = 0;
    bool scissor = false;
};

struct Record
{
    // Calls that make the CPU wait for the GPU, described one per entry.
    std::vector<std::string> blocking;
    int readPixelsIntoBuffer = 0;
    int waitPolls = 0;       // glClientWaitSync with timeout 0
    int waitSignalled = 0;   // ... that returned signalled
    int mapsAfterSignal = 0; // buffer maps whose read-back fence had signalled
    int fences = 0;
    int genTextures = 0;
    int genFramebuffers = 0;
    int genBuffers = 0;
    int genQueries = 0;
    int timestamps = 0;      // glQueryCounter calls
    int queryPolls = 0;      // availability asked
    int queryReadsReady = 0; // results read after they were reported available
    int deletedQueries = 0;  // counted outside frames too (GL release)
    std::vector<Draw> draws; // glDrawArrays calls
};

// Replaces the GLEW pointers while alive. Create it after the instances it
// watches are instantiated: a module's first GL initialisation runs glewInit,
// which would reload the real pointers.
class Installed
{
  public:
    Installed();
    ~Installed();
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
};

// Frame brackets and the record of everything seen inside them.
void Begin();
void End();
Record& Seen();
void Reset();

// The next n polls of a fence answer "still in flight" without asking the
// driver: a read-back that completes late.
void HoldFences(int n);

// The next n polls of a query's availability answer "not yet" without
// asking the driver: GPU timings that come back late (0 lets them through).
void HoldQueries(int n);

// The nth framebuffer completeness check made inside a frame from now on
// (1 = the next one) answers "incomplete attachment".
void FailFramebufferCheck(int nth);

// Scope of one processed frame.
struct Frame
{
    Frame() { Begin(); }
    ~Frame() { End(); }
};
} // namespace glspy
