// Work off the render thread: the one background worker (its order, cancels,
// stop and the jobs whose owner went away) and the logo load that runs on it,
// with the memory a large decode leaves behind.
#include "framework/Brand/loads/BackgroundLoads.h"
#include "framework/Brand/logo/LogoLoad.h"
#include "framework/Brand/logo/LogoUpload.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace fs = std::filesystem;
using fxbrand::BackgroundJob;

namespace
{
// A latch the test opens.
struct Latch
{
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void Open()
    {
        std::lock_guard<std::mutex> g(m);
        open = true;
        cv.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return open; });
    }
};

// Records its name when it runs; optionally waits at a latch first; counts
// its destruction.
struct Recorder
{
    std::mutex m;
    std::vector<std::string> ran;
    std::atomic<int> destroyed{0};
};

class NamedJob : public BackgroundJob
{
  public:
    NamedJob(Recorder& r, std::string name, Latch* latch = nullptr)
        : rec(r), name(std::move(name)), latch(latch)
    {
    }
    ~NamedJob() override { ++rec.destroyed; }

    std::atomic<bool> started{false};
    void WaitStarted() const
    {
        while (!started.load())
            std::this_thread::yield();
    }

  protected:
    void Run() override
    {
        started.store(true);
        if (latch) latch->Wait();
        std::lock_guard<std::mutex> g(rec.m);
        rec.ran.push_back(name);
    }

  private:
    Recorder& rec;
    std::string name;
    Latch* latch;
    std::vector<uint8_t> payload = std::vector<uint8_t>(1 << 16);
};

TEST(BackgroundLoads, RunsJobsInOrderAndSkipsCancelledOnes)
{
    Recorder rec;
    Latch latch;
    auto a = std::make_shared<NamedJob>(rec, "a", &latch);
    auto b = std::make_shared<NamedJob>(rec, "b");
    auto c = std::make_shared<NamedJob>(rec, "c");
    fxbrand::SubmitBackground(a);
    fxbrand::SubmitBackground(b);
    fxbrand::SubmitBackground(c);
    b->Cancel(); // a newer request replaced it while it waited
    EXPECT_FALSE(fxbrand::WaitBackgroundIdle(0.05)) << "a is held at the latch";
    EXPECT_FALSE(a->Done());
    latch.Open();
    ASSERT_TRUE(fxbrand::WaitBackgroundIdle(30));
    EXPECT_TRUE(a->Done() && b->Done() && c->Done());
    EXPECT_EQ(rec.ran, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(fxbrand::BackgroundJobsPending(), 0u);
}

// The owner of a job can go at any time (an instance deinstantiated mid-load):
// the worker finishes or skips the job and frees it.
TEST(BackgroundLoads, AJobWhoseOwnerWentIsFreedByTheWorker)
{
    Recorder rec;
    Latch latch;
    {
        auto held = std::make_shared<NamedJob>(rec, "held", &latch);
        auto queued = std::make_shared<NamedJob>(rec, "queued");
        fxbrand::SubmitBackground(held);
        fxbrand::SubmitBackground(queued);
        held->WaitStarted();
        held->Cancel();
        queued->Cancel();
    } // the owner drops both while `held` runs
    EXPECT_EQ(rec.destroyed.load(), 0);
    latch.Open();
    ASSERT_TRUE(fxbrand::WaitBackgroundIdle(30));
    EXPECT_EQ(rec.destroyed.load(), 2);
    EXPECT_EQ(rec.ran, (std::vector<std::string>{"held"})) << "a running job is not interrupted";
}

// Stopping (the last instance gone, or the module deinitialised) drops what
// is queued, waits for the running job and joins the thread; work submitted
// later starts a new worker.
TEST(BackgroundLoads, StopDropsTheQueueWaitsForTheRunningJobAndJoins)
{
    Recorder rec;
    Latch latch;
    auto running = std::make_shared<NamedJob>(rec, "running", &latch);
    auto queued = std::make_shared<NamedJob>(rec, "queued");
    fxbrand::SubmitBackground(running);
    fxbrand::SubmitBackground(queued);
    running->WaitStarted();
    std::thread opener(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            latch.Open();
        });
    fxbrand::StopBackground();
    opener.join();
    EXPECT_TRUE(running->Done());
    EXPECT_TRUE(queued->Done());
    EXPECT_TRUE(queued->Cancelled());
    EXPECT_EQ(fxbrand::BackgroundJobsPending(), 0u);
    EXPECT_EQ(rec.ran, (std::vector<std::string>{"running"}));

    auto later = std::make_shared<NamedJob>(rec, "later");
    fxbrand::SubmitBackground(later);
    ASSERT_TRUE(fxbrand::WaitBackgroundIdle(30));
    EXPECT_EQ(rec.ran.back(), "later");
    fxbrand::StopBackground();
    fxbrand::StopBackground(); // idempotent
}

// --- the logo load ------------------------------------------------------------

// The smaller levels made on the worker: each texel the rounded mean of the
// 2 x 2 texels above it; an odd last column or row is left out, a side of 1
// is used twice; the chain ends at 1 x 1.
TEST(LogoLoad, MipLevelsAreRoundedMeansDownToOneTexel)
{
    fxbrand::LogoPixels px;
    px.width = 5;
    px.height = 2;
    for (int i = 0; i < 10; ++i)
        for (int c = 0; c < 4; ++c)
            px.rgba.push_back(static_cast<uint8_t>(i * 20 + c));
    std::vector<fxplat::LargeBytes> mips;
    fxbrand::MakeLogoMips(px, mips);
    ASSERT_EQ(mips.size(), 2u); // 2 x 1, 1 x 1
    ASSERT_EQ(mips[0].size(), 2u * 1 * 4);
    // (0, 0): texels 0, 1, 5, 6 -> (0 + 20 + 100 + 120 + 2) / 4 = 60 (+ c)
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(mips[0][c], (0 + 20 + 100 + 120 + 4 * c + 2) / 4);
        EXPECT_EQ(mips[0][4 + c], (40 + 60 + 140 + 160 + 4 * c + 2) / 4);
    }
    ASSERT_EQ(mips[1].size(), 4u);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(mips[1][c], (2 * mips[0][c] + 2 * mips[0][4 + c] + 2) / 4);

    fxbrand::LogoPixels one;
    one.width = one.height = 1;
    one.rgba = {1, 2, 3, 4};
    fxbrand::MakeLogoMips(one, mips);
    EXPECT_TRUE(mips.empty());
}

size_t ResidentBytes()
{
    std::ifstream f("/proc/self/statm");
    size_t pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A w x h PNG of soft bands (small on disk, large decoded).
std::string WriteBandsPng(int w, int h)
{
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 255 / w);
            p[1] = uint8_t(y * 255 / h);
            p[2] = ((x / 64) + (y / 64)) % 2 ? 200 : 40;
            p[3] = 255;
        }
    const std::string path =
        (fs::temp_directory_path() / ("logo_background_" + std::to_string(getpid()) + ".png"))
            .string();
    std::vector<uint8_t> png;
    stbi_write_png_compression_level = 1;
    EXPECT_TRUE(stbi_write_png_to_func(AppendBytes, &png, w, h, 4, rgba.data(), w * 4));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return path;
}

std::shared_ptr<fxbrand::LogoLoadJob> LoadInBackground(const std::string& path)
{
    auto job = std::make_shared<fxbrand::LogoLoadJob>(path, 1);
    fxbrand::SubmitBackground(job);
    EXPECT_TRUE(fxbrand::WaitBackgroundIdle(120));
    return job;
}

// A 7680 x 4320 picture passes through about 300 MiB of decode buffers and
// leaves 8 MiB of texels. Once those are dropped, resident memory goes back
// near where it was, and repeated loads do not add up (a texel buffer or a
// decode buffer kept per load would be 8 MiB or more each time).
TEST(LogoLoad, LargeDecodesGiveTheirMemoryBack)
{
#if !defined(__linux__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "resident memory is measured on Linux without the sanitizers";
#else
    const std::string path = WriteBandsPng(7680, 4320);
    {
        auto warm = LoadInBackground(path); // first use: the worker's own memory
        ASSERT_TRUE(warm->ok);
        fxbrand::DropLogoJob(warm);
        ASSERT_TRUE(fxbrand::WaitBackgroundIdle(30));
    }
    const size_t before = ResidentBytes();
    size_t peakAfter = 0;
    for (int i = 0; i < 3; ++i)
    {
        auto job = LoadInBackground(path);
        ASSERT_TRUE(job->ok);
        EXPECT_EQ(job->pixels.width, 1920);
        EXPECT_EQ(job->pixels.height, 1080);
        fxbrand::DropLogoJob(job); // texels freed on the worker
        ASSERT_TRUE(fxbrand::WaitBackgroundIdle(30));
        peakAfter = std::max(peakAfter, ResidentBytes());
    }
    std::remove(path.c_str());
    const double growthMiB = (double(peakAfter) - double(before)) / (1 << 20);
    EXPECT_LT(growthMiB, 16.0) << "resident memory kept after large decodes";
    fxbrand::StopBackground();
#endif
}
} // namespace
