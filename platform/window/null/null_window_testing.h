#pragma once
// Test hooks of the null window backend: what it was told, and the desktop it pretends (screen, clipboard,
// cursor). Each answers for the backend in use and does nothing, or answers empty, while another one runs.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/backend.h"

namespace platform::windows::testing {

// A top-level window as the null backend knows it: the id it gave the window (what a desktop event names it
// by) and what it was told last.
struct NullWindow {
    std::uint32_t id = 0;
    WindowView view;
    CursorShape icon; // no pixels: none was set
};
// In the order the windows were made.
std::vector<NullWindow> null_windows();

// The virtual screen (1920 x 1080 with a work area of 1920 x 1040 unless set); kept across backends.
void set_screen(int width, int height, RECT work_area);
// The virtual clipboard's text (UTF-8).
std::string clipboard_text();
void set_clipboard_text(const std::string& utf8);
// The cursor shape shown (null: none) and whether it is visible.
const CursorShape* shown_cursor();
bool cursor_visible();
bool mouse_captured();

} // namespace platform::windows::testing
