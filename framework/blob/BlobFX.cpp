#include "framework/blob/BlobFX.h"

#include <cstring>

namespace fx
{
fxblob::BlobParams BlobFX::ReadParams() const
{
    fxblob::BlobParams p;
    p.source = ParamValue(fxblob::kParamSource, 0.0f);
    p.scope = ParamValue(fxblob::kParamScope, 1.0f);
    p.threshold = ParamValue(fxblob::kParamThreshold, 0.5f);
    p.maxBlobs = ParamValue(fxblob::kParamMaxBlobs, 8.0f);
    p.smooth = ParamValue(fxblob::kParamSmooth, 0.5f);
    return p;
}

void BlobFX::Poll(const fxblob::BlobParams& p)
{
    if (!fence)
    {
        blobs.Retrack(p);
        return;
    }
    GLenum r = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    if (r == GL_TIMEOUT_EXPIRED)
    {
        blobs.Retrack(p);
        return;
    }
    glDeleteSync(fence);
    fence = nullptr;
    if (r != GL_ALREADY_SIGNALED && r != GL_CONDITION_SATISFIED)
    {
        blobs.Retrack(p);
        return;
    }
    const size_t floats = static_cast<size_t>(readW) * static_cast<size_t>(readH) * 4;
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(floats * sizeof(float));
    const void* mapped = nullptr;
    if (packBuffer && bytes > 0 && bytes <= packBytes)
    {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
        mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, GL_MAP_READ_BIT);
    }
    if (!mapped)
    {
        blobs.Retrack(p);
        return;
    }
    pixels.resize(floats); // grows only when the field grows
    std::memcpy(pixels.data(), mapped, static_cast<size_t>(bytes));
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    blobs.Analyse(pixels.data(), readW, readH, readChannel, p);
}

void BlobFX::StartReadBack(const fxblob::BlobParams& p)
{
    const fxblob::BlobSource src = fxblob::SelectBlobSource(p);
    const RenderTarget* target = nullptr;
    if (src.field == fxblob::BlobField::Motion)
        target = MotionFieldTarget();
    else
        target = &StabilisedField();
    if (!target || !target->Valid()) return;
    const int w = target->width, h = target->height;

    if (!packBuffer) glGenBuffers(1, &packBuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(w) * h * 16;
    if (bytes != packBytes)
    {
        glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
        packBytes = bytes;
    }
    GLint prevDraw = 0, prevRead = 0, prevAlign = 4;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &prevDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prevRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &prevAlign);
    glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, nullptr);
    glPixelStorei(GL_PACK_ALIGNMENT, prevAlign);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(prevDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(prevRead));
    fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    readW = w;
    readH = h;
    readChannel = src.channel;
}

void BlobFX::AfterAnalysis()
{
    if (FieldHeight() < 1) return;
    const fxblob::BlobParams p = ReadParams();
    GLint prevPack = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &prevPack);
    Poll(p);
    if (!fence) StartReadBack(p);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(prevPack));
}

void BlobFX::SetEffectUniforms(const ffglex::FFGLShader& program)
{
    blobs.FillUniforms(uniforms);
    GLint box = program.Location(fxblob::kUniformBox);
    GLint info = program.Location(fxblob::kUniformInfo);
    if (box >= 0) glUniform4fv(box, fxblob::kMaxTracks, uniforms.box);
    if (info >= 0) glUniform4fv(info, fxblob::kMaxTracks, uniforms.info);
    program.Set(fxblob::kUniformCount, uniforms.count);
}

void BlobFX::ReleaseGL()
{
    if (fence) glDeleteSync(fence);
    if (packBuffer) glDeleteBuffers(1, &packBuffer);
    fence = nullptr;
    packBuffer = 0;
    packBytes = 0;
    FXBase::ReleaseGL();
}
} // namespace fx
