#pragma once
// Our own helpers under the Windows names: how a Windows path becomes a path of this machine, where the
// per-user files go and whether a desktop is there (tests reach the rest through paths_testing.h).
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/win32/types.h"

namespace platform {

// The path with "\" turned into "/" and a drive prefix ("C:") dropped; nothing is looked up.
std::string translate_path(const std::string& path);

// The path of this machine for a Windows path: translated, and when the exact path does not exist, each
// element looked up in its folder without regard to case (an exact match first, then the first name, in byte
// order, that matches without regard to case). Elements that cannot be found, and everything after them, are
// kept as given, so the result also names a file or folder that is about to be created in an existing folder
// whose name was written in another case. Relative paths stay relative to the current folder.
std::string native_path(const std::string& path);

// The absolute form of a path: translated, joined to the current folder when relative, with "." and ".."
// elements resolved as text (nothing is looked up). A trailing separator is kept.
std::string full_path(const std::string& path);

// The per-user root for everything the program writes for the player: $XDG_DATA_HOME, else ~/.local/share.
// The configuration root: $XDG_CONFIG_HOME, else ~/.config. The temporary folder: $TMPDIR, else /tmp.
// All three are read from the environment on every call and have no trailing separator.
std::string user_root();
std::string config_root();
std::string temp_folder();
// What can be made again (caches): $XDG_CACHE_HOME, else ~/.cache. What a run leaves that is no save (logs, the
// run's own recording): $XDG_STATE_HOME, else ~/.local/state. Read like the three above.
std::string cache_root();
std::string state_root();

// The per-user path under `root` (cache_root() or state_root()) for a path under user_root(), where an older run
// kept what now goes there: user_root()/a/b becomes root/a/b. What an older run left at the old path is moved to
// the new one first (a folder entry by entry, never over a file already at the new place, which is then the one
// in use); when it cannot be moved, the old path is returned and used, so that nothing is lost. A path outside user_root() is returned as
// it is.
std::string moved_out_of_user_root(const std::string& path, const std::string& root);

// True when no desktop is there: neither DISPLAY nor WAYLAND_DISPLAY is set, or SDL_VIDEODRIVER is "dummy" or
// "offscreen".
bool headless();

// Text of paths between the wide and the narrow (UTF-8) forms. A byte of a file name that is not valid UTF-8
// becomes U+DC80..U+DCFF in the wide form and turns back into the same byte, so every name survives the round
// trip.
std::string path_to_utf8(std::wstring_view wide);
std::wstring path_from_utf8(std::string_view narrow);

// Names compared as the Windows file system compares them: without regard to case (ASCII, Latin-1, Greek and
// Cyrillic letters).
bool same_name_ignoring_case(std::string_view a, std::string_view b);

// The Windows wildcards "*" and "?" over characters (not bytes), without regard to case. As on Windows, "*.*"
// matches every name, a pattern ending in ".*" also matches the name without any extension, and a pattern
// ending in "." matches names that have no dot.
bool match_wildcard(std::string_view pattern, std::string_view name);

// The Windows error code for an errno value of a file operation; one without a Windows code that the code tests
// is APPLICATION_ERROR_MASK | errno.
DWORD error_from_errno(int error);

// ERROR_PATH_NOT_FOUND when the folder of a native path is missing, else ERROR_FILE_NOT_FOUND.
DWORD missing_path_error(const std::string& native);

// What the layer reports of a file or folder: Windows attributes, times and size.
struct FileStatus {
    DWORD attributes = 0;
    FILETIME creation{};
    FILETIME last_access{};
    FILETIME last_write{};
    ULONGLONG size = 0;
};

// The status of a native path (links followed), or of an open descriptor whose last path element is `name`
// (it decides the hidden attribute). False with errno set when the status cannot be read.
bool file_status(const std::string& native, FileStatus& out);
bool file_status(int fd, const std::string& name, FileStatus& out);

// fopen of a Windows-style path; a folder is refused (ERROR_ACCESS_DENIED), as it is on Windows, instead of
// opening as an empty file.
std::FILE* open_file(const char* path, const char* mode);

// Unix times and FILETIME. Times before 1601 become 0.
FILETIME to_filetime(long long seconds, long long nanoseconds);
void from_filetime(const FILETIME& time, long long& seconds, long long& nanoseconds);

} // namespace platform
