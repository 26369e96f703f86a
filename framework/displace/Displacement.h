#pragma once
// The look's displacement per pixel.
//
// The generic inertia look moves every pixel of the main pass by the mean of
// nine golden-angle taps of the spring displacement around it (above
// 4,000,000 pixels: by one read of the inertia low-pass field). Nine
// filtered reads per pixel are the dearest part of the main programs, and
// every main program would carry them. This part makes the displacement of
// every pixel once per frame, in a pass of its own, and the main programs
// read one texel of it (fxDisplacement in the common library).
//
// One fragment of the pass makes a block of B x B pixels (B = 4, 2 or 1,
// the largest whose block spans at most one field texel), so that the nine
// taps of its pixels share their texel fetches. The result is an array
// texture of ceil(w / B) x ceil(h / B) texels and B * B / 2 layers (at least
// one), RGBA32F: pixel phase p = (y mod B) * B + (x mod B) in layer p / 2, xy
// for even p, zw for odd p.
//
// With B above 1 the pass draws only the cells (8 x 8 blocks) where the look
// can move a pixel: two small passes bound the taps' mean over each cell
// (its reach), the target is cleared, and the cells that can reach the
// look's fade-in are drawn, the others culled in the vertex stage. Their
// pixels read no displacement, as the faded mean gives them.
//
#include "framework/Pass.h"
#include "framework/RenderTarget.h"

namespace fx
{
struct DisplaceFrame
{
    GLuint source = 0;      // RG32F at field size: the spring displacement, or the low-pass field
    bool lowPassed = false; // source is the inertia low-pass field: one read at the pixel
    int fieldW = 0, fieldH = 0;
    int w = 0, h = 0; // the main target
};

class Displacement
{
  public:
    Displacement() = default;
    ~Displacement() = default; // GL objects go in ReleaseGL only
    Displacement(const Displacement&) = delete;
    Displacement& operator=(const Displacement&) = delete;

    // At GL initialisation: the three block programs.
    bool Compile();

    // The displacement of every pixel of a w x h main target; false (and no
    // texture) when its target cannot be had.
    bool Run(const DisplaceFrame& f, const ffglex::FFGLScreenQuad& quad);
    // Makes the targets of frames of f's sizes (Run makes them when they
    // differ): at GL initialisation, for the size the host gave.
    bool Prepare(const DisplaceFrame& f);
    // A frame without it: the main programs read no displacement.
    void Skip() { made = false; }

    // The array texture of this frame's displacement, 0 when none was made.
    GLuint Texture() const { return made ? target.texture : 0; }
    // log2 of the block side B.
    int BlockShift() const { return shift; }

    // One draw of every block program not drawn yet, into a scratch target
    // of its own layout, for a renderer that generates code at the first draw.
    void Warm(const DisplaceFrame& f, const ffglex::FFGLScreenQuad& quad);

    void ReleaseGL();

    // The block side for a w x h target over a fieldW x fieldH field.
    static int BlockFor(int w, int h, int fieldW, int fieldH);

  private:
    struct Layout
    {
        GLuint texture = 0, fbo = 0;
        int w = 0, h = 0, layers = 0;
        bool Allocate(int w, int h, int layers);
        void Release();
    };
    // The taps of this frame, in uv of the main target, weights summing to 1.
    struct Taps
    {
        int count = 1;
        float offsets[18] = {};
        float weights[9] = {};
    };
    static Taps TapsFor(const DisplaceFrame& f);
    static int Variant(int block) { return block == 4 ? 2 : (block == 2 ? 1 : 0); }
    // Cells of 8 x 8 blocks over the target, and whether each can reach
    // (into the targets Prepare made).
    void Reach(const DisplaceFrame& f, int block, const Taps& taps,
               const ffglex::FFGLScreenQuad& quad);
    void Draw(const Layout& target, int block, const DisplaceFrame& f, const Taps& taps,
              const ffglex::FFGLScreenQuad& quad, int cells);

    ffglex::FFGLShader programs[3]; // B = 1, 2, 4
    ffglex::FFGLShader reachPrograms[2];
    bool drawn[3] = {false, false, false};
    bool reachDrawn = false;
    Layout target, scratch[3];
    RenderTarget blockMax, cellReach;
    int cellsW = 0, cellsH = 0;
    GLuint vao = 0; // no attributes: the cells come from the vertex index
    int shift = 0;
    bool made = false;
};
} // namespace fx
