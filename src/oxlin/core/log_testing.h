#pragma once
// Test hooks of the log: its filters as they were before any ".log.ini" was read.

namespace oxlin::testing {

// Puts every filter back to its state at creation (all open) and lets the next entry read the ".log.ini" again.
void reset_log_filters();

} // namespace oxlin::testing
