/*
 * Reduces the displacement field to a coarse cell grid, turns that grid into depth values, and
 * lets the depth test split the main pass between two programs. Within a frame, Reach fills the
 * cells, TargetFor provides the target, Classify writes the depths, and the caller draws once
 * after StillCells and once after MovingCells. EndCells then restores the depth state, and CopyTo
 * can move the colour to the host. Classify reads whatever the cells hold, so it belongs only in
 * frames where the reach is valid.
 */
#include "framework/cells/InertiaCells.h"

#include "ffgl/HostLog.h"

#include <algorithm>

namespace fx
{
namespace
{
constexpr int kBlock = 4; // field texels per block side
} // namespace

bool InertiaCells::Compile()
{
    ready = CompilePassVariant(reachProgram[0], "pass_reach.glsl", "#define FX_REACH_STAGE 0\n") &&
            CompilePassVariant(reachProgram[1], "pass_reach.glsl", "#define FX_REACH_STAGE 1\n") &&
            CompilePass(classProgram, "pass_cellclass.glsl");
    if (!ready) ffgl::HostLog("inertia cells off: their programs did not compile");
    return ready;
}

bool InertiaCells::AllocateReach(int fieldW, int fieldH)
{
    // Rounds up so that a partial block at the edge still gets a texel: a field 10 texels wide
    // gives (10 + 3) / 4 = 3 blocks.
    const int bw = (fieldW + kBlock - 1) / kBlock;
    const int bh = (fieldH + kBlock - 1) / kBlock;
    if (blockMax.Matches(bw, bh) && cells.Matches(bw, bh)) return true;
    blockMax.Release();
    cells.Release();
    return blockMax.Allocate(bw, bh, GL_RGBA32F) && cells.Allocate(bw, bh, GL_RGBA32F);
}

void InertiaCells::Reach(const CellReachFrame& f, const ffglex::FFGLScreenQuad& quad)
{
    // Cleared before the checks, so that every early return leaves this frame without cells
    // instead of offering those of an earlier frame.
    reachValid = false;
    if (!ready || f.physTex == 0 || f.fieldW <= 0 || f.fieldH <= 0) return;
    if (!AllocateReach(f.fieldW, f.fieldH)) return;
    RunPass(blockMax, reachProgram[0], quad, {{"srcTex", f.physTex}},
            [&](const ffglex::FFGLShader& p)
            { glUniform2i(p.Location("fieldSize"), f.fieldW, f.fieldH); });
    RunPass(cells, reachProgram[1], quad, {{"srcTex", blockMax.Texture()}},
            [&](const ffglex::FFGLShader& p)
            {
                // The size stays that of the field in texels, although this stage reads the
                // smaller block grid.
                glUniform2i(p.Location("fieldSize"), f.fieldW, f.fieldH);
                p.Set("aspYX", f.aspYX);
            });
    reachValid = true;
}

bool InertiaCells::TargetFor(int w, int h)
{
    if (colour.Matches(w, h)) return true;
    colour.Release();
    return colour.Allocate(w, h, GL_RGBA8, true);
}

void InertiaCells::Classify(const ffglex::FFGLScreenQuad& quad)
{
    // The quad's depth of 0.5 and the cells' depths hold in the full depth
    // range without polygon offset; a host may have left either set.
    glGetFloatv(GL_DEPTH_RANGE, savedRange);
    savedOffset = glIsEnabled(GL_POLYGON_OFFSET_FILL);
    glDepthRange(0.0, 1.0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // OpenGL writes no depth while the depth test is disabled, so the test is on with GL_ALWAYS:
    // every fragment passes and replaces the old depth.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    RunPass(Target(), classProgram, quad, {{"cellTex", cells.Texture()}});
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The cell depths must survive both main draws. If the first draw wrote its own 0.5, the
    // second would no longer be testing against the cells.
    glDepthMask(GL_FALSE);
}

void InertiaCells::StillCells()
{
    glDepthFunc(GL_GREATER); // the quad's 0.5 over the still cells' 0.25
}

void InertiaCells::MovingCells()
{
    glDepthFunc(GL_LESS); // the quad's 0.5 under the moving cells' 0.75
}

void InertiaCells::EndCells()
{
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDepthRange(savedRange[0], savedRange[1]);
    // Only the enabled case needs work, since Classify left the offset disabled. The saved values
    // come from Classify, so each EndCells must follow one.
    if (savedOffset) glEnable(GL_POLYGON_OFFSET_FILL);
}

bool InertiaCells::HostTakesCopy(GLuint hostFbo)
{
    ffglex::ScopedFBOBinding bind(hostFbo);
    GLint samples = 0, buffer = GL_NONE;
    glGetIntegerv(GL_SAMPLES, &samples);
    glGetIntegerv(GL_DRAW_BUFFER0, &buffer);
    if (samples != 0 || buffer == GL_NONE) return false;
    // The window's buffers are named by their left side.
    GLenum attachment = static_cast<GLenum>(buffer);
    if (hostFbo == 0)
        attachment = buffer == GL_BACK || buffer == GL_BACK_LEFT ? GL_BACK_LEFT : GL_FRONT_LEFT;
    const auto get = [&](GLenum name)
    {
        // A query that fails leaves -1, which matches none of the accepted values, so the answer
        // becomes false.
        GLint v = -1;
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, name, &v);
        return v;
    };
    // An alpha size of 0 is accepted too: such a buffer stores no alpha, so the copy has none to
    // get wrong.
    const GLint alpha = get(GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
    return get(GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE) == GL_UNSIGNED_NORMALIZED &&
           get(GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) == 8 &&
           get(GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE) == 8 &&
           get(GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE) == 8 && (alpha == 8 || alpha == 0);
}

void InertiaCells::CopyTo(GLuint hostFbo, const Viewport& host) const
{
    GLint prevRead = 0, prevDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prevRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &prevDraw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, colour.Framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, hostFbo);
    const GLint w = colour.Width(), h = colour.Height();
    // Both rectangles have the size of the main target, so texels move one to one without scaling.
    // The host viewport gives only the position; its size has to be the one passed to TargetFor.
    glBlitFramebuffer(0, 0, w, h, host.x, host.y, host.x + w, host.y + h, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(prevRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(prevDraw));
}

void InertiaCells::Warm(const RenderTarget& scratch, const ffglex::FFGLScreenQuad& quad)
{
    // The contents of the cells do not matter here, but the program needs a valid texture to
    // sample.
    if (ready && cells.Valid())
        RunPass(PassTarget(scratch), classProgram, quad, {{"cellTex", cells.Texture()}});
}

void InertiaCells::ReleaseGL()
{
    for (ffglex::FFGLShader* p : {&reachProgram[0], &reachProgram[1], &classProgram})
        p->FreeGLResources();
    blockMax.Release();
    cells.Release();
    colour.Release();
    // With ready cleared, Reach and Warm do nothing until Compile succeeds again.
    ready = false;
    reachValid = false;
}
} // namespace fx
