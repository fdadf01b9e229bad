#pragma once
// The PC keyboard as SDL reports it, by position: the one table of virtual keys and scan codes (set 1), which
// the SDL backend reads keys by and MapVirtualKey converts with. Takes SDL's codes as plain numbers, so that it
// can be included without SDL's headers.
#include "platform/win32/types.h"

namespace platform::windows {

// A Windows virtual key with its keyboard scan code (set 1) and extended-key flag, as the key data of
// WM_KEYDOWN carries them.
struct KeyCode {
    BYTE vk = 0;
    BYTE scan = 0;
    bool extended = false;
};
// The key for an SDL scancode and keycode. Letters and digits follow the keyboard layout (the keycode) and fall
// back to their position; the numeric keypad gives the cursor keys while Num Lock is off. vk 0 when unknown.
KeyCode key_from_sdl(int scancode, int keycode, bool num_lock);

// Scan codes and virtual keys, both ways; 0 when the keyboard has no such key.
UINT vk_to_scan(UINT vk);
UINT scan_to_vk(UINT scan);

} // namespace platform::windows
