/*
 * Turns an HRESULT into text: the name of the constant for the codes listed, the hexadecimal value
 * for others. The caller frees nothing in either case.
 */
#include <cstdio>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/dxerr.h"

const char* DXGetErrorString(HRESULT hr)
{
    switch (hr) {
// #code gives the name as written in the list, while the case label uses its value. Two names with
// one value would not compile, so success is listed once and S_OK reads "D3D_OK".
#define OX_NAME(code)                                                                                                  \
    case code:                                                                                                         \
        return #code;
        OX_NAME(D3D_OK)
        OX_NAME(S_FALSE)
        OX_NAME(E_FAIL)
        OX_NAME(E_INVALIDARG)
        OX_NAME(E_OUTOFMEMORY)
        OX_NAME(E_NOTIMPL)
        OX_NAME(E_NOINTERFACE)
        OX_NAME(E_POINTER)
        OX_NAME(D3DERR_WRONGTEXTUREFORMAT)
        OX_NAME(D3DERR_UNSUPPORTEDCOLOROPERATION)
        OX_NAME(D3DERR_UNSUPPORTEDCOLORARG)
        OX_NAME(D3DERR_UNSUPPORTEDALPHAOPERATION)
        OX_NAME(D3DERR_UNSUPPORTEDALPHAARG)
        OX_NAME(D3DERR_TOOMANYOPERATIONS)
        OX_NAME(D3DERR_CONFLICTINGTEXTUREFILTER)
        OX_NAME(D3DERR_UNSUPPORTEDFACTORVALUE)
        OX_NAME(D3DERR_CONFLICTINGRENDERSTATE)
        OX_NAME(D3DERR_UNSUPPORTEDTEXTUREFILTER)
        OX_NAME(D3DERR_CONFLICTINGTEXTUREPALETTE)
        OX_NAME(D3DERR_DRIVERINTERNALERROR)
        OX_NAME(D3DERR_NOTFOUND)
        OX_NAME(D3DERR_MOREDATA)
        OX_NAME(D3DERR_DEVICELOST)
        OX_NAME(D3DERR_DEVICENOTRESET)
        OX_NAME(D3DERR_NOTAVAILABLE)
        OX_NAME(D3DERR_OUTOFVIDEOMEMORY)
        OX_NAME(D3DERR_INVALIDDEVICE)
        OX_NAME(D3DERR_INVALIDCALL)
        OX_NAME(D3DERR_DRIVERINVALIDCALL)
        OX_NAME(D3DERR_WASSTILLDRAWING)
        OX_NAME(D3DOK_NOAUTOGEN)
#undef OX_NAME
    default:
        break;
    }
    // One buffer per thread: the text lasts until the same thread asks for another unlisted code,
    // so copy it to keep it. The longest, such as "0x80004004", takes 11 bytes with its
    // terminator.
    thread_local char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}
