#pragma once
// Test hooks of the crash filter.
namespace platform::debug::testing {

// Gives the calling thread the alternate signal stack the filter runs on (the installing thread has one).
void prepare_thread_for_crash();

} // namespace platform::debug::testing
