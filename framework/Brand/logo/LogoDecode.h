#pragma once
// Logo picture bytes -> premultiplied RGBA8 texels ready for upload.
//
//   DecodeLogoBytes   gate (ImageGate.h), decode to 8-bit RGBA with row 0 at
//                     the top of the picture, then ShrinkPremultiply.
//   ShrinkPremultiply the smallest whole factor j that brings both sides to at
//                     most kMaxLogoSide, each texel the premultiplied average
//                     of its j x j source block.
// Both are pure CPU work: no GL, no files. Reading the file is LoadLogoFile.
#include "platform/LargeBytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fxbrand
{
constexpr int kMaxLogoSide = 2048;

struct LogoPixels
{
    int width = 0; // texels after shrinking
    int height = 0;
    int sourceWidth = 0; // decoded picture
    int sourceHeight = 0;
    int shrink = 1;          // j
    float aspect = 1.0f;     // sourceWidth / sourceHeight
    fxplat::LargeBytes rgba; // width * height * 4, premultiplied, row 0 on top
};

// The smallest j >= 1 with w / j <= 2048 and h / j <= 2048 (integer division).
int LogoShrinkFactor(int w, int h);

// `rgba` holds w * h straight-alpha RGBA8 pixels. False for an empty picture.
bool ShrinkPremultiply(const uint8_t* rgba, int w, int h, LogoPixels& out);

// False (and `out` emptied) for anything the gate refuses or the decoder
// cannot read.
bool DecodeLogoBytes(const uint8_t* data, size_t size, LogoPixels& out);

// Reads a logo file of 1 to kMaxImageFileBytes bytes and decodes it.
bool LoadLogoFile(const std::string& path, LogoPixels& out);

namespace detail
{
// The decoder proper (one translation unit holds it). `maxAllocation` bounds
// every single buffer the decoder asks for. Returns straight-alpha RGBA8 in a
// buffer to free with FreeDecoded, or null.
uint8_t* DecodeRgba8(const uint8_t* data, size_t size, size_t maxAllocation, int* w, int* h);
void FreeDecoded(uint8_t* pixels);
// The largest single buffer the decoder was given on this thread since the
// last reset (tests use it to show that no huge buffer was reserved).
size_t LargestDecoderAllocation();
void ResetLargestDecoderAllocation();
} // namespace detail
} // namespace fxbrand
