// The keys that messages speak of apart from any desktop: the characters TranslateMessage makes of keys, and
// MapVirtualKey.
#include "platform/window/keys.h"

#include "platform/window/sdl/keys.h"

namespace platform::windows {

// Maps keys to characters and scan codes by fixed rules. control_character turns away Ctrl+Alt
// first, as that pair serves as AltGr on many layouts, then tries the named keys, then
// Ctrl+letter, where Ctrl+C gives 'C' - 'A' + 1 = 3. MapVirtualKeyW passes scan codes to helpers.
wchar_t control_character(UINT vk, bool ctrl, bool alt)
{
    if (ctrl && alt)
        return 0;
    switch (vk) {
    case VK_BACK:
        return ctrl ? 0x7F : 0x08;
    case VK_TAB:
        return 0x09;
    case VK_RETURN:
        return ctrl ? 0x0A : 0x0D;
    case VK_ESCAPE:
        return 0x1B;
    default:
        break;
    }
    if (ctrl && vk >= 'A' && vk <= 'Z')
        return static_cast<wchar_t>(vk - 'A' + 1);
    return 0;
}

} // namespace platform::windows

UINT MapVirtualKeyW(UINT code, UINT map_type)
{
    switch (map_type) {
    case MAPVK_VK_TO_VSC:
        return platform::windows::vk_to_scan(code);
    case MAPVK_VSC_TO_VK:
        return platform::windows::scan_to_vk(code);
    case MAPVK_VK_TO_CHAR:
        // These virtual keys have the same numbers as their ASCII characters, so the code is its
        // own answer.
        if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || code == VK_SPACE)
            return code;
        return 0;
    default:
        return 0;
    }
}

UINT MapVirtualKeyA(UINT code, UINT map_type) { return MapVirtualKeyW(code, map_type); }
