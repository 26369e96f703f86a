#pragma once
// Pictures for the live window: the built-in scene, a clip that loops, a
// still, or a camera. Every frame is premultiplied RGBA8, rows bottom-up, at
// the source's fixed size.
#include "core/Subprocess.h"
#include "core/Video.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fxhost
{
// A file decoded by ffmpeg that starts again from its first frame when it
// ends (a still picture simply repeats).
class LoopingFileSource : public FrameSource
{
  public:
    bool Open(const std::string& path, int width, int height, double fps, std::string& error);
    bool Next(double time, uint8_t* rgba, std::string& error) override;

  private:
    std::unique_ptr<FileSource> file;
    std::string path;
    int width = 0, height = 0;
    double fps = 30;
};

// A camera (/dev/videoN) read by ffmpeg on a thread of its own; Next hands
// out the newest frame and never waits for the camera.
class CameraSource : public FrameSource
{
  public:
    ~CameraSource() override;
    // Fails with a one-line reason when the device is missing, cannot be
    // opened, or gives no picture within a few seconds.
    bool Open(const std::string& device, int width, int height, std::string& error);
    bool Next(double time, uint8_t* rgba, std::string& error) override;

  private:
    void Read();
    Subprocess ffmpeg;
    std::string device;
    int width = 0, height = 0;
    std::thread reader;
    std::mutex lock;
    std::vector<uint8_t> latest; // guarded by lock
    std::atomic<bool> stopped{false};
    std::atomic<int> frames{0};
};

// True when `input` names a camera: a character device, or a /dev/video path.
bool IsCameraPath(const std::string& input);
} // namespace fxhost
