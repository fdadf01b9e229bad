#pragma once
// The one lock of a Direct3D backend, which every call of its devices and resources takes first: recursive, as
// a critical section is (a call may reach another of the same device), and cheap when no other thread holds it,
// as nearly always: a 2D frame takes it a thousand times on the main thread, where a general recursive mutex
// cost a draw more than the rest of the front end. Taken by one thread it is two atomic operations and a compare;
// a thread that finds it held sleeps on the word until the holder lets go.
#include <atomic>
#include <thread>

namespace platform::d3d {

class DeviceLock {
public:
    DeviceLock() = default;
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

    void lock()
    {
        const std::thread::id self = std::this_thread::get_id();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        int expected = free;
        if (!state_.compare_exchange_strong(expected, held, std::memory_order_acquire, std::memory_order_relaxed))
            wait();
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }

    bool try_lock()
    {
        const std::thread::id self = std::this_thread::get_id();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return true;
        }
        int expected = free;
        if (!state_.compare_exchange_strong(expected, held, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
        return true;
    }

    void unlock()
    {
        if (--depth_ != 0)
            return;
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        if (state_.exchange(free, std::memory_order_release) == contended)
            state_.notify_one();
    }

private:
    static constexpr int free = 0;
    static constexpr int held = 1;
    static constexpr int contended = 2; // held, and a thread may be asleep on it

    void wait()
    {
        // Marked contended before sleeping, so that the holder's unlock wakes a sleeper; a thread that takes it
        // this way keeps the mark, since another may still sleep.
        while (state_.exchange(contended, std::memory_order_acquire) != free)
            state_.wait(contended, std::memory_order_relaxed);
    }

    std::atomic<int> state_{free};
    // Only the holder writes it; another thread reads it only to learn that it is not the holder, which no value
    // it may see while the lock is held by someone else can tell it wrongly.
    std::atomic<std::thread::id> owner_{};
    unsigned depth_ = 0;
};

} // namespace platform::d3d
