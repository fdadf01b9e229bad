#pragma once
// The executable's module and the libraries of the loader. There are no dynamic libraries here: LoadLibrary
// finds tables of entry points registered in the process (platform/module/loader.h) under a library's file name.
#include "platform/win32/types.h"

// Null gives the executable's module. Any other name gives a library that LoadLibrary has loaded, else null
// with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleA(LPCSTR name);
HMODULE GetModuleHandleW(LPCWSTR name);
// The executable's full path for a null module (or the executable's), a loaded library's name for its module.
// A result that does not fit is cut to size - 1 characters with a NUL, answers size and sets
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// Library names are compared without regard to case or folder; a name without an extension means ".dll".
// Loads are counted; the library stays until FreeLibrary has been called as often as LoadLibrary.
HMODULE LoadLibraryA(LPCSTR name);
HMODULE LoadLibraryW(LPCWSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
