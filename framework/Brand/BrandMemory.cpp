/*
 * Reports the glyph cache, font cache and logo textures as lines of the memory census. The figures
 * are read afresh on each call of the census function, and the two caches also report their byte
 * limits.
 */
#include "framework/Brand/BrandMemory.h"

#include "ffgl/MemoryCensus.h"
#include "framework/Brand/fonts/FontCache.h"
#include "framework/Brand/logo/LogoRegistry.h"
#include "framework/Brand/text/GlyphCache.h"

namespace fxbrand
{
void CountBrandMemory(FxMemoryCensus& census)
{
    const GlyphCacheStats glyphs = GetGlyphCacheStats();
    ffgl::AddMemoryLine(census, "glyph cache", glyphs.bytes, glyphs.entries, kGlyphCacheLimitBytes);
    const FontCacheStats fonts = GetFontCacheStats();
    ffgl::AddMemoryLine(census, "font cache", fonts.bytes, fonts.entries, kFontCacheLimitBytes);
    ffgl::AddMemoryLine(census, "logo textures", LogoTextureBytes(), LogoRecordCount());
}

void RegisterBrandMemoryCensus()
{
    ffgl::SetMemoryCensus(&CountBrandMemory);
}
} // namespace fxbrand
