/*
 * Turns shader texts into linked programs, draws the full-screen quad, creates textures and
 * brackets GL work so that the host gets its context back in a known state. A program comes from
 * the program library when the same texts are already linked in the current context; otherwise
 * both stages are compiled, linked and listed there, so several shader objects can hold one
 * program. The scoped classes query state in the constructor and write it back in the destructor,
 * so nested ones must end in reverse order, as local variables do.
 */
#include "ffgl/ffglex.h"

#include "ffgl/HostLog.h"
#include "ffgl/ProgramLibrary.h"
#include "platform/Platform.h"

#include <cstdio>
#include <vector>

namespace ffglex
{
// With maxUV (0.5, 1) the quad's top right corner gets i_uv (0.5, 1) and i_screenUV (1, 1). A
// newly linked program has maxUV at 0, which makes i_uv (0, 0) everywhere, and SetStandardUniforms
// does not set it, so the drawing code must.
const char* const kEffectVertexShader = R"(#version 410 core
layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;
uniform vec2 maxUV;
out vec2 i_uv;
out vec2 i_screenUV;
void main()
{
    gl_Position = vPosition;
    i_uv = vUV * maxUV;
    i_screenUV = vUV;
}
)";

const char* const kPassVertexShader = R"(#version 410 core
layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;
out vec2 uv;
void main()
{
    gl_Position = vPosition;
    uv = vUV;
}
)";

namespace
{
void Report(const char* prefix, const std::string& log)
{
    std::string msg = std::string(prefix) + log;
    if (msg.empty() || msg.back() != '\n') msg += '\n';
    fxplat::DebugOutput(msg.c_str());
    std::fputs(msg.c_str(), stdout);
    std::fflush(stdout);
    // Passed as an argument because a percent sign in a driver log would be read as a conversion
    // in the format. HostLog cuts long text; the two outputs above get it whole.
    ffgl::HostLog("%s", msg.c_str());
}

GLuint CompileStage(GLenum kind, const std::string& text, const char* errorPrefix)
{
    GLuint s = glCreateShader(kind);
    if (!s) return 0;
    const char* src = text.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return s;
    // The length counts the terminating null and may be 0 without a message, so the buffer gets at
    // least one byte. A length of 4 for "bad" gives 4 bytes, cut to 3 characters at the null.
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    std::string log(static_cast<size_t>(len > 1 ? len : 1), '\0');
    glGetShaderInfoLog(s, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    Report(errorPrefix, log);
    glDeleteShader(s);
    return 0;
}
} // namespace

// Finds the last "void main()" in exactly that spelling; a text with "void main(void)" comes back
// unchanged. The changed text is a different key in the program library, so its program is not
// shared with that of the plain text.
std::string WithOneFragmentFunction(const std::string& text)
{
    const size_t entry = text.rfind("void main()");
    if (entry == std::string::npos) return text;
    const size_t brace = text.find('{', entry);
    if (brace == std::string::npos) return text;
    std::string out = text;
    out.insert(brace + 1, " if( gl_FragCoord.x < -1.0 ) discard;");
    return out;
}

bool FFGLShader::Compile(const std::string& vertexText, const std::string& fragmentText)
{
    // The old reference must go first: Share overwrites context, which Drop needs for the old
    // program. After a failed Compile the object therefore holds no program, not the earlier one.
    FreeGLResources();
    if (GLuint shared = ProgramLibrary::Share(vertexText, fragmentText, context))
    {
        program = shared;
        return true;
    }
    GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexText, "Vertex Shader error: ");
    if (!vs) return false;
    GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragmentText, "Fragment Shader error: ");
    if (!fs)
    {
        glDeleteShader(vs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // A linked program keeps its own executable, so the shader objects can go at once. They are
    // detached first because glDeleteShader only marks a shader that is still attached.
    glDetachShader(p, vs);
    glDetachShader(p, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::string log(static_cast<size_t>(len > 1 ? len : 1), '\0');
        glGetProgramInfoLog(p, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
        Report("Shader link error: ", log.c_str());
        glDeleteProgram(p);
        return false;
    }
    // Only a successful link is listed. The one reference Add counts is given back by
    // FreeGLResources.
    ProgramLibrary::Add(vertexText, fragmentText, p);
    program = p;
    return true;
}

void FFGLShader::FreeGLResources()
{
    if (program) ProgramLibrary::Drop(context, program);
    program = 0;
    context = nullptr;
    locations.clear();
}

GLint FFGLShader::Location(const char* name) const
{
    if (!program || !name) return -1;
    for (const CachedLocation& c : locations)
        if (c.name == name) return c.location;
    // A name the program lacks is stored as -1 too, so a uniform the driver optimised away costs
    // one query and not one per frame.
    const GLint location = glGetUniformLocation(program, name);
    locations.push_back({name, location});
    return location;
}

// The argument type picks the GL call and has to suit the uniform: int for int, bool and sampler
// uniforms, float for float ones. This program must be in use, since glUniform writes to the
// current one.
void FFGLShader::Set(const char* name, int v) const
{
    GLint l = Location(name);
    if (l >= 0) glUniform1i(l, v);
}

void FFGLShader::Set(const char* name, float v) const
{
    GLint l = Location(name);
    if (l >= 0) glUniform1f(l, v);
}

void FFGLShader::Set(const char* name, float x, float y) const
{
    GLint l = Location(name);
    if (l >= 0) glUniform2f(l, x, y);
}

void FFGLShader::Set(const char* name, float x, float y, float z, float w) const
{
    GLint l = Location(name);
    if (l >= 0) glUniform4f(l, x, y, z, w);
}

bool FFGLScreenQuad::Initialise()
{
    if (vao) return true;
    // x, y, z, w, u, v for two triangles.
    static const float kVerts[] = {
        -1, -1, 0, 1, 0, 0, 1, -1, 0, 1, 1, 0, 1,  1, 0, 1, 1, 1,
        -1, -1, 0, 1, 0, 0, 1, 1,  0, 1, 1, 1, -1, 1, 0, 1, 0, 1,
    };
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    ScopedVertexArrayBinding bindVao(vao);
    ScopedBufferBinding bindVbo(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof kVerts, kVerts, GL_STATIC_DRAW);
    // A vertex is 6 floats, 24 bytes: position at byte 0, uv at byte 16. The vertex array records
    // the buffer bound during glVertexAttribPointer, so Draw later binds only the vertex array.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(4 * sizeof(float)));
    return true;
}

void FFGLScreenQuad::Draw() const
{
    if (!vao) return;
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
}

void FFGLScreenQuad::Release()
{
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
    // Zeroed names make a second Release do nothing and let Initialise build the quad again.
    vao = vbo = 0;
}

ScopedFBOBinding::ScopedFBOBinding(GLuint fbo)
{
    // GL_FRAMEBUFFER sets both bindings at once, but the caller may have had two different
    // framebuffers bound, so each is saved separately.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &prevDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prevRead);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

ScopedFBOBinding::~ScopedFBOBinding()
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(prevDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(prevRead));
}

ScopedShaderBinding::ScopedShaderBinding(GLuint program)
{
    glGetIntegerv(GL_CURRENT_PROGRAM, &prev);
    glUseProgram(program);
}

ScopedShaderBinding::~ScopedShaderBinding()
{
    glUseProgram(static_cast<GLuint>(prev));
}

ScopedSamplerActivation::ScopedSamplerActivation(GLuint unit)
{
    glGetIntegerv(GL_ACTIVE_TEXTURE, &prev);
    glActiveTexture(GL_TEXTURE0 + unit);
}

ScopedSamplerActivation::~ScopedSamplerActivation()
{
    glActiveTexture(static_cast<GLenum>(prev));
}

Scoped2DTextureBinding::Scoped2DTextureBinding(GLuint texture)
{
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &prev);
    glBindTexture(GL_TEXTURE_2D, texture);
}

Scoped2DTextureBinding::Scoped2DTextureBinding(GLuint unitIndex, GLuint texture, GLenum t)
    : unit(static_cast<GLint>(unitIndex)), target(t)
{
    // The binding query answers for the active unit, so the unit is switched first. The target
    // must be 2D or 2D array, the two whose binding is saved here.
    glActiveTexture(GL_TEXTURE0 + unitIndex);
    glGetIntegerv(t == GL_TEXTURE_2D_ARRAY ? GL_TEXTURE_BINDING_2D_ARRAY : GL_TEXTURE_BINDING_2D,
                  &prev);
    glBindTexture(t, texture);
}

Scoped2DTextureBinding::~Scoped2DTextureBinding()
{
    // After the one-argument constructor unit is -1 and the texture goes back on whichever unit is
    // active now, so code in the scope must leave the active unit as it found it.
    if (unit >= 0) glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(target, static_cast<GLuint>(prev));
}

ScopedViewport::ScopedViewport()
{
    glGetIntegerv(GL_VIEWPORT, vp);
}

ScopedViewport::ScopedViewport(GLint x, GLint y, GLsizei w, GLsizei h) : ScopedViewport()
{
    glViewport(x, y, w, h);
}

ScopedViewport::~ScopedViewport()
{
    glViewport(vp[0], vp[1], vp[2], vp[3]);
}

namespace
{
// Gives the query for a target's current binding. A target without a case falls to the
// GL_ARRAY_BUFFER query, so guarding a new kind of buffer needs a case here first.
GLenum BindingQuery(GLenum target)
{
    switch (target)
    {
    case GL_PIXEL_PACK_BUFFER:
        return GL_PIXEL_PACK_BUFFER_BINDING;
    case GL_PIXEL_UNPACK_BUFFER:
        return GL_PIXEL_UNPACK_BUFFER_BINDING;
    case GL_ELEMENT_ARRAY_BUFFER:
        return GL_ELEMENT_ARRAY_BUFFER_BINDING;
    case GL_UNIFORM_BUFFER:
        return GL_UNIFORM_BUFFER_BINDING;
    default:
        return GL_ARRAY_BUFFER_BINDING;
    }
}
} // namespace

ScopedBufferBinding::ScopedBufferBinding(GLenum bufferTarget, GLuint buffer) : target(bufferTarget)
{
    glGetIntegerv(BindingQuery(target), &prev);
    glBindBuffer(target, buffer);
}

ScopedBufferBinding::~ScopedBufferBinding()
{
    // The element array binding belongs to the bound vertex array, so for that target the vertex
    // array of construction time must be bound again here.
    glBindBuffer(target, static_cast<GLuint>(prev));
}

ScopedVertexArrayBinding::ScopedVertexArrayBinding(GLuint vao)
{
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &prev);
    glBindVertexArray(vao);
}

ScopedVertexArrayBinding::~ScopedVertexArrayBinding()
{
    glBindVertexArray(static_cast<GLuint>(prev));
}

ScopedPixelStore::ScopedPixelStore(GLenum storeName, GLint value) : name(storeName)
{
    glGetIntegerv(name, &prev);
    glPixelStorei(name, value);
}

ScopedPixelStore::~ScopedPixelStore()
{
    glPixelStorei(name, prev);
}

GLuint CreateTexture2D(const Texture2DDesc& d)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (!texture) return 0;
    Scoped2DTextureBinding bind(texture);
    // Under ScopedHostState rows start at multiples of 4 bytes, so a one-byte format 5 pixels wide
    // needs 8 bytes per row, and with no unpack buffer bound, pixels is a memory address and not
    // an offset.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(d.internalFormat), d.width, d.height, 0,
                 d.format, d.type, d.pixels);
    if (d.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(d.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(d.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A limit of 0 lets a texture with only level 0 be used with a mipmap filter; otherwise GL
    // expects the full chain.
    if (d.maxLevel >= 0) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, d.maxLevel);
    return texture;
}

static void SetCap(GLenum cap, GLboolean on)
{
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

namespace
{
// Pixel store settings the plug-in's uploads and read-backs rely on, with the
// values it needs (tightly packed rows from the start, 4-byte alignment).
struct PixelStoreSetting
{
    GLenum name;
    GLint value;
};
// ScopedHostState saves the host's value of entry i in pixelStore[i], so a new entry also needs
// kPixelStore raised.
const PixelStoreSetting kPixelStoreSettings[] = {
    {GL_PACK_ALIGNMENT, 4},    {GL_UNPACK_ALIGNMENT, 4},   {GL_PACK_ROW_LENGTH, 0},
    {GL_UNPACK_ROW_LENGTH, 0}, {GL_PACK_SKIP_ROWS, 0},     {GL_UNPACK_SKIP_ROWS, 0},
    {GL_PACK_SKIP_PIXELS, 0},  {GL_UNPACK_SKIP_PIXELS, 0},
};
} // namespace

ScopedHostState::ScopedHostState()
{
    static_assert(sizeof kPixelStoreSettings / sizeof kPixelStoreSettings[0] == kPixelStore,
                  "one saved value per pixel store setting");
    scissor = glIsEnabled(GL_SCISSOR_TEST);
    stencil = glIsEnabled(GL_STENCIL_TEST);
    srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    for (int i = 0; i < kPixelStore; ++i)
    {
        glGetIntegerv(kPixelStoreSettings[i].name, &pixelStore[i]);
        glPixelStorei(kPixelStoreSettings[i].name, kPixelStoreSettings[i].value);
    }
    for (int i = 0; i < kUnits; ++i)
    {
        // A sampler object overrides the filter and wrap settings of the texture on its unit,
        // including those CreateTexture2D sets. The query answers for the active unit, hence the
        // switch.
        glActiveTexture(GL_TEXTURE0 + i);
        glGetIntegerv(GL_SAMPLER_BINDING, &samplers[i]);
        if (samplers[i]) glBindSampler(static_cast<GLuint>(i), 0);
    }
    glActiveTexture(GL_TEXTURE0);
    // A host's pixel buffers would turn every upload and read-back into an
    // access of its buffer; hosts expect none bound on return anyway.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // Left on, these could blend, reject or re-encode the pixels of a full-screen pass.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

ScopedHostState::~ScopedHostState()
{
    // What hosts expect back on return: the defaults, whatever they handed
    // over (the framebuffer and viewport are put back by the frame loop).
    glUseProgram(0);
    // Goes before the element array buffer: unbinding that with a vertex array still bound would
    // take the index buffer away from it.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    for (int i = 0; i < kUnits; ++i)
    {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (samplers[i]) glBindSampler(static_cast<GLuint>(i), static_cast<GLuint>(samplers[i]));
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Host state outside that list goes back to what the host had.
    SetCap(GL_SCISSOR_TEST, scissor);
    SetCap(GL_STENCIL_TEST, stencil);
    SetCap(GL_FRAMEBUFFER_SRGB, srgb);
    for (int i = 0; i < kPixelStore; ++i)
        glPixelStorei(kPixelStoreSettings[i].name, pixelStore[i]);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}
} // namespace ffglex
