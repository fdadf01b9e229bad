#pragma once
// A hierarchical wall-clock profiler: each thread builds its own tree of named scopes as they nest at run time,
// with the time spent in each, the number of entries and the time the measuring itself cost. Underneath lies
// the shared high-resolution clock.
#include <cstdint>
#include <iosfwd>

namespace oxlin {

// The current value of the high-resolution clock (the performance counter, or the tick count when that fails).
std::uint64_t clock_ticks();
// Ticks per second of clock_ticks.
std::uint64_t clock_frequency();
// ticks x 1000 / frequency, in unsigned 64-bit arithmetic.
std::uint64_t ticks_to_ms(std::uint64_t ticks);

struct ProfileNode;
struct ProfileThread;

// Measures the scope it lives in under a name in the calling thread's tree. Nodes are told apart by the name's
// address, so pass a string literal.
class ProfileScope {
public:
    // at_root places the node under the thread's root instead of the current scope; mark makes the report show the
    // children of this scope and of every enclosing one even below the threshold.
    explicit ProfileScope(const char* name, bool mark = false, bool at_root = false);
    ~ProfileScope();
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    ProfileNode* node_;
    ProfileThread* thread_;
};

// Writes every thread's tree to "profile.log" in the current folder, leaving out nodes (and their children)
// below threshold_percent of their thread's total.
void write_profile(float threshold_percent);
// The same report into a stream.
void write_profile(std::ostream& out, float threshold_percent);
// Clears every thread's counts and times; the nodes stay, and a running scope counts as entered once.
void reset_profile();

} // namespace oxlin
