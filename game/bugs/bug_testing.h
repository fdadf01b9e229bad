#pragma once
// Test hooks of the bugs: making the set-up of a kind fail, as a broken table or image would.
#include <string>

namespace oxlin::brackenfold::testing {

// While set, Bug::init of that kind throws std::runtime_error before reading anything; "" turns it off.
void set_failing_bug_kind(const std::string& kind);

} // namespace oxlin::brackenfold::testing
