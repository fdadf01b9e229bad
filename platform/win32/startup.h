#pragma once
// The process's command line and its end, under the Windows names.
//
// The command line is one text, as Windows hands it to a program: rebuilt here from the arguments the process
// was started with, each quoted the way the Windows C runtime splits them again (CommandLineToArgvW's rules).
#include "platform/win32/types.h"

LPSTR GetCommandLineA();
LPWSTR GetCommandLineW();

// Ends the process with the exit code, after flushing the C library's streams.
[[noreturn]] void ExitProcess(UINT exit_code);
