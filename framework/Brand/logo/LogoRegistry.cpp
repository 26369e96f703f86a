#include "framework/Brand/logo/LogoRegistry.h"

#include "framework/ContextRegistry.h"

#include "framework/Brand/UnpackScope.h"
#include "framework/Brand/logo/LogoDecode.h"
#include "platform/Platform.h"

#include <GL/glew.h>

#include <memory>

namespace fxbrand
{
namespace
{
fx::ContextRegistry<LogoRecord>& Records()
{
    static fx::ContextRegistry<LogoRecord> records;
    return records;
}

// Uploads w x h premultiplied RGBA8 texels as a mipmapped, clamped texture
// through the logo unit, restoring every binding and unpack setting touched.
unsigned UploadTexture(const uint8_t* rgba, int w, int h)
{
    // Through the logo unit, so the units the frame has bound stay as they are.
    ffglex::ScopedSamplerActivation unit(kLogoTextureUnit);
    UnpackScope scope;
    ffglex::Texture2DDesc desc;
    desc.width = w;
    desc.height = h;
    desc.pixels = rgba;
    desc.minFilter = GL_LINEAR_MIPMAP_LINEAR;
    desc.mipmaps = true;
    return ffglex::CreateTexture2D(desc);
}

// Fills a new record: the picture when the file reads and decodes, else the
// 1 x 1 transparent failure texture with height 1, aspect 1 and ok false.
void LoadRecord(LogoRecord& record)
{
    LogoPixels pixels;
    if (record.stamp != 0 && LoadLogoFile(record.path, pixels))
    {
        record.texture = UploadTexture(pixels.rgba.data(), pixels.width, pixels.height);
        record.width = pixels.width;
        record.height = pixels.height;
        record.aspect = pixels.aspect;
        record.ok = record.texture != 0;
        return;
    }
    static const uint8_t kClear[4] = {0, 0, 0, 0};
    record.texture = UploadTexture(kClear, 1, 1);
}

LogoRecord* ShareIn(void* context, const std::string& path, int64_t stamp)
{
    return Records().Share(
        context, [&](const LogoRecord& r)
        { return r.stamp == stamp && r.texture != 0 && r.path == path && glIsTexture(r.texture); });
}

std::unique_ptr<LogoRecord> NewRecord(void* context, const std::string& path, int64_t stamp)
{
    auto record = std::make_unique<LogoRecord>();
    record->context = context;
    record->path = path;
    record->stamp = stamp;
    return record;
}
} // namespace

LogoRecord* AcquireLogoRecord(const std::string& path, int64_t stamp)
{
    void* context = fxplat::CurrentGLContext();
    if (!context) return nullptr;
    if (LogoRecord* shared = ShareIn(context, path, stamp)) return shared;
    auto record = NewRecord(context, path, stamp);
    LoadRecord(*record);
    return Records().Add(std::move(record));
}

LogoRecord* ShareLogoRecord(const std::string& path, int64_t stamp)
{
    void* context = fxplat::CurrentGLContext();
    return context ? ShareIn(context, path, stamp) : nullptr;
}

LogoRecord* AddLogoRecord(const std::string& path, int64_t stamp, unsigned texture,
                          const LogoPixels& pixels)
{
    void* context = fxplat::CurrentGLContext();
    LogoRecord* shared = context ? ShareIn(context, path, stamp) : nullptr;
    if (!context || shared)
    {
        GLuint name = texture;
        if (name) glDeleteTextures(1, &name);
        return shared;
    }
    auto record = NewRecord(context, path, stamp);
    record->texture = texture;
    record->width = pixels.width;
    record->height = pixels.height;
    record->aspect = pixels.aspect;
    record->ok = texture != 0;
    return Records().Add(std::move(record));
}

LogoRecord* AcquireFailedLogoRecord(const std::string& path, int64_t stamp)
{
    void* context = fxplat::CurrentGLContext();
    if (!context) return nullptr;
    if (LogoRecord* shared = ShareIn(context, path, stamp)) return shared;
    auto record = NewRecord(context, path, stamp);
    static const uint8_t kClear[4] = {0, 0, 0, 0};
    record->texture = UploadTexture(kClear, 1, 1);
    return Records().Add(std::move(record));
}

void ReleaseLogoRecord(LogoRecord*& record)
{
    if (!record) return;
    std::unique_ptr<LogoRecord> gone = Records().Drop(record);
    // A texture belongs to its context: with another one current its name
    // could be someone else's texture, so it is left alone.
    if (gone && gone->texture != 0 && fxplat::CurrentGLContext() == gone->context)
    {
        GLuint texture = gone->texture;
        glDeleteTextures(1, &texture);
    }
    record = nullptr;
}

size_t LogoRecordCount()
{
    return Records().Size();
}

uint64_t LogoTextureBytes()
{
    uint64_t bytes = 0;
    Records().ForEach(
        [&](const LogoRecord& r)
        {
            // A full mipmap chain adds a third to the base level.
            const uint64_t base = uint64_t(r.width) * uint64_t(r.height) * 4;
            bytes += r.texture ? base + base / 3 : 0;
        });
    return bytes;
}
} // namespace fxbrand
