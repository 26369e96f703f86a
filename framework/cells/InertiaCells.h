#pragma once
// Cells of the main pass that the inertia look leaves where they are.
//
// The look displaces a pixel by the mean of nine taps of the spring
// displacement around it, and fades that mean out to exactly zero below
// 0.0015 uv. Where every displacement the taps can read is smaller, the
// program without the taps draws the very same pixel, and the taps, the
// dearest part of the main program, are wasted. This part finds those places
// once per frame on a coarse grid (blocks of 4 x 4 field texels) and, in the
// main pass, writes the answer into a depth buffer, so that each main program
// draws only where it is needed: a software rasteriser skips the shading of
// every block the depth test rejects.
//
// It owns its targets and programs; ReleaseGL releases them.
#include "framework/Pass.h"
#include "framework/RenderTarget.h"

namespace fx
{
struct CellReachFrame
{
    GLuint physTex = 0; // physics field: ba = spring displacement
    int fieldW = 0, fieldH = 0;
    float aspYX = 1.0f; // main target height / width, as the taps use it
};

class InertiaCells
{
  public:
    InertiaCells() = default;
    ~InertiaCells() = default; // GL objects go in ReleaseGL only
    InertiaCells(const InertiaCells&) = delete;
    InertiaCells& operator=(const InertiaCells&) = delete;

    // At GL initialisation; false leaves the part off (the main pass then
    // draws the program with the taps everywhere, as without it).
    bool Compile();
    bool Ready() const { return ready; }

    // Fields stage: the reach of this frame's displacement.
    void Reach(const CellReachFrame& f, const ffglex::FFGLScreenQuad& quad);
    // A frame without the reach: no cells this frame.
    void NoReach() { reachValid = false; }
    bool ReachValid() const { return reachValid; }

    // The main target with its depth buffer at w x h (allocated when the
    // size changes); false when it cannot be had.
    bool TargetFor(int w, int h);
    PassTarget Target() const { return PassTarget(colour); }
    const RenderTarget& Colour() const { return colour; }

    // Writes the cell depth into the main target. Leaves the depth test on
    // with depth writes off, ready for StillCells and MovingCells, and the
    // depth range full with no polygon offset until EndCells.
    void Classify(const ffglex::FFGLScreenQuad& quad);
    static void StillCells();  // depth test for the pixels without the taps
    static void MovingCells(); // depth test for the pixels with them
    // Depth test off, writes on, function LESS: the frame's defaults; the
    // depth range and polygon offset as Classify found them.
    void EndCells();

    // True when the host's framebuffer takes a copy of the main target exactly
    // as it would have taken the draws: single-sampled, 8-bit unsigned
    // normalised colour in its first draw buffer.
    static bool HostTakesCopy(GLuint hostFbo);
    // Copies the main target into the host's framebuffer at its viewport;
    // restores the framebuffer bindings.
    void CopyTo(GLuint hostFbo, const Viewport& host) const;

    // One draw of the classifying program into `scratch`, for a renderer
    // that generates code at the first draw.
    void Warm(const RenderTarget& scratch, const ffglex::FFGLScreenQuad& quad);

    void ReleaseGL();

  private:
    bool AllocateReach(int fieldW, int fieldH);

    ffglex::FFGLShader reachProgram[2];
    ffglex::FFGLShader classProgram;
    RenderTarget blockMax, cells; // the two reach stages
    RenderTarget colour;          // main target, with its depth buffer
    bool ready = false;
    bool reachValid = false;
    GLfloat savedRange[2] = {0.0f, 1.0f};
    GLboolean savedOffset = GL_FALSE;
};
} // namespace fx
