/*
 * Turns a logo path into decoded texels, emptying the result first so that an early failure leaves
 * no earlier picture in it.
 */
#include "framework/Brand/logo/ImageGate.h"
#include "framework/Brand/logo/LogoDecode.h"
#include "platform/Platform.h"

namespace fxbrand
{
bool LoadLogoFile(const std::string& path, LogoPixels& out)
{
    out = LogoPixels();
    fxplat::LargeBytes bytes;
    if (path.empty() || !fxplat::ReadFileBounded(path, kMaxImageFileBytes, bytes) || bytes.empty())
        return false;
    return DecodeLogoBytes(bytes.data(), bytes.size(), out);
}
} // namespace fxbrand
