#pragma once
// Stage timer report: with FX_PASS_TIMES in the environment, the GPU time of
// each frame-loop stage is measured with elapsed-time queries and the
// averages over 30 frames are printed to standard error:
//   "passes ms: stab ... fields ... hist ... pre ... state ... main ... blit ... debris ..."
// and, on the line after it, the passes inside the stages, each the GPU time
// from the mark before it to its own mark (timestamp queries):
//   "pass ms: mask ... blur ... fieldstab ... physgrad ... physics ..."
// The queries are created once, in the first context that renders, and live
// until the module unloads. Off (the default) it costs one branch per stage. Reading the results
// waits for the GPU, so it is a diagnostic, never on in a show.
namespace fx
{
enum Stage
{
    kStageStab = 0,
    kStageFields,
    kStageHist,
    kStagePre,
    kStageState,
    kStageMain,
    kStageBlit,
    kStageDebris,
    kStageCount
};

class PassTiming
{
  public:
    static bool Enabled();
    // Ends the open stage query and begins stage i.
    static void StageBegin(int stage);
    // The GPU work issued since the previous mark of this frame belongs to
    // `pass` (a string that lives as long as the module). A mark with a null
    // name only sets where the next pass starts.
    static void Mark(const char* pass);
    // Ends the open query, collects this frame's results, prints every 30 frames.
    static void FrameReport();
};
} // namespace fx
