#pragma once
// A number that tells one farm object from every other made in this run. What remembers an object from frame to
// frame (the hint layer's bars and fast-action bonuses) keys it by this number, never by its address: once an
// object is freed the heap hands its memory to the next one, and which object lands where differs between a
// recording and its replay, so an address-keyed entry would pass to a stranger in one run and not in the other.
// A serial is never handed out twice. A copy is a new object and gets a number of its own; the number is not
// saved, so a loaded object is a new one too. Objects are made on loader threads as well, hence the atomic.
#include <atomic>
#include <cstdint>

namespace oxlin::brackenfold {

using Serial = std::uint64_t;

class SerialNumber {
public:
    SerialNumber() : value_(next()) {}
    SerialNumber(const SerialNumber&) : value_(next()) {}
    SerialNumber& operator=(const SerialNumber&) { return *this; }

    Serial value() const { return value_; }

private:
    static Serial next()
    {
        static std::atomic<Serial> last{0};
        return last.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    Serial value_;
};

} // namespace oxlin::brackenfold
