/*
 * Moves raw RGBA frames between memory and files: stb writes the PNGs, ffmpeg child processes
 * decode and encode the videos. MakeSink chooses a sink from the path; the sink is opened, takes
 * frames through Write and ends with Commit or Abort, while Revoke deletes finished output. Each
 * picture or video is written under a temporary name beside its target and renamed when complete,
 * so a half-written file never bears the final name. Sinks expect rows bottom-up, and FileSource
 * turns what ffmpeg decodes into that same layout.
 */
#include "core/Video.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "core/Stb.h"

namespace fxhost
{
namespace
{
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Extension(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot in a folder name does not count: "a.b/clip" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return Lower(path.substr(dot + 1));
}

// "dir/name.ext" -> "dir/.name.part-PID.ext": same folder (so the final
// rename stays on one file system), same extension (ffmpeg picks its muxer
// from it), hidden while it is being written.
std::string TempNameFor(const std::string& path)
{
    // With process 42, "out/clip.MP4" becomes "out/.clip.part-42.mp4". The process number keeps
    // two runs with the same target apart.
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string ext = Extension(path);
    std::string stem = ext.empty() ? base : base.substr(0, base.size() - ext.size() - 1);
    return dir + "." + stem + ".part-" + std::to_string(getpid()) + (ext.empty() ? "" : "." + ext);
}

// The absolute form of an existing path, for telling the user where it is.
std::string Absolute(const std::string& path)
{
    char buf[PATH_MAX];
    // realpath fails for a path that does not exist; the path is then returned as given.
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

bool Commit(const std::string& temp, const std::string& path, std::string& error)
{
    // rename replaces an existing target in one step, so a reader sees either the old file or the
    // whole new one.
    if (std::rename(temp.c_str(), path.c_str()) != 0)
    {
        // The message is built before the remove, which could overwrite errno.
        error = "cannot move " + temp + " to " + path + ": " + strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// ClassifyOutput accepts these as video; VideoSink::Open picks the codec for each, with H.264 for
// those it does not single out.
const char* const kVideoExtensions[] = {"mp4", "m4v", "mov", "mkv", "webm", "avi", "gif"};

// Finds the one "%d" / "%0Nd" in a sequence pattern; npos when there is not
// exactly one or when another conversion appears.
bool ParseSequencePattern(const std::string& path, size_t& at, size_t& len, int& digits)
{
    int found = 0;
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (path[i] != '%') continue;
        // "%%" stands for a plain percent sign, so both characters are skipped.
        if (i + 1 < path.size() && path[i + 1] == '%')
        {
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool zero = j < path.size() && path[j] == '0';
        if (zero) ++j;
        size_t d0 = j;
        while (j < path.size() && std::isdigit(static_cast<unsigned char>(path[j])))
            ++j;
        // At most two digits may stand before the "d". In "frame_%04d.png" the result is at = 6,
        // len = 4 and digits = 4.
        if (j >= path.size() || path[j] != 'd' || j - d0 > 2) return false;
        if (!zero && j != d0) return false; // "%4d" pads with spaces: not a file name
        digits = j > d0 ? std::stoi(path.substr(d0, j - d0)) : 0;
        at = i;
        len = j + 1 - i;
        ++found;
        i = j;
    }
    // With two conversions the outputs hold the last one although the result is false, so use them
    // only on true.
    return found == 1;
}

std::string FormatSequence(const std::string& pattern, size_t at, size_t len, int digits,
                           int number)
{
    std::string n = std::to_string(number);
    // Digits are a minimum width: 7 becomes "0007" for four digits, while 12345 keeps all five.
    if (static_cast<int>(n.size()) < digits)
        n.insert(0, static_cast<size_t>(digits) - n.size(), '0');
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        if (i == at)
        {
            out += n;
            // The loop's own step adds the last character of the conversion.
            i += len - 1;
        }
        else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%')
        {
            out += '%';
            ++i;
        }
        else
            out += pattern[i];
    }
    return out;
}

// --- sinks -----------------------------------------------------------------

class PngSink : public FrameSink
{
  public:
    explicit PngSink(std::string p) : path(std::move(p)) {}
    bool Open(int w, int h, double, std::string& error) override
    {
        width = w;
        height = h;
        return MakeParentDirs(path, error);
    }
    // Only the last frame ends up in the file, so the caller may skip the others.
    bool WantsEveryFrame() const override { return false; }
    bool Write(const uint8_t* rgba, std::string&) override
    {
        // Copies the frame, since the file is not written until Commit and the caller's buffer may
        // hold something else by then.
        last.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
        return true;
    }
    bool Commit(std::string& error) override
    {
        // Empty when no frame has come, or after Abort.
        if (last.empty())
        {
            error = "no frame to write to " + path;
            return false;
        }
        std::string temp = TempNameFor(path);
        if (!WritePng(temp, last.data(), width, height))
        {
            std::remove(temp.c_str());
            error = "cannot write " + path;
            return false;
        }
        // Qualified, because the member of the same name hides the free function.
        return fxhost::Commit(temp, path, error);
    }
    void Abort() override { last.clear(); }
    void Revoke() override { std::remove(path.c_str()); }
    std::string Describe() const override { return Absolute(path); }

  private:
    std::string path;
    int width = 0, height = 0;
    std::vector<uint8_t> last;
};

// Each frame gets its final name as soon as it is written, not at Commit. The list of written
// files is therefore what Abort needs to undo the sequence, and Revoke can do the same after
// Commit.
class SequenceSink : public FrameSink
{
  public:
    SequenceSink(std::string p, size_t at, size_t len, int digits)
        : pattern(std::move(p)), at(at), len(len), digits(digits)
    {
    }
    bool Open(int w, int h, double, std::string& error) override
    {
        width = w;
        height = h;
        return MakeParentDirs(pattern, error);
    }
    bool WantsEveryFrame() const override { return true; }
    bool Write(const uint8_t* rgba, std::string& error) override
    {
        std::string path = FormatSequence(pattern, at, len, digits, next);
        std::string temp = TempNameFor(path);
        if (!WritePng(temp, rgba, width, height))
        {
            std::remove(temp.c_str());
            error = "cannot write " + path;
            return false;
        }
        // A path joins the list only once its rename has worked, so Abort deletes no file that
        // this sink did not put there.
        if (!fxhost::Commit(temp, path, error)) return false;
        written.push_back(path);
        ++next;
        return true;
    }
    bool Commit(std::string& error) override
    {
        if (written.empty())
        {
            error = "no frame written to " + pattern;
            return false;
        }
        return true;
    }
    void Abort() override
    {
        for (const std::string& p : written)
            std::remove(p.c_str());
        written.clear();
    }
    void Revoke() override { Abort(); }
    std::string Describe() const override
    {
        if (written.empty()) return pattern;
        // Three frames read like "/tmp/f_0001.png .. f_0003.png (3 files)". Without a slash,
        // find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole name.
        return Absolute(written.front()) + " .. " +
               written.back().substr(written.back().find_last_of('/') + 1) + " (" +
               std::to_string(written.size()) + " files)";
    }

  private:
    std::string pattern;
    size_t at, len;
    int digits;
    // Numbering starts at 1.
    int width = 0, height = 0, next = 1;
    std::vector<std::string> written;
};

// Pipes frames into an ffmpeg process that encodes to the temporary file. The destructor aborts,
// so a sink dropped without Commit leaves neither a process nor a partial file; after a successful
// Commit there is nothing left for it to kill or delete.
class VideoSink : public FrameSink
{
  public:
    explicit VideoSink(std::string p) : path(std::move(p)), temp(TempNameFor(path)) {}
    ~VideoSink() override { Abort(); }
    bool Open(int w, int h, double fps, std::string& error) override
    {
        width = w;
        height = h;
        if (!MakeParentDirs(path, error)) return false;
        char size[32], rate[32];
        std::snprintf(size, sizeof size, "%dx%d", w, h);
        std::snprintf(rate, sizeof rate, "%.6g", fps);
        std::string ext = Extension(path);
        // Frames arrive bottom-up; the encoders want even sizes for 4:2:0.
        std::string filter = "vflip";
        std::vector<std::string> codec;
        if (ext == "gif")
            codec = {};
        else
        {
            // Rounds each side up to an even number: 161x90 becomes 162x90. GIF has no 4:2:0
            // colour and keeps its size.
            filter += ",pad=ceil(iw/2)*2:ceil(ih/2)*2";
            if (ext == "webm")
                codec = {"-c:v", "libvpx-vp9", "-b:v",     "0",         "-crf",
                         "32",   "-deadline",  "realtime", "-cpu-used", "8"};
            else if (ext == "avi")
                codec = {"-c:v", "mjpeg", "-q:v", "3"};
            else
                codec = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"};
            codec.insert(codec.end(), {"-pix_fmt", ext == "avi" ? "yuvj420p" : "yuv420p"});
            // Moves the index to the front of the file, so that a player can start before it has
            // loaded all of it.
            if (ext == "mp4" || ext == "m4v" || ext == "mov")
                codec.insert(codec.end(), {"-movflags", "+faststart"});
        }
        // Premultiplied colour over black is the colour itself: the encoders
        // drop alpha, which is the right composite for a video without it.
        std::vector<std::string> argv = {
            "ffmpeg",   "-hide_banner", "-nostdin", "-loglevel", "error", "-y",         "-f",
            "rawvideo", "-pix_fmt",     "rgba",     "-s",        size,    "-framerate", rate,
            "-i",       "pipe:0",       "-an",      "-vf",       filter};
        // ffmpeg applies options to the next file named. So the raw format, size and rate stand
        // before "-i", and the codec options must come after the input and before the output name.
        argv.insert(argv.end(), codec.begin(), codec.end());
        argv.push_back(temp);
        Subprocess::Options o;
        o.pipeStdin = true;
        if (!ffmpeg.Start(argv, o, error)) return false;
        started = true;
        return true;
    }
    bool WantsEveryFrame() const override { return true; }
    bool Write(const uint8_t* rgba, std::string& error) override
    {
        // Blocks while the pipe is full, so a slow encoder holds back the caller instead of
        // letting frames pile up.
        if (ffmpeg.Write(rgba, static_cast<size_t>(width) * height * 4)) return true;
        // Reaps ffmpeg first, so that its error output is complete when the last line is taken
        // from it.
        ffmpeg.Wait();
        std::string why = ffmpeg.LastErrorLine();
        error = "ffmpeg stopped while writing " + path + (why.empty() ? "" : ": " + why);
        return false;
    }
    bool Commit(std::string& error) override
    {
        // The end of its input is what tells ffmpeg to flush the encoder and finish the file.
        ffmpeg.CloseStdin();
        int rc = ffmpeg.Wait();
        // Cleared before the result is checked, as the process is gone either way and Abort must
        // not try to kill it.
        started = false;
        if (rc != 0)
        {
            std::string why = ffmpeg.LastErrorLine();
            error = "ffmpeg could not write " + path + (why.empty() ? "" : ": " + why);
            std::remove(temp.c_str());
            return false;
        }
        return fxhost::Commit(temp, path, error);
    }
    void Abort() override
    {
        // Kills instead of closing the input, as ffmpeg would otherwise spend time finishing a
        // file that is deleted next. A repeated call does no harm.
        if (started) ffmpeg.Kill();
        started = false;
        std::remove(temp.c_str());
    }
    void Revoke() override { std::remove(path.c_str()); }
    std::string Describe() const override { return Absolute(path); }

  private:
    // The order matters: temp is built from path, which must be initialised first because the
    // constructor's argument has been moved from by then.
    std::string path, temp;
    int width = 0, height = 0;
    bool started = false;
    Subprocess ffmpeg;
};
} // namespace

// --- sources -------------------------------------------------------------------

bool SceneSource::Next(double time, uint8_t* rgba, std::string&)
{
    scene.Draw(time, rgba);
    return true;
}

void PremultiplyAndFlip(const uint8_t* src, int width, int height, uint8_t* dst)
{
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
    {
        // Reads from the bottom while writing from the top, so the two buffers must not overlap.
        const uint8_t* s = src + static_cast<size_t>(height - 1 - y) * row;
        uint8_t* d = dst + static_cast<size_t>(y) * row;
        for (int x = 0; x < width; ++x, s += 4, d += 4)
        {
            const unsigned a = s[3];
            // Adding 127 rounds to the nearest value. With colour 200 and alpha 128: (25600 + 127)
            // / 255 = 100. Alpha 255 leaves the colour unchanged and alpha 0 makes it 0.
            d[0] = static_cast<uint8_t>((s[0] * a + 127) / 255);
            d[1] = static_cast<uint8_t>((s[1] * a + 127) / 255);
            d[2] = static_cast<uint8_t>((s[2] * a + 127) / 255);
            d[3] = static_cast<uint8_t>(a);
        }
    }
}

bool FileSource::Open(const std::string& file, int w, int h, double fps, int maxFrames,
                      std::string& error)
{
    path = file;
    width = w;
    height = h;
    struct stat st;
    if (stat(file.c_str(), &st) != 0 || access(file.c_str(), R_OK) != 0)
    {
        error = "cannot read input " + file + ": " + strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode))
    {
        error = "cannot read input " + file + ": it is a folder";
        return false;
    }
    char rate[32], filter[96], frames[16];
    std::snprintf(rate, sizeof rate, "%.6g", fps);
    // The fps filter repeats or drops pictures to match the wanted rate, and scale makes each
    // exactly w by h. ReadFrame depends on that size, because the raw stream has no marks between
    // frames.
    std::snprintf(filter, sizeof filter, "fps=%s,scale=%d:%d:flags=bicubic", rate, w, h);
    // At least one frame, since Open itself needs one.
    std::snprintf(frames, sizeof frames, "%d", std::max(1, maxFrames));
    std::vector<std::string> argv = {
        "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-i",
        file,     "-an",          "-sn",      "-vf",       filter,  "-frames:v",
        frames,   "-f",           "rawvideo", "-pix_fmt",  "rgba",  "pipe:1"};
    Subprocess::Options o;
    o.pipeStdout = true;
    if (!ffmpeg.Start(argv, o, error)) return false;
    // One whole frame: 57,600 bytes for 160x90.
    raw.resize(static_cast<size_t>(w) * h * 4);
    last.resize(raw.size());
    // Decoding the first frame here makes an unreadable file fail at Open, with ffmpeg's own
    // message, and gives Next a picture to hand out from the start.
    if (!ReadFrame())
    {
        std::string why = ffmpeg.LastErrorLine();
        error = "cannot read input " + file + ": " + (why.empty() ? "no video frames" : why);
        return false;
    }
    return true;
}

bool FileSource::ReadFrame()
{
    if (ended) return false;
    // Reads into a buffer of its own, so that a frame cut short leaves the previous picture in
    // last intact.
    if (ffmpeg.ReadFull(raw.data(), raw.size()) == raw.size())
    {
        PremultiplyAndFlip(raw.data(), width, height, last.data());
        ++decoded;
        return true;
    }
    // Remembers the end, so that later calls return at once. The wait that follows completes the
    // error output which Open may quote.
    ended = true;
    ffmpeg.Wait();
    return false;
}

// Once the file has ended, or maxFrames is reached, ReadFrame leaves last alone and the final
// picture is repeated; this never reports an end.
bool FileSource::Next(double, uint8_t* rgba, std::string&)
{
    // Open already decoded the first frame.
    if (handedOut > 0) ReadFrame();
    ++handedOut;
    std::memcpy(rgba, last.data(), last.size());
    return true;
}

bool ProbeVideoSize(const std::string& path, int& width, int& height, std::string& error)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || access(path.c_str(), R_OK) != 0)
    {
        error = "cannot read input " + path + ": " + strerror(errno);
        return false;
    }
    std::string out, err;
    // The output format drops section names and separates fields with "x", giving "1920x1080" as
    // the sscanf below expects.
    int rc = RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                         "stream=width,height", "-of", "csv=p=0:s=x", path},
                        out, err);
    int w = 0, h = 0;
    if (rc != 0 || std::sscanf(out.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0)
    {
        size_t nl = err.find('\n');
        std::string why = err.substr(0, nl);
        // A negative code comes with Start's own message when ffprobe could not be run, so it is
        // kept whole and not cut to one line.
        if (rc < 0) why = err;
        error = "cannot read input " + path + ": " + (why.empty() ? "no video stream" : why);
        return false;
    }
    // The caller's values change only on success.
    width = w;
    height = h;
    return true;
}

// --- outputs -------------------------------------------------------------------

OutputKind ClassifyOutput(const std::string& path)
{
    std::string ext = Extension(path);
    size_t at, len;
    int digits;
    // A percent sign commits the path to being a sequence: "50%.png" is Unknown, not a single
    // picture with that literal name.
    if (path.find('%') != std::string::npos)
    {
        if (ext == "png" && ParseSequencePattern(path, at, len, digits))
            return OutputKind::PngSequence;
        return OutputKind::Unknown;
    }
    if (ext == "png") return OutputKind::Png;
    for (const char* v : kVideoExtensions)
        if (ext == v) return OutputKind::Video;
    return OutputKind::Unknown;
}

// Only picks and constructs the sink; folders, files and processes wait until its Open or later.
// On null, error names the accepted kinds.
std::unique_ptr<FrameSink> MakeSink(const std::string& path, std::string& error)
{
    size_t at = 0, len = 0;
    int digits = 0;
    switch (ClassifyOutput(path))
    {
    case OutputKind::Png:
        return std::make_unique<PngSink>(path);
    case OutputKind::PngSequence:
        // The result can be ignored, because ClassifyOutput has already parsed this same path with
        // success.
        ParseSequencePattern(path, at, len, digits);
        return std::make_unique<SequenceSink>(path, at, len, digits);
    case OutputKind::Video:
        return std::make_unique<VideoSink>(path);
    case OutputKind::Unknown:
        break;
    }
    error = "cannot write \"" + path +
            "\": use a .png file, a numbered sequence such as frame_%04d.png, or a video "
            "(.mp4 .m4v .mov .mkv .webm .avi .gif)";
    return nullptr;
}

bool WritePng(const std::string& path, const uint8_t* rgba, int width, int height)
{
    const int stride = width * 4;
    // Rows arrive bottom-up: start at the top row and walk down.
    const uint8_t* top = rgba + static_cast<size_t>(height - 1) * static_cast<size_t>(stride);
    // The negative stride makes stb step backwards through memory. For 160x90 it starts at byte 89
    // * 640 = 56,960 and ends with the row at 0.
    return stbi_write_png(path.c_str(), width, height, 4, top, -stride) != 0;
}

bool WritePngTopDown(const std::string& path, const uint8_t* rgba, int width, int height)
{
    return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
}

bool MakeParentDirs(const std::string& path, std::string& error)
{
    size_t slash = path.find_last_of('/');
    // A bare file name or one directly under the root needs no folder made.
    if (slash == std::string::npos || slash == 0) return true;
    std::string dir = path.substr(0, slash);
    // Creates each level in turn: for "a/b/c.png" first "a", then "a/b". Running up to and
    // including the size covers the last level, and starting at 1 steps over a leading slash.
    for (size_t i = 1; i <= dir.size(); ++i)
    {
        if (i < dir.size() && dir[i] != '/') continue;
        std::string part = dir.substr(0, i);
        // A level that is already there is fine, also when another process has just made it.
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
        {
            error = "cannot create folder " + part + ": " + strerror(errno);
            return false;
        }
    }
    struct stat st;
    // mkdir reports EEXIST for a plain file of that name too, so the final path is checked to be a
    // folder.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        error = "cannot write into " + dir + ": not a folder";
        return false;
    }
    return true;
}
} // namespace fxhost
