/*
 * Logs GL calls that make the CPU wait, and counts other calls, by standing between a module and
 * the driver. Exported GL 1.1 functions and swapped GLEW pointers lead to hooks that update one
 * shared record and then, unless a test has asked for a faked answer, forward to the real
 * function. Fence, buffer and query bookkeeping runs outside frames too, so that a read-back or
 * query started earlier is judged correctly when a frame uses it, while nearly all of the record
 * is gated on the frame flag. The shared state has no lock, so use it from one thread at a time.
 */
#include "GlSpy.h"

#include <dlfcn.h>

#include <sstream>

namespace glspy
{
namespace
{
// A flag, not a depth: after two Begin calls the first End already closes the frame.
bool gInFrame = false;
bool gInstalled = false;
// Fence polls still to be answered "in flight"; each held poll takes one off, and 0 lets them
// reach the driver.
int gHold = 0;
// Countdown to the check that is made to fail; 0 means none is pending.
int gFailCheck = 0;
Record gSeen;

// Read-back bookkeeping: which pack buffer received a read since its last
// fence, the fence that covers each buffer, and the fences seen signalled.
std::set<GLuint> gReadWithoutFence;
// Holds only the latest fence of each buffer, since a later fence overwrites the entry.
std::map<GLuint, GLsync> gFenceOf;
std::set<GLsync> gSignalled;

// The frame test sits here, so callers report without checking it. Reporting does not stop the
// call: the wrappers still forward it afterwards.
void Blocking(const std::string& what)
{
    if (gInFrame) gSeen.blocking.push_back(what);
}

// Returns 0 when nothing is bound, which callers read as "client memory" for the pack buffer.
// glGetIntegerv is not hooked here, so this lookup leaves no trace in the record.
GLuint Bound(GLenum binding)
{
    GLint b = 0;
    glGetIntegerv(binding, &b);
    return static_cast<GLuint>(b);
}

// Maps a buffer target to the enum that queries its binding. A target not listed gives 0, and
// CheckMap then lets the map pass unjudged.
GLenum BindingOf(GLenum target)
{
    switch (target)
    {
    case GL_PIXEL_PACK_BUFFER:
        return GL_PIXEL_PACK_BUFFER_BINDING;
    case GL_PIXEL_UNPACK_BUFFER:
        return GL_PIXEL_UNPACK_BUFFER_BINDING;
    case GL_ARRAY_BUFFER:
        return GL_ARRAY_BUFFER_BINDING;
    case GL_ELEMENT_ARRAY_BUFFER:
        return GL_ELEMENT_ARRAY_BUFFER_BINDING;
    case GL_UNIFORM_BUFFER:
        return GL_UNIFORM_BUFFER_BINDING;
    case GL_COPY_READ_BUFFER:
        return GL_COPY_READ_BUFFER_BINDING;
    case GL_COPY_WRITE_BUFFER:
        return GL_COPY_WRITE_BUFFER_BINDING;
    default:
        return 0;
    }
}

// A map of a buffer that received a read-back waits unless that read's
// fence was seen signalled.
void CheckMap(const char* fn, GLenum target)
{
    GLenum binding = BindingOf(target);
    if (!binding) return;
    GLuint buf = Bound(binding);
    // Tested before the fence table, because a buffer read again still has its earlier fence
    // there. That older fence may have signalled, but it says nothing about the newer read.
    if (gReadWithoutFence.count(buf))
    {
        Blocking(std::string(fn) + " of a buffer whose read-back has no fence yet");
        return;
    }
    auto it = gFenceOf.find(buf);
    // No fence on record means no read-back was seen for this buffer, so an ordinary upload map is
    // not reported.
    if (it == gFenceOf.end()) return;
    if (gSignalled.count(it->second))
    {
        if (gInFrame) ++gSeen.mapsAfterSignal;
    }
    else
        Blocking(std::string(fn) + " of a buffer whose read-back fence has not signalled");
}

// Finds the next definition of the name after this binary in the loader's search order. Calling
// the GL function by name instead would re-enter the export below and recurse without end.
template <typename F> F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The real GLEW entry points while the wrappers are installed.
struct Real
{
    PFNGLCLIENTWAITSYNCPROC clientWaitSync;
    PFNGLFENCESYNCPROC fenceSync;
    PFNGLMAPBUFFERRANGEPROC mapBufferRange;
    PFNGLMAPBUFFERPROC mapBuffer;
    PFNGLGETBUFFERSUBDATAPROC getBufferSubData;
    PFNGLGETQUERYOBJECTIVPROC getQueryObjectiv;
    PFNGLGETQUERYOBJECTUIVPROC getQueryObjectuiv;
    PFNGLGETQUERYOBJECTI64VPROC getQueryObjecti64v;
    PFNGLGETQUERYOBJECTUI64VPROC getQueryObjectui64v;
    PFNGLGETTEXTUREIMAGEPROC getTextureImage;
    PFNGLGETNTEXIMAGEPROC getnTexImage;
    PFNGLREADNPIXELSPROC readnPixels;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLGENBUFFERSPROC genBuffers;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLGENQUERIESPROC genQueries;
    PFNGLDELETEQUERIESPROC deleteQueries;
    PFNGLQUERYCOUNTERPROC queryCounter;
    PFNGLBEGINQUERYPROC beginQuery;
} real;

GLenum GLAPIENTRY SpyClientWaitSync(GLsync s, GLbitfield flags, GLuint64 timeout)
{
    // Any non-zero timeout is reported, even if the fence has already signalled, because the call
    // was allowed to wait.
    if (timeout != 0)
    {
        std::ostringstream o;
        o << "glClientWaitSync with timeout " << timeout;
        Blocking(o.str());
    }
    else if (gInFrame)
        ++gSeen.waitPolls;
    // A held poll returns before the driver is asked, so the fence is not marked signalled and a
    // map of its buffer is still reported. After HoldFences(2), two calls return
    // GL_TIMEOUT_EXPIRED and the third gets the driver's answer.
    if (gHold > 0)
    {
        --gHold;
        return GL_TIMEOUT_EXPIRED;
    }
    GLenum r = real.clientWaitSync(s, flags, timeout);
    if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED)
    {
        gSignalled.insert(s);
        if (gInFrame) ++gSeen.waitSignalled;
    }
    return r;
}

GLsync GLAPIENTRY SpyFenceSync(GLenum condition, GLbitfield flags)
{
    GLsync s = real.fenceSync(condition, flags);
    gSignalled.erase(s); // a recycled handle starts unsignalled
    // One fence covers every buffer read since the previous fence. Reads into buffers 3 and 4
    // followed by one fence give both the same handle; another read into 3 puts it back in the
    // unfenced set until the next fence.
    for (GLuint b : gReadWithoutFence)
        gFenceOf[b] = s;
    gReadWithoutFence.clear();
    if (gInFrame) ++gSeen.fences;
    return s;
}

void* GLAPIENTRY SpyMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length,
                                   GLbitfield access)
{
    CheckMap("glMapBufferRange", target);
    return real.mapBufferRange(target, offset, length, access);
}

void* GLAPIENTRY SpyMapBuffer(GLenum target, GLenum access)
{
    CheckMap("glMapBuffer", target);
    return real.mapBuffer(target, access);
}

void GLAPIENTRY SpyGetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void* data)
{
    // Reported without consulting the fences, unlike the two map calls.
    Blocking("glGetBufferSubData");
    real.getBufferSubData(target, offset, size, data);
}

// A query's result read without waiting: its availability was asked and
// answered "yes" since the query was last issued.
std::set<GLuint> gQueryReady;
int gHoldQueries = 0;

void QueryResult(const char* fn, GLuint id, GLenum pname)
{
    // Other parameter names are ignored, since only fetching the result itself is judged here.
    if (pname != GL_QUERY_RESULT) return;
    if (gQueryReady.count(id))
    {
        if (gInFrame) ++gSeen.queryReadsReady;
        return;
    }
    Blocking(std::string(fn) + "(GL_QUERY_RESULT) before the result was available");
}

// Availability polls: answered "not yet" while held, else by the driver.
template <typename T, typename Fn> void QueryAvailability(GLuint id, T* p, Fn real)
{
    if (gInFrame) ++gSeen.queryPolls;
    // The query is left out of the ready set, so a caller that ignores this answer and reads a
    // freshly issued query's result is reported as blocking.
    if (gHoldQueries > 0)
    {
        --gHoldQueries;
        *p = 0;
        return;
    }
    // Here real is the parameter, the one entry point passed in by the caller, and hides the table
    // of the same name.
    real(id, GL_QUERY_RESULT_AVAILABLE, p);
    if (*p) gQueryReady.insert(id);
}

void GLAPIENTRY SpyGetQueryObjectiv(GLuint id, GLenum pname, GLint* p)
{
    // Availability polls leave here, so the code below sees only the other parameter names.
    if (pname == GL_QUERY_RESULT_AVAILABLE) return QueryAvailability(id, p, real.getQueryObjectiv);
    QueryResult("glGetQueryObjectiv", id, pname);
    real.getQueryObjectiv(id, pname, p);
}
void GLAPIENTRY SpyGetQueryObjectuiv(GLuint id, GLenum pname, GLuint* p)
{
    if (pname == GL_QUERY_RESULT_AVAILABLE) return QueryAvailability(id, p, real.getQueryObjectuiv);
    QueryResult("glGetQueryObjectuiv", id, pname);
    real.getQueryObjectuiv(id, pname, p);
}
void GLAPIENTRY SpyGetQueryObjecti64v(GLuint id, GLenum pname, GLint64* p)
{
    if (pname == GL_QUERY_RESULT_AVAILABLE)
        return QueryAvailability(id, p, real.getQueryObjecti64v);
    QueryResult("glGetQueryObjecti64v", id, pname);
    real.getQueryObjecti64v(id, pname, p);
}
void GLAPIENTRY SpyGetQueryObjectui64v(GLuint id, GLenum pname, GLuint64* p)
{
    if (pname == GL_QUERY_RESULT_AVAILABLE)
        return QueryAvailability(id, p, real.getQueryObjectui64v);
    QueryResult("glGetQueryObjectui64v", id, pname);
    real.getQueryObjectui64v(id, pname, p);
}

void GLAPIENTRY SpyGenQueries(GLsizei n, GLuint* ids)
{
    if (gInFrame) gSeen.genQueries += n;
    real.genQueries(n, ids);
}

void GLAPIENTRY SpyDeleteQueries(GLsizei n, const GLuint* ids)
{
    gSeen.deletedQueries += n; // also outside frames: GL release
    // The driver may hand a deleted name out again, and the new query must not inherit the old
    // one's ready state.
    for (GLsizei i = 0; i < n; ++i)
        gQueryReady.erase(ids[i]);
    real.deleteQueries(n, ids);
}

void GLAPIENTRY SpyQueryCounter(GLuint id, GLenum target)
{
    if (gInFrame) ++gSeen.timestamps;
    // Issuing the query again makes the earlier "available" answer stale, so it has to be polled
    // anew.
    gQueryReady.erase(id);
    real.queryCounter(id, target);
}

void GLAPIENTRY SpyBeginQuery(GLenum target, GLuint id)
{
    // Same reset as for a timestamp: the result about to be produced has not been reported
    // available.
    gQueryReady.erase(id);
    real.beginQuery(target, id);
}

void GLAPIENTRY SpyGetTextureImage(GLuint tex, GLint level, GLenum format, GLenum type,
                                   GLsizei size, void* pixels)
{
    Blocking("glGetTextureImage");
    real.getTextureImage(tex, level, format, type, size, pixels);
}

void GLAPIENTRY SpyGetnTexImage(GLenum target, GLint level, GLenum format, GLenum type,
                                GLsizei size, void* pixels)
{
    Blocking("glGetnTexImage");
    real.getnTexImage(target, level, format, type, size, pixels);
}

void GLAPIENTRY SpyReadnPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                               GLsizei size, void* data)
{
    // With a pack buffer bound, data is an offset into that buffer and not a client pointer.
    if (Bound(GL_PIXEL_PACK_BUFFER_BINDING) == 0) Blocking("glReadnPixels into client memory");
    real.readnPixels(x, y, w, h, format, type, size, data);
}

void GLAPIENTRY SpyGenFramebuffers(GLsizei n, GLuint* names)
{
    if (gInFrame) gSeen.genFramebuffers += n;
    real.genFramebuffers(n, names);
}

GLenum GLAPIENTRY SpyCheckFramebufferStatus(GLenum target)
{
    GLenum r = real.checkFramebufferStatus(target);
    // The real check has already run, and only checks inside a frame count down. With
    // FailFramebufferCheck(2) the first goes from 2 to 1 and returns the driver's answer, the
    // second reaches 0 and reports incomplete, and later ones are untouched.
    if (gInFrame && gFailCheck > 0 && --gFailCheck == 0)
        return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT;
    return r;
}

void GLAPIENTRY SpyGenBuffers(GLsizei n, GLuint* names)
{
    if (gInFrame) gSeen.genBuffers += n;
    real.genBuffers(n, names);
}
} // namespace

Installed::Installed()
{
    // Must come before the swaps below, or the wrappers would forward to themselves; for the same
    // reason only one Installed may be alive at a time. Values are matched to the fields of Real
    // by position, and glGenFramebuffers, glGenBuffers and glGenQueries share a signature, so
    // exchanging them would still compile.
    real = {__glewClientWaitSync,    __glewFenceSync,          __glewMapBufferRange,
            __glewMapBuffer,         __glewGetBufferSubData,   __glewGetQueryObjectiv,
            __glewGetQueryObjectuiv, __glewGetQueryObjecti64v, __glewGetQueryObjectui64v,
            __glewGetTextureImage,   __glewGetnTexImage,       __glewReadnPixels,
            __glewGenFramebuffers,   __glewGenBuffers,         __glewCheckFramebufferStatus,
            __glewGenQueries,        __glewDeleteQueries,      __glewQueryCounter,
            __glewBeginQuery};
    __glewClientWaitSync = SpyClientWaitSync;
    __glewFenceSync = SpyFenceSync;
    __glewMapBufferRange = SpyMapBufferRange;
    // Entry points guarded like this stay null when GLEW did not load them. Wrapping one would
    // make it look present to a module that tests the pointer, and the wrapper would then call
    // null.
    if (real.mapBuffer) __glewMapBuffer = SpyMapBuffer;
    if (real.getBufferSubData) __glewGetBufferSubData = SpyGetBufferSubData;
    if (real.getQueryObjectiv) __glewGetQueryObjectiv = SpyGetQueryObjectiv;
    if (real.getQueryObjectuiv) __glewGetQueryObjectuiv = SpyGetQueryObjectuiv;
    if (real.getQueryObjecti64v) __glewGetQueryObjecti64v = SpyGetQueryObjecti64v;
    if (real.getQueryObjectui64v) __glewGetQueryObjectui64v = SpyGetQueryObjectui64v;
    if (real.getTextureImage) __glewGetTextureImage = SpyGetTextureImage;
    if (real.getnTexImage) __glewGetnTexImage = SpyGetnTexImage;
    if (real.readnPixels) __glewReadnPixels = SpyReadnPixels;
    __glewGenFramebuffers = SpyGenFramebuffers;
    __glewGenBuffers = SpyGenBuffers;
    __glewCheckFramebufferStatus = SpyCheckFramebufferStatus;
    __glewGenQueries = SpyGenQueries;
    __glewDeleteQueries = SpyDeleteQueries;
    if (real.queryCounter) __glewQueryCounter = SpyQueryCounter;
    __glewBeginQuery = SpyBeginQuery;
    gInstalled = true;
}

Installed::~Installed()
{
    // Restoring needs no null tests, because a pointer that was null and never wrapped simply gets
    // null back.
    __glewClientWaitSync = real.clientWaitSync;
    __glewFenceSync = real.fenceSync;
    __glewMapBufferRange = real.mapBufferRange;
    __glewMapBuffer = real.mapBuffer;
    __glewGetBufferSubData = real.getBufferSubData;
    __glewGetQueryObjectiv = real.getQueryObjectiv;
    __glewGetQueryObjectuiv = real.getQueryObjectuiv;
    __glewGetQueryObjecti64v = real.getQueryObjecti64v;
    __glewGetQueryObjectui64v = real.getQueryObjectui64v;
    __glewGetTextureImage = real.getTextureImage;
    __glewGetnTexImage = real.getnTexImage;
    __glewReadnPixels = real.readnPixels;
    __glewGenFramebuffers = real.genFramebuffers;
    __glewGenBuffers = real.genBuffers;
    __glewCheckFramebufferStatus = real.checkFramebufferStatus;
    __glewGenQueries = real.genQueries;
    __glewDeleteQueries = real.deleteQueries;
    __glewQueryCounter = real.queryCounter;
    __glewBeginQuery = real.beginQuery;
    gInstalled = false;
    gHold = 0;
    gHoldQueries = 0;
    // Buffer, fence and query names can be reused by the driver, so leftovers would misjudge the
    // next installation's calls. The record itself is kept and can still be read after this.
    gQueryReady.clear();
    gFailCheck = 0;
    gReadWithoutFence.clear();
    gFenceOf.clear();
    gSignalled.clear();
}

void Begin()
{
    gInFrame = true;
}
void End()
{
    gInFrame = false;
}
// A live reference, not a snapshot: later calls and Reset change what it shows, so copy it to
// compare two frames.
Record& Seen()
{
    return gSeen;
}
// Clears the record only. Fence and query bookkeeping stays, so a read-back still in flight is
// judged correctly afterwards.
void Reset()
{
    gSeen = Record{};
}
void HoldFences(int n)
{
    gHold = n;
}
void HoldQueries(int n)
{
    gHoldQueries = n;
}
void FailFramebufferCheck(int nth)
{
    gFailCheck = nth;
}

// Called by the exported GL 1.1 functions below.
void OnReadPixels()
{
    GLuint buf = Bound(GL_PIXEL_PACK_BUFFER_BINDING);
    if (buf == 0)
    {
        Blocking("glReadPixels into client memory");
        return;
    }
    // Tracked only while the wrappers are in place, because only SpyFenceSync takes a buffer out
    // of this set as fences are made. It is not limited to frames, since a read made outside one
    // may be mapped inside one.
    if (gInstalled) gReadWithoutFence.insert(buf);
    if (gInFrame) ++gSeen.readPixelsIntoBuffer;
}
void OnFinish()
{
    Blocking("glFinish");
}
void OnGetTexImage()
{
    Blocking("glGetTexImage");
}
void OnGenTextures(GLsizei n)
{
    if (gInFrame) gSeen.genTextures += n;
}
void OnDrawArrays()
{
    // Leaves before the state queries below, so draws outside a frame cost nothing extra.
    if (!gInFrame) return;
    Draw d;
    GLint program = 0, vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // Fills x, y, width and height in that order; a 320 by 180 viewport at the origin gives 0, 0,
    // 320, 180, and only the last two are kept.
    glGetIntegerv(GL_VIEWPORT, vp);
    d.program = static_cast<GLuint>(program);
    d.viewportW = vp[2];
    d.viewportH = vp[3];
    d.scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    gSeen.draws.push_back(d);
}
} // namespace glspy

// The GL 1.1 entry points, exported from the test binary so that they come
// before the GL library's for every module it loads.
#define GLSPY_EXPORT extern "C" __attribute__((visibility("default")))

GLSPY_EXPORT void glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                               void* pixels)
{
    using Fn = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    // Looked up once, on the first call, and kept for the life of the process. These exports work
    // without an Installed object, so blocking calls inside a frame are recorded either way.
    static const Fn next = glspy::Next<Fn>("glReadPixels");
    glspy::OnReadPixels();
    next(x, y, w, h, format, type, pixels);
}

GLSPY_EXPORT void glFinish()
{
    using Fn = void (*)();
    static const Fn next = glspy::Next<Fn>("glFinish");
    glspy::OnFinish();
    next();
}

GLSPY_EXPORT void glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type,
                                void* pixels)
{
    using Fn = void (*)(GLenum, GLint, GLenum, GLenum, void*);
    static const Fn next = glspy::Next<Fn>("glGetTexImage");
    glspy::OnGetTexImage();
    next(target, level, format, type, pixels);
}

GLSPY_EXPORT void glGenTextures(GLsizei n, GLuint* names)
{
    using Fn = void (*)(GLsizei, GLuint*);
    static const Fn next = glspy::Next<Fn>("glGenTextures");
    glspy::OnGenTextures(n);
    next(n, names);
}

GLSPY_EXPORT void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    using Fn = void (*)(GLenum, GLint, GLsizei);
    static const Fn next = glspy::Next<Fn>("glDrawArrays");
    // Runs before the draw is forwarded, so the program, viewport and scissor state recorded are
    // those the draw uses.
    glspy::OnDrawArrays();
    next(mode, first, count);
}
