#pragma once
// The debug-help library "IMAGEHLP.DLL" as the crash handler loads it by name: 64-bit frame records walked one
// frame per StackWalk call, the symbol of an address, and the module base. It stands over the stack walker of
// platform/debug/ (call-frame information and symbols of libdw).
#include "platform/win32/debug.h"

#define IMAGE_FILE_MACHINE_I386 0x014C
#define IMAGE_FILE_MACHINE_AMD64 0x8664
#define SYMOPT_DEFERRED_LOADS 0x00000004u
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259L
#endif

enum ADDRESS_MODE { AddrMode1616 = 0, AddrMode1632 = 1, AddrModeReal = 2, AddrModeFlat = 3 };

struct ADDRESS64 {
    DWORD64 Offset;
    WORD Segment;
    ADDRESS_MODE Mode;
};

struct KDHELP64 {
    DWORD64 Thread, ThCallbackStack, ThCallbackBStore, NextCallback, FramePointer, KiCallUserMode,
        KeUserCallbackDispatcher, SystemRangeStart, KiUserExceptionDispatcher, StackBase, StackLimit;
    DWORD BuildVersion, RetpolineStubFunctionTableSize;
    DWORD64 RetpolineStubFunctionTable;
    DWORD RetpolineStubOffset, RetpolineStubSize;
    DWORD64 Reserved0[2];
};

struct STACKFRAME64 {
    ADDRESS64 AddrPC;
    ADDRESS64 AddrReturn;
    ADDRESS64 AddrFrame; // the frame's canonical frame address
    ADDRESS64 AddrStack;
    ADDRESS64 AddrBStore;
    PVOID FuncTableEntry;
    DWORD64 Params[4];
    BOOL Far;
    BOOL Virtual;
    DWORD64 Reserved[3]; // the walk's own state between calls
    KDHELP64 KdHelp;
};
using LPSTACKFRAME64 = STACKFRAME64*;

struct IMAGEHLP_SYMBOL64 {
    DWORD SizeOfStruct;
    DWORD64 Address;
    DWORD Size;
    DWORD Flags;
    DWORD MaxNameLength;
    CHAR Name[1];
};
using PIMAGEHLP_SYMBOL64 = IMAGEHLP_SYMBOL64*;

using PFUNCTION_TABLE_ACCESS_ROUTINE64 = PVOID (*)(HANDLE process, DWORD64 address);
using PGET_MODULE_BASE_ROUTINE64 = DWORD64 (*)(HANDLE process, DWORD64 address);

// The entry points of the library, by the names the crash handler asks for.
using SymInitializeProc = BOOL (*)(HANDLE process, const char* search_path, BOOL invade);
using SymSetOptionsProc = DWORD (*)(DWORD options);
using SymCleanupProc = BOOL (*)(HANDLE process);
using UnDecorateSymbolNameProc = DWORD (*)(const char* name, char* out, DWORD out_size, DWORD flags);
// Memory reader and address translator must be null. The first call (Reserved[0] zero) walks the thread from the
// context record (or, without one, from AddrPC, AddrStack and AddrFrame) and fills the first frame; each further
// call fills the next; FALSE past the last.
using StackWalkProc = BOOL (*)(DWORD machine, HANDLE process, HANDLE thread, LPSTACKFRAME64 frame, PVOID context,
                               PVOID read_memory, PFUNCTION_TABLE_ACCESS_ROUTINE64 table_access,
                               PGET_MODULE_BASE_ROUTINE64 module_base, PVOID translate_address);
using SymFunctionTableAccessProc = PVOID (*)(HANDLE process, DWORD64 address);
using SymGetModuleBaseProc = DWORD64 (*)(HANDLE process, DWORD64 address);
using SymGetSymFromAddrProc = BOOL (*)(HANDLE process, DWORD64 address, DWORD64* displacement,
                                       PIMAGEHLP_SYMBOL64 symbol);
