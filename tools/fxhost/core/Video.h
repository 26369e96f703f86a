#pragma once
// Pictures in and out of the host, through the ffmpeg command-line programs.
// Every frame crossing these classes is premultiplied RGBA8 with rows
// bottom-up (OpenGL order).
//
// Sources: the built-in scene, or any file ffmpeg reads (a video, or a still
// picture that then repeats). Sinks: a PNG of the last frame, a numbered PNG
// sequence ("frame_%04d.png"), or a video (.mp4, .mov, .mkv, .webm, .avi,
// .gif). Sinks write under temporary names and move them into place only when
// everything succeeded, so a failure leaves nothing half-written.
#include "core/Scene.h"
#include "core/Subprocess.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fxhost
{
class FrameSource
{
  public:
    virtual ~FrameSource() = default;
    // Fills `rgba` (width * height * 4) with the frame at `time`.
    virtual bool Next(double time, uint8_t* rgba, std::string& error) = 0;
};

class SceneSource : public FrameSource
{
  public:
    SceneSource(int width, int height, SceneAlpha alpha) : scene(width, height, alpha) {}
    bool Next(double time, uint8_t* rgba, std::string& error) override;

  private:
    Scene scene;
};

// Decodes a file with ffmpeg, scaled to width x height and resampled to fps.
// The first frame is decoded by Open, so an unreadable input fails there.
// When the input ends (a still picture after its one frame) the last frame
// repeats.
class FileSource : public FrameSource
{
  public:
    bool Open(const std::string& path, int width, int height, double fps, int maxFrames,
              std::string& error);
    bool Next(double time, uint8_t* rgba, std::string& error) override;
    int FramesDecoded() const { return decoded; }
    bool Ended() const { return ended; }

  private:
    bool ReadFrame();
    Subprocess ffmpeg;
    std::string path;
    int width = 0, height = 0, decoded = 0, handedOut = 0;
    bool ended = false;
    std::vector<uint8_t> raw, last;
};

// The size of the first video stream of a file, via ffprobe.
bool ProbeVideoSize(const std::string& path, int& width, int& height, std::string& error);

// Turns top-down straight RGBA into bottom-up premultiplied RGBA.
void PremultiplyAndFlip(const uint8_t* topDown, int width, int height, uint8_t* bottomUp);

enum class OutputKind
{
    Unknown,
    Png,
    PngSequence,
    Video,
};

// What a file name asks for. A sequence has exactly one "%d" or "%0Nd" (and
// "%%" for a literal percent sign) and ends in ".png".
OutputKind ClassifyOutput(const std::string& path);

class FrameSink
{
  public:
    virtual ~FrameSink() = default;
    // Prepares the output (creating missing parent folders).
    virtual bool Open(int width, int height, double fps, std::string& error) = 0;
    // True when every frame must be handed over, not just the last one.
    virtual bool WantsEveryFrame() const = 0;
    virtual bool Write(const uint8_t* rgba, std::string& error) = 0;
    // Moves the result into place; on failure nothing is left behind.
    virtual bool Commit(std::string& error) = 0;
    // Removes everything written so far (before Commit).
    virtual void Abort() = 0;
    // Removes the committed result again (after Commit).
    virtual void Revoke() = 0;
    // A one-line description for the user, e.g. the path.
    virtual std::string Describe() const = 0;
};

// A sink for `path`, or null with `error` set when the name says nothing we
// can write.
std::unique_ptr<FrameSink> MakeSink(const std::string& path, std::string& error);

// Writes one bottom-up RGBA8 frame as a top-down PNG (directly, no temporary).
bool WritePng(const std::string& path, const uint8_t* rgba, int width, int height);
// The same for rows already top-down.
bool WritePngTopDown(const std::string& path, const uint8_t* rgba, int width, int height);

// Creates the parent folders of `path` as needed.
bool MakeParentDirs(const std::string& path, std::string& error);
} // namespace fxhost
