/*
 * Looks up SHGetFolderPathA in a named library, so that Init can try shell32.dll first and
 * shfolder.dll next.
 */
#include "appframework/app/folder_path_proc.h"

namespace Kite {

FARPROC LoadFolderPathProc(const char* library_file_name, HMODULE* module)
{
    HMODULE library = LoadLibraryA(library_file_name);
    FARPROC proc = nullptr;
    if (library != nullptr) {
        proc = GetProcAddress(library, "SHGetFolderPathA");
        if (proc == nullptr) {
            FreeLibrary(library);
            library = nullptr;
        }
    }
    // Written on failure too, so the caller is not left with a stale handle.
    if (module != nullptr)
        *module = library;
    return proc;
}

} // namespace Kite
