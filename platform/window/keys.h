#pragma once
// Keys as the window messages carry them, apart from any desktop.
#include "platform/win32/input.h"

namespace platform::windows {

// The character that TranslateMessage makes for a key that produces no text of its own: Backspace 8, Tab 9,
// Enter 13 (10 with Ctrl), Escape 27, Ctrl+letter 1..26; 0 for any other key.
wchar_t control_character(UINT vk, bool ctrl, bool alt);

} // namespace platform::windows
