#pragma once
// Picture comparison for the GPU tier. When a comparison fails, the actual,
// expected and difference pictures are written as PNGs next to the test log
// (FX_TEST_OUTPUT_DIR, default "test-output" in the working folder), and the
// failure message names them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gputest
{
// Largest per-channel difference between two bottom-up RGBA8 pictures of the
// same size (256 when the sizes differ).
int MaxChannelDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// Number of RGBA8 pixels with a channel that differs by more than `tolerance`
// levels (every pixel of the larger picture when the sizes differ).
size_t PixelsOver(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance);

// Writes `<name>-actual.png`, `<name>-expected.png` and `<name>-diff.png`
// (difference scaled ×16, alpha forced opaque) and returns the folder used.
std::string WriteComparison(const std::string& name, const std::vector<uint8_t>& actual,
                            const std::vector<uint8_t>& expected, int w, int h);

// Adds a test failure (with the written PNGs) when any channel differs by
// more than `tolerance` levels.
void ExpectImagesNear(const std::string& name, const std::vector<uint8_t>& actual,
                      const std::vector<uint8_t>& expected, int w, int h, int tolerance);

// Reads a PNG into bottom-up RGBA8, as GL reads pixels back (empty on failure).
std::vector<uint8_t> ReadPng(const std::string& path, int& w, int& h);

// Reads a PNG into RGBA8 rows as stored in the file: top row first.
std::vector<uint8_t> ReadPngAsStored(const std::string& path, int& w, int& h);
} // namespace gputest
