#pragma once
// Test hooks of the log: its filters as they were before any ".log.ini" was read, and the channels alive.
#include <vector>

namespace oxlin {
class LogChannel;
}

namespace oxlin::testing {

// The channels alive now that were made at run time (named ones and those bound to a sink of their own), in the
// order they were made; the three constant unnamed channels are not among them.
std::vector<const LogChannel*> live_log_channels();

// Puts every filter back to its state at creation (all open) and lets the next entry read the ".log.ini" again.
void reset_log_filters();

} // namespace oxlin::testing
