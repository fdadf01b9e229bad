#pragma once
// The reference count of the COM-shaped objects the code makes itself: the Direct3D objects of both backends, the
// DirectSound device and buffers, the data object of a file drop and the Flash control's site and event sink. It
// is AddRef and Release as COM defines them (each returns the count it leaves) over an atomic count that starts at
// 1, so that references may be dropped on any thread. The last Release calls last_release, which deletes the
// object; an object that must do more around its end (take its device's lock, tell its owner) overrides that.
//
// One base serves objects of several interfaces: its AddRef and Release override those of every interface listed.
#include <atomic>
#include <utility>

#include "platform/win32/com.h"

namespace platform {

template <class... Interfaces>
class RefCounted : public Interfaces... {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            last_release();
        return left;
    }

protected:
    RefCounted() = default;
    // For an interface that is made with arguments of its own (the Direct3D device's front end).
    template <class... A>
    explicit RefCounted(std::in_place_t, A&&... interface_args) : Interfaces(std::forward<A>(interface_args)...)...
    {
    }
    virtual ~RefCounted() = default;
    virtual void last_release() { delete this; }

private:
    std::atomic<ULONG> refs_{1};
};

} // namespace platform
