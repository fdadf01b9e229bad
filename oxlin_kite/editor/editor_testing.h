#pragma once
// Test hooks of the layout editor and the property-window bridge: the keys "asked of the system" without a
// window queue behind them, and a fresh bridge that loads its library again.
#include <functional>

namespace oxlin::kite::testing {

// While set, answers whether a key is held in place of GetKeyState (empty: the system again).
using KeyQuery = std::function<bool(int virtual_key)>;
void set_system_key_query(KeyQuery query);

// Ends the bridge (freeing its library); the next use makes a new one, which tries the library again.
void reset_property_wnd();

} // namespace oxlin::kite::testing
