#pragma once
// Test hooks of the debugger functions: a stand-in debugger that receives what OutputDebugString sends.
#include <functional>
#include <string>

namespace platform::testing {

// While set, IsDebuggerPresent answers TRUE and OutputDebugStringA/W hand their text to the sink instead of
// stderr; DebugBreak still stops only under a real debugger. An empty function removes it.
void set_debugger_output(std::function<void(const std::string&)> sink);

} // namespace platform::testing
