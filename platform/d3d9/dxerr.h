#pragma once
// The DirectX error-string lookup: the symbolic name of a Direct3D 9 result ("D3DERR_INVALIDCALL") for error
// texts and logs. A code that is not a Direct3D or common COM result is written as "0x" and eight upper-case hex
// digits; that text lives in a buffer of the calling thread, valid until its next call.
#include "platform/win32/types.h"

const char* DXGetErrorString(HRESULT hr);
