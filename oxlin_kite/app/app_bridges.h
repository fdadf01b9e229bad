#pragma once
// What the framework application asks of the tools that live above it or beside it: the external property
// window, the in-game layout editor and the window's drop target. The application reaches them only through
// these calls, so that each tool is joined in one place. An absent tool answers as such: without its library
// the property window is never shown, and Ctrl+H finds no layout editor unless the settings asked for one.
#include "platform/win32.h"

namespace oxlin::kite::app_bridges {

// Whether the external property window is on screen.
bool property_window_shown();
void show_property_window();
void hide_property_window();
// Toggles the layout editor (stops it when it edits, else starts it); false when there is no editor.
bool toggle_layout_editor();
// Deletes the property window's information holder (first) and its bridge (last, after the caches are empty).
void release_property_window_info();
void release_property_window_bridge();
// Releases the drop target registered for the window.
void release_drop_target(HWND window);

} // namespace oxlin::kite::app_bridges
