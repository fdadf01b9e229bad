#pragma once
// The version-resource functions of "version.dll". Programs look them up by name (LoadLibrary and
// GetProcAddress); the types are declared for them.
#include "platform/win32/types.h"

using GetFileVersionInfoSizeAProc = DWORD (*)(LPCSTR file, LPDWORD handle);
using GetFileVersionInfoAProc = BOOL (*)(LPCSTR file, DWORD handle, DWORD length, LPVOID data);
using VerQueryValueAProc = BOOL (*)(LPCVOID block, LPCSTR sub_block, LPVOID* buffer, UINT* length);

#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
