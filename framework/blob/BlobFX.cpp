/*
 * Reads an analysis field back from the GPU without waiting for it and feeds it to the blob
 * tracker. AfterAnalysis first polls the pending read-back, then starts another if none is in
 * flight, so a field is analysed in a later call than the one that requested it. The fence is the
 * shared state: while it is set, the pack buffer and the read size and channel belong to that
 * request. SetEffectUniforms uploads the tracker's current result.
 */
#include "framework/blob/BlobFX.h"

#include "ffgl/ffglex.h"

#include <cstring>

namespace fx
{
namespace
{
using fxblob::BlobParams;

// The blob layer's parameters, read once per frame: name, value used when the
// effect has not registered the parameter, field. Options give their index.
const ffglqs::ParamRead<BlobParams> kBlobParamTable[] = {
    {"Blob_Source", 0.0f, &BlobParams::source},  {"Scope", 1.0f, &BlobParams::scope},
    {"Threshold", 0.5f, &BlobParams::threshold}, {"Max_Blobs", 8.0f, &BlobParams::maxBlobs},
    {"Blob_Smooth", 0.5f, &BlobParams::smooth},
};
} // namespace

fxblob::BlobParams BlobFX::ReadParams() const
{
    fxblob::BlobParams p;
    ffglqs::Plugin::ReadParams(kBlobParamTable, p);
    return p;
}

// Ends in Analyse when a finished field could be read, and in Retrack on each path without new
// pixels.
void BlobFX::Poll(const fxblob::BlobParams& p)
{
    if (!fence)
    {
        blobs.Retrack(p);
        return;
    }
    // The zero timeout only asks for the state. The flush bit makes sure the fence is submitted,
    // since an unflushed one might never signal.
    GLenum r = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    if (r == GL_TIMEOUT_EXPIRED)
    {
        blobs.Retrack(p);
        return;
    }
    // Removed before the result is examined, so even a failed wait lets AfterAnalysis start a new
    // read-back.
    glDeleteSync(fence);
    fence = nullptr;
    if (r != GL_ALREADY_SIGNALED && r != GL_CONDITION_SATISFIED)
    {
        blobs.Retrack(p);
        return;
    }
    // Uses the size recorded with the request, as the field may have been resized since.
    const size_t floats = static_cast<size_t>(readW) * static_cast<size_t>(readH) * 4;
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(floats * sizeof(float));
    if (!packBuffer || bytes <= 0 || bytes > packBytes)
    {
        blobs.Retrack(p);
        return;
    }
    ffglex::ScopedBufferBinding bindPack(GL_PIXEL_PACK_BUFFER, packBuffer);
    const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, GL_MAP_READ_BIT);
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
    const int w = target->Width(), h = target->Height();

    if (!packBuffer) glGenBuffers(1, &packBuffer);
    ffglex::ScopedBufferBinding bindPack(GL_PIXEL_PACK_BUFFER, packBuffer);
    // Four floats of 4 bytes per texel: a 480 x 270 field needs 2073600 bytes. The storage is
    // remade only when this changes.
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(w) * h * 16;
    if (bytes != packBytes)
    {
        glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
        packBytes = bytes;
    }
    {
        ffglex::ScopedFBOBinding bindFbo(target->Framebuffer());
        ffglex::ScopedPixelStore packAlignment(GL_PACK_ALIGNMENT, 4);
        // With a pack buffer bound, the null pointer means offset 0 in that buffer, so the pixels
        // go there and not to client memory.
        glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, nullptr);
    }
    // Placed after the read, so that its signal means the pixels have arrived.
    fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    readW = w;
    readH = h;
    readChannel = src.channel;
}

void BlobFX::AfterAnalysis()
{
    if (FieldHeight() < 1) return;
    const fxblob::BlobParams p = ReadParams();
    Poll(p);
    if (!fence) StartReadBack(p);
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
    // Zero makes the next read-back allocate storage for its new buffer.
    packBytes = 0;
    FXBase::ReleaseGL();
}
} // namespace fx
