// The calling thread's last error and the system's message texts.
//
// Error codes are Windows codes, because the code above tests them by those values. Messages come from a short
// table of the Windows texts for the codes that the code reports and tests; an errno value that has no Windows code
// of its own travels as APPLICATION_ERROR_MASK | errno and is described by the C library.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32/files.h"
#include "platform/win32/types.h"

namespace {

// Kept per thread, so a call that fails on one thread cannot replace the code another thread is
// about to read.
thread_local DWORD t_last_error = ERROR_SUCCESS;

struct SystemMessage {
    DWORD code;
    const char* text;
};

// Searched from the top by code, so the order of the rows carries no meaning. The texts have no
// line ending because FormatMessageA appends it.
const SystemMessage k_system_messages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_BADKEY, "Configuration registry key is invalid."},
    {ERROR_NO_UNICODE_TRANSLATION, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {ERROR_DLL_INIT_FAILED, "A dynamic link library (DLL) initialization routine failed."},
};

// Looks in the table first and falls back to the C library for a masked errno value. When it
// answers false, text is left as it was.
bool message_text(DWORD code, std::string& text)
{
    for (const SystemMessage& m : k_system_messages)
        if (m.code == code) {
            text = m.text;
            return true;
        }
    // With the mask at 0x20000000, errno 5 arrives as 0x20000005; clearing the mask leaves 5,
    // which fits 16 bits and is described. 0x20010000 leaves 0x10000 and is refused, so no other
    // high bits are silently dropped by the cast below.
    if ((code & APPLICATION_ERROR_MASK) != 0 && (code & ~static_cast<DWORD>(APPLICATION_ERROR_MASK)) <= 0xFFFF) {
        const int error = static_cast<int>(code & 0xFFFF);
        text = std::strerror(error);
        // The C library's texts come without a full stop; adding one makes them read like the
        // table's, as in "Input/output error."
        if (!text.empty() && text.back() != '.')
            text += '.';
        return true;
    }
    return false;
}

} // namespace

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD code) { t_last_error = code; }

// Answers the length written without the terminating zero, or 0 with the reason in the last error.
// The unnamed parameters are ignored, so no inserts are expanded, and the text goes only into the
// caller's own buffer.
DWORD FormatMessageA(DWORD flags, const void*, DWORD message_id, DWORD, char* buffer, DWORD size, void*)
{
    std::string text;
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !message_text(message_id, text)) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    text += "\r\n";
    // size must also cover the terminating zero. "Access is denied." has 17 characters, 19 with
    // the line ending, so a size of 19 is refused and 20 is enough. Nothing is written on refusal.
    if (buffer == nullptr || size <= text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}
