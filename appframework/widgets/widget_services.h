#pragma once
// What the stock widgets ask of the application: the system font they make when none was given, the cursor kind
// they select while the pointer is over or dragging them, and the clipboard text they copy and paste.
//
// Every call works without an application object (tests make widgets without one): fonts are then made for the
// global font host and cursor changes are dropped. The clipboard is the application's (recorded in demos) while
// one exists, else the window layer's, whose CF_TEXT is UTF-8.
#include <memory>
#include <string>

namespace Kite {

class Font;
class Widget;

// The face every stock widget falls back on ("Arial Unicode MS"), in the point size and character set asked.
std::shared_ptr<Font> make_widget_font(int point_size, int char_set = 0);

// KiteAppBase::SelectCursor of the widget's manager's application, else of the global one; nothing without either.
void select_widget_cursor(Widget* widget, int kind);

// The clipboard's CF_TEXT (empty when there is none or it cannot be opened).
std::string read_clipboard_text();
// Puts the text on the clipboard as CF_TEXT; nothing when the clipboard cannot be opened.
void put_clipboard_text(const std::string& text);

} // namespace Kite
