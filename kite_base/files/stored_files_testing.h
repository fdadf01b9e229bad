#pragma once
// Test hooks of the whole-file writer: a call made when half of the bytes are in the temporary (a test ends the
// process there to see what a killed write leaves), and failures injected by path, since the tests run as root,
// for whom a read-only folder is no obstacle.
#include <functional>
#include <string>

namespace oxlin::kite::testing {

// Called with the target's path; an empty function removes it.
void set_write_midway_hook(std::function<void(const std::string& path)> hook);
// Returns an errno value for a write that must fail after its first half (0: the write goes on); an empty
// function removes it.
void set_write_failure(std::function<int(const std::string& path)> failure);

} // namespace oxlin::kite::testing
