// "version.dll": the executable's product version.
#include "platform/libs/version/version_library.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/case_folding.h"
#include "platform/core/encoding.h"
#include "platform/module/loader.h"
#include "platform/win32.h"

namespace platform {

namespace {

// Begins each version block and marks it as one made here. Callers ask GetFileVersionInfoSizeA for
// the size, have GetFileVersionInfoA fill a buffer with this tag and the zero-terminated version
// text, and let VerQueryValueA find the text behind the tag.
constexpr char kTag[8] = {'O', 'X', 'V', 'E', 'R', 'S', '1', '\0'};
constexpr const char* kProductVersionKey = "\\StringFileInfo\\040904B0\\ProductVersion";

// Compares the files themselves and not their paths, so a relative path or a symbolic link to the
// running executable also matches. An error, such as a missing file, counts as no match.
bool is_executable(LPCSTR file)
{
    if (file == nullptr || *file == '\0')
        return false;
    std::error_code ec;
    const bool same = std::filesystem::equivalent(std::filesystem::path(file), "/proc/self/exe", ec);
    return !ec && same;
}

// Tag, text and terminator: "1.2.3" needs 8 + 5 + 1 = 14 bytes. Both the size query and the length
// check use this, so they cannot disagree.
DWORD version_size() { return static_cast<DWORD>(sizeof kTag + executable_product_version().size() + 1); }

DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle)
{
    if (handle != nullptr)
        *handle = 0;
    if (!is_executable(file)) {
        std::error_code ec;
        // Tells an existing file without version data from a missing one; a null name counts as
        // missing.
        SetLastError(file != nullptr && std::filesystem::exists(file, ec) ? ERROR_RESOURCE_TYPE_NOT_FOUND
                                                                          : ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return version_size();
}

BOOL GetFileVersionInfoA(LPCSTR file, DWORD, DWORD length, LPVOID data)
{
    if (data == nullptr || !is_executable(file)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    const std::string version = executable_product_version();
    // Checked before the first write, so a buffer that is too short is left unchanged.
    if (length < version_size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* out = static_cast<char*>(data);
    std::memcpy(out, kTag, sizeof kTag);
    std::memcpy(out + sizeof kTag, version.c_str(), version.size() + 1);
    return TRUE;
}

bool same_key(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const char ca = *a == '/' ? '\\' : static_cast<char>(fold_case(static_cast<unsigned char>(*a)));
        const char cb = *b == '/' ? '\\' : static_cast<char>(fold_case(static_cast<unsigned char>(*b)));
        if (ca != cb)
            return false;
    }
    // Equal only when both strings ended together; a key that is just a prefix of the other fails
    // here.
    return *a == *b;
}

// The block must have at least 8 readable bytes, as the tag is compared first. The answer points
// into the caller's block and lives only as long as it does.
BOOL VerQueryValueA(LPCVOID block, LPCSTR sub_block, LPVOID* buffer, UINT* length)
{
    if (block == nullptr || sub_block == nullptr || buffer == nullptr || std::memcmp(block, kTag, sizeof kTag) != 0 ||
        !same_key(sub_block, kProductVersionKey))
        return FALSE;
    char* text = const_cast<char*>(static_cast<const char*>(block)) + sizeof kTag;
    *buffer = text;
    // Counts the terminator: "1.2.3" gives 6.
    if (length != nullptr)
        *length = static_cast<UINT>(std::strlen(text) + 1);
    return TRUE;
}

const bool registered =
    register_library("version.dll", {
                                        {"GetFileVersionInfoSizeA", reinterpret_cast<void*>(&GetFileVersionInfoSizeA)},
                                        {"GetFileVersionInfoA", reinterpret_cast<void*>(&GetFileVersionInfoA)},
                                        {"VerQueryValueA", reinterpret_cast<void*>(&VerQueryValueA)},
                                    });

} // namespace

std::string executable_product_version() { return OX_PRODUCT_VERSION; }

} // namespace platform
