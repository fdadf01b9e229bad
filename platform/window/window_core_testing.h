#pragma once
// Test hooks of the window system's core (for those of a backend, see null/null_window_testing.h).
#include "platform/window/backend.h"

namespace platform::windows::testing {

// Destroys every window (without messages), class, timer, cursor and queued message, releases the capture and
// the key states, and stops the backend, so that the next use starts afresh.
void reset();

// Queues input as if the backend had reported it; it is read by the next PeekMessage or GetMessage.
void push_input(const Input& input);

} // namespace platform::windows::testing
