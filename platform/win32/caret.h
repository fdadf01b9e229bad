#pragma once
// The system caret, which Windows shows at the text insertion point for Tablet PC input panels. There is no such
// panel here: every call succeeds and does nothing, so that code showing the caret compiles and stays idle.
#include "platform/win32/gdi.h"
#include "platform/win32/window.h"

BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
BOOL SetCaretPos(int x, int y);
BOOL ShowCaret(HWND window);
BOOL HideCaret(HWND window);
BOOL DestroyCaret();
