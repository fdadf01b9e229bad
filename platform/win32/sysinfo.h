#pragma once
// The operating-system version as Windows reports it. This system is of the NT family (platform id 2); the
// version numbers and the service-pack text come from the kernel (uname), so a report names the real system.
#include "platform/win32/types.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;

// dwOSVersionInfoSize must be sizeof(OSVERSIONINFOA). szCSDVersion holds the kernel release ("6.1.0-13-amd64").
BOOL GetVersionExA(LPOSVERSIONINFOA info);
