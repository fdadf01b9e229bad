#pragma once
#include "platform/win32.h"

namespace Kite {

// The library's "SHGetFolderPathA", found at run time. Found: *module holds the loaded library, which the caller
// frees with FreeLibrary after calling the function. Otherwise both the result and *module are null, and a
// library that loaded without the function has been freed again.
FARPROC LoadFolderPathProc(const char* library_file_name, HMODULE* module);

} // namespace Kite
