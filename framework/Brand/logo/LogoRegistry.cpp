#include "framework/Brand/logo/LogoRegistry.h"

#include "framework/Brand/UnpackScope.h"
#include "framework/Brand/logo/LogoDecode.h"
#include "platform/Platform.h"

#include <GL/glew.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace fxbrand
{
namespace
{
std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::unique_ptr<LogoRecord>>& Records()
{
    static std::vector<std::unique_ptr<LogoRecord>> records;
    return records;
}

// Uploads w x h premultiplied RGBA8 texels as a mipmapped, clamped texture
// through the logo unit, restoring every binding and unpack setting touched.
unsigned UploadTexture(const uint8_t* rgba, int w, int h)
{
    GLint activeUnit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glActiveTexture(GL_TEXTURE0 + kLogoTextureUnit);
    GLuint texture = 0;
    {
        UnpackScope scope; // the logo unit's binding and the unpack settings
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glActiveTexture(static_cast<GLenum>(activeUnit));
    return texture;
}

// Fills a new record: the picture when the file reads and decodes, else the
// 1 x 1 transparent failure texture with height 1, aspect 1 and ok false.
void LoadRecord(LogoRecord& record)
{
    LogoPixels pixels;
    if (record.stamp != 0 && LoadLogoFile(record.path, pixels))
    {
        record.texture = UploadTexture(pixels.rgba.data(), pixels.width, pixels.height);
        record.height = pixels.height;
        record.aspect = pixels.aspect;
        record.ok = record.texture != 0;
        return;
    }
    static const uint8_t kClear[4] = {0, 0, 0, 0};
    record.texture = UploadTexture(kClear, 1, 1);
}
} // namespace

LogoRecord* AcquireLogoRecord(const std::string& path, int64_t stamp)
{
    void* context = fxplat::CurrentGLContext();
    if (!context) return nullptr;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        for (auto& r : Records())
        {
            if (r->context == context && r->stamp == stamp && r->texture != 0 && r->path == path &&
                glIsTexture(r->texture))
            {
                ++r->references;
                return r.get();
            }
        }
    }
    auto record = std::make_unique<LogoRecord>();
    record->context = context;
    record->path = path;
    record->stamp = stamp;
    record->references = 1;
    LoadRecord(*record);
    std::lock_guard<std::mutex> guard(RegistryLock());
    Records().push_back(std::move(record));
    return Records().back().get();
}

void ReleaseLogoRecord(LogoRecord*& record)
{
    if (!record) return;
    std::unique_ptr<LogoRecord> gone;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        if (--record->references <= 0)
        {
            auto& records = Records();
            auto it = std::find_if(records.begin(), records.end(),
                                   [&](const std::unique_ptr<LogoRecord>& r)
                                   { return r.get() == record; });
            if (it != records.end())
            {
                gone = std::move(*it);
                records.erase(it);
            }
        }
    }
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
    std::lock_guard<std::mutex> guard(RegistryLock());
    return Records().size();
}
} // namespace fxbrand
