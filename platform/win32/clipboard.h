#pragma once
// The clipboard and the global memory blocks it trades in, under the Windows names. Text goes to and comes
// from the desktop's clipboard: CF_TEXT is UTF-8, CF_UNICODETEXT holds wide characters (wchar_t); both end
// with a zero.
#include "platform/win32/window.h"

using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GMEM_SHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);

#define CF_TEXT 1
#define CF_OEMTEXT 7
#define CF_UNICODETEXT 13
#define CF_LOCALE 16

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard owns the block from here on (it frees it); the call fails unless the clipboard is open.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The block stays the clipboard's: do not free it. Null when that format is not there.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
