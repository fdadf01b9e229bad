#pragma once
// The object behind a file handle, shared by the file, search and mapping parts of the layer.
#include <memory>
#include <string>

#include "platform/core/handle.h"

namespace platform {

// A FILETIME as one count of 100-nanosecond ticks.
inline ULONGLONG ticks_of(const FILETIME& t)
{
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

class FileObject : public HandleObject {
public:
    ~FileObject() override;

    int fd = -1;
    std::string path; // absolute, for DELETE_ON_CLOSE and the hidden attribute
    bool can_read = false;
    bool can_write = false;
    bool delete_on_close = false;
};

// The file behind a handle; null with ERROR_INVALID_HANDLE when the handle is not an open file.
std::shared_ptr<FileObject> file_from_handle(HANDLE handle);

} // namespace platform
