#pragma once
// How message boxes are shown. MessageBoxA/W come here: a scripted answer (tests, message_box_testing.h) wins;
// else the chosen backend (ui/backend.h) shows the box; when it cannot, the null backend answers with the
// default button. Every box also goes to the logger, and into a short history for tests.
//
// A box shows the text as a player reads it (readable_message_text): the home folder as "~", and lines broken at
// 60 columns, so that no box drawn by the desktop grows wider than a small screen. The logger gets the text as
// given, whole paths and all.
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

namespace platform {

// Receives every box shown, for the log.
using MessageBoxLogger = void (*)(std::string_view caption, std::string_view text, UINT type);
void set_message_box_logger(MessageBoxLogger logger);

// The buttons of a box of this type (its MB_TYPEMASK part), in the order the box shows them.
std::vector<int> message_box_buttons(UINT type);

// The button that a box of this type answers by default (its default button; the first when the default
// button names one the box does not have).
int default_message_box_answer(UINT type);

// The text as a box shows it: each path in the home folder ($HOME) starts with "~", and each line longer than
// message_columns code points is broken at its last space (else after its last '/', else at the column) that keeps
// it within them. The line breaks the text has stay.
constexpr std::size_t message_columns = 60;
std::string readable_message_text(const std::string& text);

// Shows a box; text and caption are UTF-8.
int show_message_box(HWND owner, const std::string& text, const std::string& caption, UINT type);

} // namespace platform
