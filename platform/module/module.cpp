/*
 * Answers the Win32 questions about loaded modules: which handle a name has, and which file a
 * handle came from. A null name or handle stands for the executable, whose path is read from
 * /proc/self/exe unless a test has put another in its place; other names and handles go to the
 * library loader. The wide functions convert their text and share the lookup of the narrow ones.
 * Failures return null or 0 and leave the reason in the last error.
 */
#include "platform/win32/module.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/module/loader.h"
#include "platform/module/module_testing.h"
#include "platform/files/paths.h"

namespace {

std::atomic<bool> g_module_unavailable{false};
std::mutex g_file_name_lock;
std::optional<std::string> g_file_name_override;

std::string executable_path()
{
    {
        std::lock_guard<std::mutex> guard(g_file_name_lock);
        if (g_file_name_override)
            return *g_file_name_override;
    }
    // readlink does not end its result with a null character, so the string is built from the
    // returned count. A failure gives an empty string, which module_file_name turns into
    // ERROR_MOD_NOT_FOUND.
    std::vector<char> buffer(4096);
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

// The file name of a module, or nullopt with ERROR_MOD_NOT_FOUND when the module is unknown.
std::optional<std::string> module_file_name(HMODULE module)
{
    if (!module || module == platform::executable_module()) {
        std::string path = executable_path();
        if (!path.empty())
            return path;
    } else if (std::optional<std::string> name = platform::loaded_library_name(module)) {
        return name;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return std::nullopt;
}

// Copies as Windows does: a name that does not fit is cut to size - 1 characters and reported by size.
template <class Char>
DWORD copy_name(const std::basic_string<Char>& name, Char* buffer, DWORD size)
{
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Strictly less, because the terminator needs a place too: with size 4, "abc" is copied whole
    // and returns 3, while "abcd" becomes "abc" and returns 4. A result equal to size therefore
    // means the name was cut.
    if (name.size() < size) {
        std::copy(name.begin(), name.end(), buffer);
        buffer[name.size()] = Char{};
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(name.size());
    }
    std::copy(name.begin(), name.begin() + (size - 1), buffer);
    buffer[size - 1] = Char{};
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

} // namespace

namespace platform::testing {
void set_module_unavailable(bool unavailable) { g_module_unavailable = unavailable; }

void set_module_file_name(std::optional<std::string> path)
{
    std::lock_guard<std::mutex> guard(g_file_name_lock);
    g_file_name_override = std::move(path);
}
} // namespace platform::testing

HMODULE GetModuleHandleA(LPCSTR name)
{
    if (!name) {
        if (g_module_unavailable) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        return platform::executable_module();
    }
    HMODULE module = platform::loaded_library(name);
    if (!module)
        SetLastError(ERROR_MOD_NOT_FOUND);
    return module;
}

HMODULE GetModuleHandleW(LPCWSTR name)
{
    // The string has to outlive the call, which gets a pointer into it. Null is passed on as null,
    // since an empty name would be looked up as a library instead of meaning the executable.
    std::string narrow = name ? platform::path_to_utf8(name) : std::string();
    return GetModuleHandleA(name ? narrow.c_str() : nullptr);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    std::optional<std::string> name = module_file_name(module);
    return name ? copy_name(*name, buffer, size) : 0;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    std::optional<std::string> name = module_file_name(module);
    return name ? copy_name(platform::path_from_utf8(*name), buffer, size) : 0;
}
