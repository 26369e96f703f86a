/*
 * Supplies pictures from a file that restarts at its end and from a camera. The file source
 * decodes on the caller's thread and swaps in a fresh FileSource to loop. The camera source runs
 * ffmpeg with a reader thread that puts each full picture into latest, and Next copies that buffer
 * under the lock. The atomics stopped and frames carry the state between the reader, Open and
 * Next.
 */
#include "live/Sources.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace fxhost
{
bool LoopingFileSource::Open(const std::string& p, int w, int h, double f, std::string& error)
{
    // The settings are kept because Next opens the file again with them on each loop.
    path = p;
    width = w;
    height = h;
    fps = f;
    file = std::make_unique<FileSource>();
    return file->Open(path, width, height, fps, 1000000000, error);
}

bool LoopingFileSource::Next(double time, uint8_t* rgba, std::string& error)
{
    if (!file->Next(time, rgba, error)) return false;
    // A clip that ran out starts again (a still has one frame and repeats).
    if (file->Ended() && file->FramesDecoded() > 1)
    {
        auto again = std::make_unique<FileSource>();
        if (!again->Open(path, width, height, fps, 1000000000, error)) return false;
        // The old source is replaced only once the new one has opened. The second Next writes into
        // the same rgba buffer, so the caller still gets one picture.
        file = std::move(again);
        return file->Next(time, rgba, error);
    }
    return true;
}

bool IsCameraPath(const std::string& input)
{
    // The prefix alone is enough, so a missing /dev/video9 still counts as a camera and gets the
    // camera error with its device list.
    if (input.compare(0, 10, "/dev/video") == 0) return true;
    struct stat st;
    return stat(input.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

namespace
{
std::string CameraList()
{
    std::vector<std::string> names;
    if (DIR* d = opendir("/dev"))
    {
        while (dirent* e = readdir(d))
            if (std::strncmp(e->d_name, "video", 5) == 0)
                names.push_back(std::string("/dev/") + e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) return "no camera is connected (no /dev/video* devices)";
    std::string s = "cameras here:";
    for (const std::string& n : names)
        s += " " + n;
    return s;
}
} // namespace

CameraSource::~CameraSource()
{
    // The order matters: ending ffmpeg closes the pipe and releases a reader blocked in ReadFull,
    // and only then can join return. The reader may never have started or may already be joined,
    // hence the joinable test.
    stopped = true;
    if (ffmpeg.Running()) kill(ffmpeg.Pid(), SIGTERM);
    if (reader.joinable()) reader.join();
}

bool CameraSource::Open(const std::string& dev, int w, int h, std::string& error)
{
    device = dev;
    width = w;
    height = h;
    struct stat st;
    if (stat(dev.c_str(), &st) != 0)
    {
        error = "camera " + dev + " does not exist; " + CameraList();
        return false;
    }
    if (!S_ISCHR(st.st_mode))
    {
        error = "camera " + dev + " is not a video device; " + CameraList();
        return false;
    }
    // A trial open gives the system's own reason for a failure before ffmpeg is started.
    int fd = open(dev.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0)
    {
        error = "cannot open camera " + dev + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    char filter[160];
    // Fits the picture inside w by h and centres it: 640x480 into 1280x720 becomes 960x720 with
    // bars of 160 pixels left and right. Every picture is thus exactly w * h * 4 bytes, as Read
    // expects.
    std::snprintf(filter, sizeof filter,
                  "scale=%d:%d:force_original_aspect_ratio=decrease,pad=%d:%d:(ow-iw)/2:(oh-ih)/2",
                  w, h, w, h);
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error",
                                     "-f",     "v4l2",         "-i",       dev,         "-an",
                                     "-vf",    filter,         "-f",       "rawvideo",  "-pix_fmt",
                                     "rgba",   "pipe:1"};
    Subprocess::Options o;
    o.pipeStdout = true;
    if (!ffmpeg.Start(argv, o, error)) return false;
    // Must have its full size before the reader starts, since the buffers are swapped there.
    latest.assign(static_cast<size_t>(w) * h * 4, 0);
    reader = std::thread([this] { Read(); });
    // The first picture shows that the camera works.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (frames.load() == 0 && !stopped.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (frames.load() > 0) return true;
    // Saved before stopped is set below, to tell an ffmpeg that ended by itself from a timeout.
    const bool ended = stopped.load();
    stopped = true;
    if (ffmpeg.Running()) kill(ffmpeg.Pid(), SIGTERM);
    reader.join();
    ffmpeg.Wait();
    std::string why = ended ? ffmpeg.LastErrorLine() : "no picture within 8 seconds";
    error = "cannot open camera " + dev + ": " + (why.empty() ? "no picture" : why);
    return false;
}

void CameraSource::Read()
{
    std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4), frame(raw.size());
    while (!stopped.load())
    {
        if (ffmpeg.ReadFull(raw.data(), raw.size()) != raw.size()) break;
        // Conversion happens outside the lock; the swap inside it is brief and hands back the
        // previous buffer for reuse.
        PremultiplyAndFlip(raw.data(), width, height, frame.data());
        {
            std::lock_guard<std::mutex> g(lock);
            latest.swap(frame);
        }
        // Counted after the swap, so Open sees a nonzero count only when latest holds a real
        // picture.
        ++frames;
    }
    stopped = true;
}

bool CameraSource::Next(double, uint8_t* rgba, std::string& error)
{
    // Between new pictures the same one is copied again; once the reader has stopped, the call
    // fails instead of repeating the last picture.
    if (stopped.load() && frames.load() > 0)
    {
        error = "camera " + device + " stopped";
        return false;
    }
    std::lock_guard<std::mutex> g(lock);
    std::memcpy(rgba, latest.data(), latest.size());
    return true;
}
} // namespace fxhost
