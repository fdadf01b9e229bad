// Special folders and shell open.
#include "platform/win32/shell.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/module/loader.h"
#include "platform/files/paths.h"
#include "platform/shell/shell_testing.h"
#include "platform/win32/files.h"

namespace {

// The value ShellExecute answers when it succeeds; headless it answers 33 without starting anything.
constexpr INT_PTR k_started = 42;
// Callers of ShellExecute take any answer above 32 as success, so 33 passes that test and still
// differs from the 42 of a real start.
constexpr INT_PTR k_headless_success = 33;

// Guards g_command_override, which a test may replace while another thread is inside
// shell_execute.
std::mutex g_command_lock;
// Without a value, shell_execute falls back to "xdg-open".
std::optional<std::string> g_command_override;

// stat follows links, so a link to a folder counts as one; a path that cannot be examined reads as
// no folder.
bool is_folder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The per-user root, made when missing; empty when it cannot be had.
std::string special_folder(int folder)
{
    // The flag bits are masked off first, so a folder number combined with a flag still matches.
    // All four accepted folders share one root; other numbers give an empty string, which the
    // callers turn into E_FAIL.
    switch (folder & ~CSIDL_FLAG_MASK) {
    case CSIDL_PERSONAL:
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA:
        break;
    default:
        return {};
    }
    std::string root = platform::user_root();
    if (!is_folder(root)) {
        // Makes each missing level in turn: for "/a/b" the cut at 2 makes "/a" and the cut at 4
        // makes "/a/b". Starting at 1 skips the empty text before the leading slash. mkdir results
        // are ignored because existing levels fail too; the check after the loop decides.
        for (std::size_t at = 1; at <= root.size(); ++at) {
            if (at == root.size() || root[at] == '/')
                ::mkdir(root.substr(0, at).c_str(), 0777);
        }
        if (!is_folder(root))
            return {};
    }
    return root;
}

// Answers a Win32 error code and leaves the last error alone; SHCreateDirectoryExA stores the code
// and returns it as well.
int create_folders(const char* path_text)
{
    if (!path_text || !*path_text)
        return ERROR_BAD_PATHNAME;
    const std::string translated = platform::translate_path(path_text);
    // Only a path that is absolute after translation is accepted; a relative one is refused, not
    // resolved against the current folder.
    if (translated.empty() || translated[0] != '/')
        return ERROR_BAD_PATHNAME;
    const std::string native = platform::native_path(translated);
    struct stat st;
    if (::stat(native.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    // Walks the levels from the top and stops at the first that cannot be made; levels made before
    // that stay.
    for (std::size_t at = 1; at <= native.size(); ++at) {
        if (at != native.size() && native[at] != '/')
            continue;
        const std::string folder = native.substr(0, at);
        if (is_folder(folder))
            continue;
        // EEXIST with a folder now in place means someone else made it between the check and
        // mkdir, which is as good as making it here.
        if (::mkdir(folder.c_str(), 0777) != 0 && !(errno == EEXIST && is_folder(folder))) {
            int e = errno;
            // A file in the way is reported as a missing path: with "/a/f/b" where f is a file,
            // mkdir on "/a/f" gives EEXIST and the caller gets ERROR_PATH_NOT_FOUND.
            return e == EEXIST || e == ENOTDIR ? ERROR_PATH_NOT_FOUND : static_cast<int>(platform::error_from_errno(e));
        }
    }
    return ERROR_SUCCESS;
}

HINSTANCE result(INT_PTR value) { return reinterpret_cast<HINSTANCE>(value); }

bool ends_with_ignoring_case(const std::string& text, const std::string& ending)
{
    // The length test comes first, since the subtraction would wrap around for a text shorter than
    // the ending.
    return text.size() >= ending.size() &&
           platform::same_name_ignoring_case(text.substr(text.size() - ending.size()), ending);
}

// An Internet shortcut (".url") holds the address under [InternetShortcut] as URL=...; the desktop programs here
// do not know the format, so the address is opened instead of the file.
std::string shortcut_address(const std::string& path)
{
    // A file that cannot be opened yields no lines, so the result is empty and shell_execute opens
    // the file itself.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool in_section = false;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        // Any other section header switches in_section off again, so a URL= line elsewhere is not
        // picked up. An empty "URL=" is passed over by the length test.
        if (!line.empty() && line[0] == '[')
            in_section = platform::same_name_ignoring_case(line, "[InternetShortcut]");
        else if (in_section && line.size() > 4 && platform::same_name_ignoring_case(line.substr(0, 4), "URL="))
            return line.substr(4);
    }
    return {};
}

// The search is done before forking because execv does not look through PATH, and so that a
// missing program can still be reported to the caller.
std::string find_program(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    // Empty entries are skipped: in "/a::/b" the second round has at and colon both 3. The last
    // entry sets colon to the full length, so at ends one past it and the loop stops.
    for (std::size_t at = 0; at <= folders.size();) {
        std::size_t colon = folders.find(':', at);
        if (colon == std::string::npos)
            colon = folders.size();
        std::string candidate = folders.substr(at, colon - at) + "/" + name;
        if (colon > at && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = colon + 1;
    }
    return {};
}

// Starts the program with one argument in a grandchild that belongs to no one here: the call neither waits for
// it nor leaves a zombie behind.
bool start_detached(const std::string& program, const std::string& argument)
{
    // Everything the children need is made before fork: after it only async-signal-safe calls are made.
    std::vector<char> prog(program.begin(), program.end());
    prog.push_back('\0');
    std::vector<char> arg(argument.begin(), argument.end());
    arg.push_back('\0');
    char* const argv[] = {prog.data(), arg.data(), nullptr};

    pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The child exits at once, so the grandchild is handed to the system, which collects it
        // when it ends.
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::setsid();
            int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    // Only the short-lived child is waited for; a signal that interrupts the wait just repeats it.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Status 0 says that the second fork worked. The 127 of a failed execv ends in the grandchild
    // and does not reach this result.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

HINSTANCE shell_execute(const char* verb, const char* file)
{
    // Tested before the arguments, so a headless run answers success even for a null file.
    if (platform::headless())
        return result(k_headless_success);
    if (!file || !*file)
        return result(SE_ERR_FNF);
    if (verb && *verb && std::strcmp(verb, "open") != 0 && std::strcmp(verb, "explore") != 0)
        return result(SE_ERR_NOASSOC);

    std::string target = file;
    // An address must skip the file checks below, since stat would fail on it.
    const bool address = target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0;
    if (!address) {
        target = platform::native_path(target);
        struct stat st;
        if (::stat(target.c_str(), &st) != 0)
            return result(platform::missing_path_error(target) == ERROR_PATH_NOT_FOUND ? SE_ERR_PNF : SE_ERR_FNF);
        if (ends_with_ignoring_case(target, ".url")) {
            std::string url = shortcut_address(target);
            if (!url.empty())
                target = url;
        }
    }
    // The opener would take a leading "-" for an option of its own: a file is named from the current folder
    // instead, and an address that begins so is not one.
    if (target[0] == '-') {
        if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0)
            return result(SE_ERR_FNF);
        target = "./" + target;
    }

    std::string program;
    {
        // The name is copied out so that the lock is not held during the PATH search and the fork.
        std::lock_guard<std::mutex> guard(g_command_lock);
        program = g_command_override.value_or("xdg-open");
    }
    program = find_program(program);
    if (program.empty())
        return result(SE_ERR_NOASSOC);
    return result(start_detached(program, target) ? k_started : SE_ERR_OOM);
}

// Null and empty both come out empty, so callers look at the original pointer to pass null on.
std::string narrow(LPCWSTR wide) { return wide ? platform::path_to_utf8(wide) : std::string(); }

// Writes path.size() + 1 characters without a check; callers must compare the length with the
// buffer first.
template <class Char>
void copy_path(const std::basic_string<Char>& path, Char* out)
{
    std::copy(path.begin(), path.end(), out);
    out[path.size()] = Char{};
}

// Code that finds SHGetFolderPathA in the shell's libraries at run time finds ours.
const bool g_registered = [] {
    platform::LibraryEntries entries = {
        {"SHGetFolderPathA", reinterpret_cast<void*>(&SHGetFolderPathA)},
        {"SHGetFolderPathW", reinterpret_cast<void*>(&SHGetFolderPathW)},
        {"SHGetSpecialFolderPathA", reinterpret_cast<void*>(&SHGetSpecialFolderPathA)},
        {"SHGetSpecialFolderPathW", reinterpret_cast<void*>(&SHGetSpecialFolderPathW)},
        {"ShellExecuteA", reinterpret_cast<void*>(&ShellExecuteA)},
        {"ShellExecuteW", reinterpret_cast<void*>(&ShellExecuteW)},
    };
    platform::register_library("shell32.dll", entries);
    // Takes the first two entries by position, so the SHGetFolderPath pair must stay at the front
    // of the list.
    platform::register_library("shfolder.dll", {entries[0], entries[1]});
    return true;
}();

} // namespace

namespace platform::testing {
void set_shell_command(std::optional<std::string> program)
{
    std::lock_guard<std::mutex> guard(g_command_lock);
    g_command_override = std::move(program);
}
} // namespace platform::testing

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path)
{
    if (!path)
        return E_INVALIDARG;
    // Cleared before anything can fail, so a caller that ignores the result reads an empty string.
    path[0] = '\0';
    std::string root = special_folder(folder);
    // The caller's buffer is taken to hold MAX_PATH characters; a root of exactly that length is
    // refused because the terminator needs a place.
    if (root.empty() || root.size() >= MAX_PATH)
        return E_FAIL;
    copy_path(root, path);
    return S_OK;
}

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path)
{
    if (!path)
        return E_INVALIDARG;
    path[0] = L'\0';
    std::wstring root = platform::path_from_utf8(special_folder(folder));
    // The length counts wide characters after conversion, so a root with non-ASCII letters may fit
    // here and be too long for the A variant.
    if (root.empty() || root.size() >= MAX_PATH)
        return E_FAIL;
    copy_path(root, path);
    return S_OK;
}

// The create flag is ignored: special_folder makes the root whenever it is missing.
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int folder, BOOL)
{
    return SUCCEEDED(SHGetFolderPathA(owner, folder, nullptr, SHGFP_TYPE_CURRENT, path)) ? TRUE : FALSE;
}

BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL)
{
    return SUCCEEDED(SHGetFolderPathW(owner, folder, nullptr, SHGFP_TYPE_CURRENT, path)) ? TRUE : FALSE;
}

int SHCreateDirectoryExA(HWND, LPCSTR path, const SECURITY_ATTRIBUTES*)
{
    int error = create_folders(path);
    SetLastError(static_cast<DWORD>(error));
    return error;
}

int SHCreateDirectoryExW(HWND owner, LPCWSTR path, const SECURITY_ATTRIBUTES* security)
{
    std::string n = narrow(path);
    // Null is passed on as null and ends as ERROR_BAD_PATHNAME in create_folders.
    return SHCreateDirectoryExA(owner, path ? n.c_str() : nullptr, security);
}

// Only verb and file have an effect; parameters, working folder and show mode are dropped.
HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) { return shell_execute(verb, file); }

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, INT)
{
    std::string v = narrow(verb);
    std::string f = narrow(file);
    return shell_execute(verb ? v.c_str() : nullptr, file ? f.c_str() : nullptr);
}
