#include "platform/core/handle.h"

#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<UINT_PTR, std::shared_ptr<HandleObject>> objects;
    // Handle values are multiples of 4 as on Windows and never reused within a run, so a stale handle is
    // reported as invalid instead of reaching a newer object.
    UINT_PTR next = 0x1000;
};

HandleTable& table()
{
    // Never destroyed: objects with static storage elsewhere (a published pak archive, say) release their
    // handles and views from their own destructors, which may run after this file's.
    static HandleTable& instance = *new HandleTable;
    return instance;
}

} // namespace

HANDLE add_handle(std::shared_ptr<HandleObject> object)
{
    HandleTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    UINT_PTR value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<HandleObject> find_handle(HANDLE handle)
{
    HandleTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<UINT_PTR>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

std::shared_ptr<HandleObject> remove_handle(HANDLE handle)
{
    HandleTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<UINT_PTR>(handle));
    if (it == t.objects.end())
        return nullptr;
    std::shared_ptr<HandleObject> object = std::move(it->second);
    t.objects.erase(it);
    return object;
}

} // namespace platform

BOOL CloseHandle(HANDLE handle)
{
    // The object is released outside the table's lock: its destructor may join a thread or close a file.
    std::shared_ptr<platform::HandleObject> object = platform::remove_handle(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object.reset();
    return TRUE;
}
