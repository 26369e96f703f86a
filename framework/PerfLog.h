#pragma once
// The performance log of one effect instance: whole-frame GPU and CPU time,
// summed over 5-second windows and appended as one line to "perf.log" in the
// log folder (PerfSwitch.h says when it is on and where the file goes):
//
//   2026-12-14 01:23:43  Veyra HeatSweep     640x360   scale 100%    1.6 fps
//       gpu 682.93 ms (max 787.60)  cpu 278.68 ms (max 398.66)
//
// (one line in the file, from llvmpipe). The GPU time comes from a ring of four timestamp
// query pairs read only once their results are available, so logging never
// waits for the GPU; when all four are still in flight a frame goes
// unmeasured on the GPU (its CPU time still counts). A window in which no GPU
// result came back shows -1.00.
//
// The frame loop calls FrameStart right after reading the host viewport,
// FrameEnd last, and ReleaseGL from its own ReleaseGL.
#include <GL/glew.h>

#include <cstddef>
#include <string>

namespace fx
{
// The values of one line of perf.log.
struct PerfLine
{
    const char* timestamp; // "%Y-%m-%d %H:%M:%S", local time
    const char* name;      // plug-in name
    int width, height;     // host viewport
    float scale;           // render scale of the frame
    double fps;
    double gpuAvg, gpuMax; // ms; gpuAvg -1 without GPU samples
    double cpuAvg, cpuMax; // ms
};
// Writes the line, with its line feed, into `out`; returns its length.
int FormatPerfLine(char* out, size_t size, const PerfLine& line);

class PerfLog
{
  public:
    void FrameStart();
    void FrameEnd(int width, int height, float scale);
    // Deletes the timestamp queries; the next logged frame makes new ones.
    void ReleaseGL();

    bool On() const { return on; }

  private:
    static constexpr int kPairs = 4;

    void ResetWindow(double now);
    void CollectResults();
    void Report(double now, int width, int height, float scale);

    bool on = false;
    bool queriesCreated = false;
    GLuint startQuery[kPairs] = {};
    GLuint endQuery[kPairs] = {};
    bool pending[kPairs] = {};
    int ring = 0;
    double nextCheck = 0.0;
    double nextReport = 0.0, windowStart = 0.0;
    double frameStart = 0.0;
    double cpuSum = 0.0, cpuMax = 0.0;
    double gpuSum = 0.0, gpuMax = 0.0;
    int frames = 0, gpuSamples = 0;
    std::string folder;
    std::string path; // folder + "perf.log", kept between reports
};
} // namespace fx
