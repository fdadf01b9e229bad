// The system caret: no input panel follows it here, so each call only reports success.
#include "platform/win32/caret.h"

BOOL CreateCaret(HWND, HBITMAP, int, int) { return TRUE; }
BOOL SetCaretPos(int, int) { return TRUE; }
BOOL ShowCaret(HWND) { return TRUE; }
BOOL HideCaret(HWND) { return TRUE; }
BOOL DestroyCaret() { return TRUE; }
