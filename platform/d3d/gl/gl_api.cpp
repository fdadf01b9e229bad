/*
 * Fills an Api table with function pointers from the current OpenGL context. Required entry points
 * come first and the first one absent ends the load; the optional ones follow and may stay null
 * without failing it.
 */
#include <SDL.h>

#include "platform/d3d/gl/gl_api.h"

namespace platform::d3d::gl {

bool Api::load(const char** missing)
{
// Returns from load() itself, so after a failure the earlier members are set, the later ones are
// not, and the table must not be used. *missing points to a string literal and needs no freeing.
#define OX_GL_LOAD(type, name)                                                                                         \
    name = reinterpret_cast<PFNGL##type##PROC>(SDL_GL_GetProcAddress("gl" #name));                                     \
    if (!name) {                                                                                                       \
        if (missing)                                                                                                   \
            *missing = "gl" #name;                                                                                     \
        return false;                                                                                                  \
    }
    OX_GL_REQUIRED(OX_GL_LOAD)
#undef OX_GL_LOAD
    // SDL answers for any name on some platforms: the extension lists decide, not the pointer alone.
    const bool clip = SDL_GL_ExtensionSupported("GL_ARB_clip_control");
    ClipControl = clip ? reinterpret_cast<PFNGLCLIPCONTROLPROC>(SDL_GL_GetProcAddress("glClipControl")) : nullptr;
    // Cleared first so that a repeated load keeps no pointer from an earlier context. The ARB name
    // is tried only if KHR gave none.
    GetGraphicsResetStatus = nullptr;
    if (SDL_GL_ExtensionSupported("GL_KHR_robustness"))
        GetGraphicsResetStatus =
            reinterpret_cast<PFNGLGETGRAPHICSRESETSTATUSPROC>(SDL_GL_GetProcAddress("glGetGraphicsResetStatus"));
    if (!GetGraphicsResetStatus && SDL_GL_ExtensionSupported("GL_ARB_robustness"))
        GetGraphicsResetStatus =
            reinterpret_cast<PFNGLGETGRAPHICSRESETSTATUSPROC>(SDL_GL_GetProcAddress("glGetGraphicsResetStatusARB"));
    return true;
}

} // namespace platform::d3d::gl
