#pragma once
// BlobFX: finds people or moving regions in the analysis fields, tracks them
// with stable ids, and hands them to the effect program as blob uniforms.
#include "framework/FXBase.h"

namespace fx
{
class BlobFX : public FXBase
{
public:
    BlobFX() = default;
    ~BlobFX() override = default;
};
} // namespace fx
