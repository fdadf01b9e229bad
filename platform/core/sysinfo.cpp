// GetVersionExA over uname.
#include "platform/win32/sysinfo.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

BOOL GetVersionExA(LPOSVERSIONINFOA info)
{
    // The caller must set the size field before the call; any other size is refused with the
    // structure untouched.
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    utsname names{};
    if (uname(&names) != 0)
        return FALSE;
    unsigned major = 0, minor = 0, build = 0;
    // Parsing stops at the first mismatch: "6.8.0-45-generic" gives 6, 8 and 0, and numbers not
    // reached stay 0.
    std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", names.release);
    return TRUE;
}
