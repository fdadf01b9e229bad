/*
 * Turns one macro list of OpenGL functions into a table of typed function pointers, so that a
 * function is named in one place and its member follows from that. Context holds such a table by
 * value. Context::create fills it with load once the new context is current, and Context::use
 * makes that context current again before it hands the table out. The pointers start out null, so
 * nothing may be called through the table before load has succeeded. A function outside the list
 * may stay null after that, and its callers test the pointer first.
 */
#pragma once
// The OpenGL 3.3 core entry points the backend calls, loaded through SDL_GL_GetProcAddress from the context that
// is current (prototypes from GL/glcorearb.h). One table per context: an entry point is only valid with the
// context it was loaded for. Optional ones (clip control, reset status) are null where the driver lacks them.
#include <GL/glcorearb.h>

namespace platform::d3d::gl {

// X(type suffix, name): the entry points every 3.3 core context has.
#define OX_GL_REQUIRED(X)                                                                                              \
    X(GETSTRING, GetString)                                                                                            \
    X(GETINTEGERV, GetIntegerv)                                                                                        \
    X(GETERROR, GetError)                                                                                              \
    X(ENABLE, Enable)                                                                                                  \
    X(DISABLE, Disable)                                                                                                \
    X(VIEWPORT, Viewport)                                                                                              \
    X(SCISSOR, Scissor)                                                                                                \
    X(CLEARCOLOR, ClearColor)                                                                                          \
    X(CLEAR, Clear)                                                                                                    \
    X(COLORMASK, ColorMask)                                                                                            \
    X(BLENDFUNCSEPARATE, BlendFuncSeparate)                                                                            \
    X(BLENDEQUATIONSEPARATE, BlendEquationSeparate)                                                                    \
    X(BLENDCOLOR, BlendColor)                                                                                          \
    X(CULLFACE, CullFace)                                                                                              \
    X(FRONTFACE, FrontFace)                                                                                            \
    X(POLYGONMODE, PolygonMode)                                                                                        \
    X(PIXELSTOREI, PixelStorei)                                                                                        \
    X(GENTEXTURES, GenTextures)                                                                                        \
    X(FINISH, Finish)                                                                                                  \
    X(DELETETEXTURES, DeleteTextures)                                                                                  \
    X(BINDTEXTURE, BindTexture)                                                                                        \
    X(ACTIVETEXTURE, ActiveTexture)                                                                                    \
    X(TEXIMAGE2D, TexImage2D)                                                                                          \
    X(TEXSUBIMAGE2D, TexSubImage2D)                                                                                    \
    X(TEXPARAMETERI, TexParameteri)                                                                                    \
    X(READPIXELS, ReadPixels)                                                                                          \
    X(GENFRAMEBUFFERS, GenFramebuffers)                                                                                \
    X(DELETEFRAMEBUFFERS, DeleteFramebuffers)                                                                          \
    X(BINDFRAMEBUFFER, BindFramebuffer)                                                                                \
    X(FRAMEBUFFERTEXTURE2D, FramebufferTexture2D)                                                                      \
    X(CHECKFRAMEBUFFERSTATUS, CheckFramebufferStatus)                                                                  \
    X(BLITFRAMEBUFFER, BlitFramebuffer)                                                                                \
    X(GENSAMPLERS, GenSamplers)                                                                                        \
    X(DELETESAMPLERS, DeleteSamplers)                                                                                  \
    X(BINDSAMPLER, BindSampler)                                                                                        \
    X(SAMPLERPARAMETERI, SamplerParameteri)                                                                            \
    X(SAMPLERPARAMETERFV, SamplerParameterfv)                                                                          \
    X(GENBUFFERS, GenBuffers)                                                                                          \
    X(DELETEBUFFERS, DeleteBuffers)                                                                                    \
    X(BINDBUFFER, BindBuffer)                                                                                          \
    X(BUFFERDATA, BufferData)                                                                                          \
    X(BUFFERSUBDATA, BufferSubData)                                                                                    \
    X(GENVERTEXARRAYS, GenVertexArrays)                                                                                \
    X(DELETEVERTEXARRAYS, DeleteVertexArrays)                                                                          \
    X(BINDVERTEXARRAY, BindVertexArray)                                                                                \
    X(ENABLEVERTEXATTRIBARRAY, EnableVertexAttribArray)                                                                \
    X(VERTEXATTRIBPOINTER, VertexAttribPointer)                                                                        \
    X(DRAWARRAYS, DrawArrays)                                                                                          \
    X(DRAWELEMENTSBASEVERTEX, DrawElementsBaseVertex)                                                                  \
    X(FENCESYNC, FenceSync)                                                                                            \
    X(CLIENTWAITSYNC, ClientWaitSync)                                                                                  \
    X(GETSYNCIV, GetSynciv)                                                                                            \
    X(DELETESYNC, DeleteSync)                                                                                          \
    X(CREATESHADER, CreateShader)                                                                                      \
    X(SHADERSOURCE, ShaderSource)                                                                                      \
    X(COMPILESHADER, CompileShader)                                                                                    \
    X(GETSHADERIV, GetShaderiv)                                                                                        \
    X(GETSHADERINFOLOG, GetShaderInfoLog)                                                                              \
    X(DELETESHADER, DeleteShader)                                                                                      \
    X(CREATEPROGRAM, CreateProgram)                                                                                    \
    X(ATTACHSHADER, AttachShader)                                                                                      \
    X(BINDATTRIBLOCATION, BindAttribLocation)                                                                          \
    X(BINDFRAGDATALOCATION, BindFragDataLocation)                                                                      \
    X(LINKPROGRAM, LinkProgram)                                                                                        \
    X(GETPROGRAMIV, GetProgramiv)                                                                                      \
    X(GETPROGRAMINFOLOG, GetProgramInfoLog)                                                                            \
    X(DELETEPROGRAM, DeleteProgram)                                                                                    \
    X(USEPROGRAM, UseProgram)                                                                                          \
    X(GETUNIFORMLOCATION, GetUniformLocation)                                                                          \
    X(UNIFORM1I, Uniform1i)                                                                                            \
    X(UNIFORM4I, Uniform4i)                                                                                            \
    X(UNIFORM2I, Uniform2i)                                                                                            \
    X(UNIFORM4F, Uniform4f)

// The table belongs to the GL context, not to the window. When Context::create takes over the
// probe's context and moves it onto another window, it keeps the filled table and skips load. For
// a new context the order matters: load runs after SDL_GL_MakeCurrent, and the version check runs
// after load because it calls GetIntegerv and GetString through this table. ClipControl can still
// be filled after load: create looks it up by name when it is null and the context is at least
// 4.5. The reference from Context::use is good only while that Context lives.
struct Api {
// Builds one member from one row: X(CLEAR, Clear) becomes "PFNGLCLEARPROC Clear = nullptr;", which
// callers use as api.Clear(...). A row carries both spellings because the preprocessor cannot
// change case, and the first must match the upper-case middle of the typedef in glcorearb.h. A
// misspelt one names an unknown type and stops the build here. The semicolon is part of this macro
// because the rows of the list have no separator between them.
#define OX_GL_MEMBER(type, name) PFNGL##type##PROC name = nullptr;
    // Declares one pointer for each row, in the order of the list. A new row therefore adds a
    // member and also raises what a driver must offer: when load reports a name missing,
    // Context::create gives up with "no entry point" and that name, and no context is made. A
    // function that 3.3 core does not guarantee belongs beside ClipControl below, with a null test
    // wherever it is called. The helper macro is undefined straight afterwards, while
    // OX_GL_REQUIRED stays defined for files that include this header.
    OX_GL_REQUIRED(OX_GL_MEMBER)
#undef OX_GL_MEMBER
    // Optional: the top-left pixel rule (GL 4.5 or ARB_clip_control) and the reset status (GL 4.5,
    // ARB_robustness or KHR_robustness).
    PFNGLCLIPCONTROLPROC ClipControl = nullptr;
    // Context::was_reset tests this pointer before calling it, and a null one makes it answer
    // false, so on such a driver a lost context is not reported by that route. With the pointer
    // present, any status other than GL_NO_ERROR counts as a reset. What the driver reports also
    // depends on how the context was made: Context::create first asks for robust access with the
    // lose-context notification, and falls back to a plain context without notification when that
    // is refused. A pointer that is not null thus does not prove that resets will be reported.
    PFNGLGETGRAPHICSRESETSTATUSPROC GetGraphicsResetStatus = nullptr;

    // Loads every entry point from the current context; false names the first one missing in *missing.
    bool load(const char** missing);
};

} // namespace platform::d3d::gl
