#pragma once
// Font gate: every installed font file is checked here before stb_truetype
// reads it; a face any of whose reads would leave the file, or whose outlines
// would cost unbounded work, is refused.
//
//   FontValidate    CheckFontFile / ValidateFontFile, the gate's entry
//   FontGateFace    the face under inspection, shared by the checks
//   FontGateCmap, FontGateGlyf, FontGateCff (+ FontGateCharstring),
//   FontGateKern    one check per family of tables
#include "framework/Brand/fontgate/FontValidate.h"
