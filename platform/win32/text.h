#pragma once
// Code-page conversions. The ANSI and OEM code pages are UTF-8 here; windows-1251 is also known.
#include "platform/win32/types.h"

using LPCCH = const char*;
using LPCWCH = const wchar_t*;

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_MACCP 2u
#define CP_THREAD_ACP 3u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u
#define MB_COMPOSITE 0x00000002u
#define MB_USEGLYPHCHARS 0x00000004u
#define MB_ERR_INVALID_CHARS 0x00000008u

#define WC_COMPOSITECHECK 0x00000200u
#define WC_DISCARDNS 0x00000010u
#define WC_SEPCHARS 0x00000020u
#define WC_DEFAULTCHAR 0x00000040u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

#ifndef ERROR_INVALID_FLAGS
#define ERROR_INVALID_FLAGS 1004L
#endif

// Counts are in characters of each side (bytes for narrow text, wchar_t for wide text); a source length of -1
// means "up to and including the terminating zero". A zero output size asks for the size needed. A short
// output fails with ERROR_INSUFFICIENT_BUFFER.
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCCH source, int source_length, LPWSTR output, int output_size);
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWCH source, int source_length, LPSTR output, int output_size,
                        LPCCH default_char, LPBOOL used_default_char);
