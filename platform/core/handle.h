#pragma once
// The process's table of kernel-object handles. Files, searches, file mappings, threads and events all live
// behind one kind of HANDLE, so that CloseHandle can close any of them: each object derives from HandleObject
// and releases what it holds in its destructor. A handle keeps its object alive; views, waits and other users
// that must outlive CloseHandle hold their own std::shared_ptr.
#include <memory>

#include "platform/win32/types.h"

namespace platform {

class HandleObject {
public:
    virtual ~HandleObject() = default;

protected:
    HandleObject() = default;
    HandleObject(const HandleObject&) = delete;
    HandleObject& operator=(const HandleObject&) = delete;
};

// Adds an object and returns its new handle (never null and never INVALID_HANDLE_VALUE). Each call gives a
// distinct handle, so the same object may sit behind several handles (as a named object opened twice does).
HANDLE add_handle(std::shared_ptr<HandleObject> object);

// The object behind a handle, or null when the handle is not open.
std::shared_ptr<HandleObject> find_handle(HANDLE handle);

template <class T>
std::shared_ptr<T> find_handle_as(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(find_handle(handle));
}

// Takes the object out of the table and answers it (null when the handle is not open). The object is destroyed
// when the last std::shared_ptr to it goes.
std::shared_ptr<HandleObject> remove_handle(HANDLE handle);

} // namespace platform

// Closes any handle of the table; ERROR_INVALID_HANDLE when it is not open.
BOOL CloseHandle(HANDLE handle);
