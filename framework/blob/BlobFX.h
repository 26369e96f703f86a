#pragma once
// BlobFX: once per frame copies one analysis field to the CPU through a
// pixel-pack buffer and a fence, never waiting for the GPU; finds and tracks
// regions in the last completed copy (fxblob::BlobAnalysis), and hands the
// tracks to the effect program as blobBox, blobInfo and blobCount.
#include "framework/FXBase.h"
#include "framework/blob/BlobTracking.h"

#include <vector>

namespace fx
{
class BlobFX : public FXBase
{
  public:
    BlobFX() = default;
    ~BlobFX() override = default; // pack buffer and fence go in ReleaseGL only

    const fxblob::BlobAnalysis& Blobs() const { return blobs; }
    bool ReadBackInFlight() const { return fence != nullptr; }

  protected:
    void ReleaseGL() override;
    void SetEffectUniforms(const ffglex::FFGLShader& program) override;
    void AfterAnalysis() override;

  private:
    fxblob::BlobParams ReadParams() const;
    void Poll(const fxblob::BlobParams& p);
    void StartReadBack(const fxblob::BlobParams& p);

    fxblob::BlobAnalysis blobs;
    std::vector<float> pixels;
    fxblob::BlobUniforms uniforms;
    GLuint packBuffer = 0;
    GLsizeiptr packBytes = 0;
    GLsync fence = nullptr;
    int readW = 0, readH = 0, readChannel = 0;
};
} // namespace fx
