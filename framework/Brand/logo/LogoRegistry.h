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

struct LogoPixels;

struct LogoRecord
{
    void* context = nullptr; // GL context current when the texture was made
    std::string path;        // "" when there is no file
    int64_t stamp = 0;       // 0 when there is no file
    unsigned texture = 0;    // GL texture name
    int width = 1;           // texture width in texels
    int height = 1;          // texture height in texels
    float aspect = 1.0f;     // decoded width / height, before shrinking
    bool ok = false;         // a picture was decoded and uploaded
    int references = 0;
};

// Holds one reference to the record for (current context, path, stamp),
// sharing an existing one whose texture the context still knows, or loading
// a new one (reading and decoding the file on the calling thread). Null when
// no GL context is current. The brand layer loads in the background instead
// (LogoState.h) and uses the three calls below.
LogoRecord* AcquireLogoRecord(const std::string& path, int64_t stamp);

// One more reference to an existing record for (current context, path,
// stamp) whose texture the context still knows; null when there is none.
LogoRecord* ShareLogoRecord(const std::string& path, int64_t stamp);

// Lists a record for `texture`, made by the caller in the current context from
// `pixels`, with one reference. When an equal record appeared meanwhile, that
// one is shared instead and `texture` is deleted. Null (texture deleted) when
// no context is current.
LogoRecord* AddLogoRecord(const std::string& path, int64_t stamp, unsigned texture,
                          const LogoPixels& pixels);

// The shared record of the 1 x 1 transparent failure texture for (path,
// stamp): a missing file, or one that did not read or decode.
LogoRecord* AcquireFailedLogoRecord(const std::string& path, int64_t stamp);

// Drops one reference; the last one removes the record and deletes its
// texture (only while the record's own context is current). Sets `record`
// to null.
void ReleaseLogoRecord(LogoRecord*& record);

// Records alive in the process (for tests and diagnostics).
size_t LogoRecordCount();

// Bytes of texture memory the records' textures take, with their mipmaps
// (for memory censuses; the memory itself is the GL driver's).
uint64_t LogoTextureBytes();
} // namespace fxbrand
