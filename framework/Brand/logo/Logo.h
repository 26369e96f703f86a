#pragma once
// Logo: the picture drawn beside the brand text, from the `Logo` text or a
// logo file in the user's VeyraFX folders.
//
//   LogoState     the logo as one instance sees it (update per frame, texture)
//   LogoPath      where the file comes from and when to look again
//   LogoRegistry  one shared texture per (GL context, file, stamp)
//   LogoDecode    file bytes -> premultiplied RGBA8 texels (LogoFile reads the file)
//   ImageGate     the checks every file passes before the decoder sees it
#include "framework/Brand/logo/LogoState.h"
