#pragma once
// Shell services: special folders and opening a file or address with the desktop's default program.
#include "platform/win32/types.h"

// Special folders. All the folders that hold the player's and the program's data are the one per-user root
// ($XDG_DATA_HOME, else ~/.local/share); it always exists on Windows, so asking for it makes it when missing.
#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_MASK 0xFF00
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

#ifndef SW_HIDE
#define SW_HIDE 0
#endif
#ifndef SW_SHOWNORMAL
#define SW_SHOWNORMAL 1
#endif
#ifndef SW_SHOW
#define SW_SHOW 5
#endif

// Results of ShellExecute at or below 32 are errors.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// The path into a buffer of MAX_PATH characters; S_OK, or E_FAIL for a folder this system does not have (or
// that cannot be made).
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int folder, BOOL create);
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create);

// Makes a folder with all the folders above it. The path must be absolute. ERROR_SUCCESS, ERROR_ALREADY_EXISTS
// when the folder is there, ERROR_FILE_EXISTS when a file has its name, ERROR_BAD_PATHNAME for a relative path.
int SHCreateDirectoryExA(HWND owner, LPCSTR path, const SECURITY_ATTRIBUTES* security);
int SHCreateDirectoryExW(HWND owner, LPCWSTR path, const SECURITY_ATTRIBUTES* security);

// Opens a file, folder or address with the desktop's default program ("xdg-open", started apart from this
// process; the call never waits for it). The verb may be null, empty, "open" or "explore"; parameters and the
// folder are not passed on. Answers a value above 32 on success, an SE_ERR_ code otherwise. Headless (no
// desktop) nothing is started and the answer is 33, a success: the program must go on as if the page opened.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show);
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, INT show);
