#pragma once
// The process-wide logo registry: one mipmapped, premultiplied RGBA8 texture
// per (GL context, file, stamp), shared by every instance that shows it and
// counted by reference. A file that cannot be read or decoded gets a 1 x 1
// transparent texture instead, shared and cached the same way, so a broken
// file is tried again only when its stamp changes.
//
// Every call needs the caller's GL context current. Files are read, decoded
// and uploaded outside the registry's lock; the lock guards only the list.
// Uploads leave the caller's GL state as they found it (active unit, the 2D
// binding on the unit used, pixel-unpack buffer and unpack parameters).
#include "framework/TextureUnits.h"

#include <cstdint>
#include <string>

namespace fxbrand
{
// The texture unit the logo is uploaded through (and bound to for drawing).
constexpr int kLogoTextureUnit = fx::kUnitBrandLogo;

struct LogoRecord
{
    void* context = nullptr; // GL context current when the texture was made
    std::string path;        // "" when there is no file
    int64_t stamp = 0;       // 0 when there is no file
    unsigned texture = 0;    // GL texture name
    int height = 1;          // texture height in texels
    float aspect = 1.0f;     // decoded width / height, before shrinking
    bool ok = false;         // a picture was decoded and uploaded
    int references = 0;
};

// Holds one reference to the record for (current context, path, stamp),
// sharing an existing one whose texture the context still knows, or loading
// a new one. Null when no GL context is current.
LogoRecord* AcquireLogoRecord(const std::string& path, int64_t stamp);

// Drops one reference; the last one removes the record and deletes its
// texture (only while the record's own context is current). Sets `record`
// to null.
void ReleaseLogoRecord(LogoRecord*& record);

// Records alive in the process (for tests and diagnostics).
size_t LogoRecordCount();
} // namespace fxbrand
