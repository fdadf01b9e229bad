#pragma once
// How message boxes are shown. MessageBoxA/W come here: a scripted answer (tests) wins; else the backend
// shows the box when one is installed and can (the SDL dialog, when a display is there); else the box is
// headless: the caption and text go to stderr and to the logger, and the default button is the answer.
// Every box is also kept in a short history for tests.
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

namespace platform {

// Shows a box and returns the button pressed (IDOK...), or 0 when it could not be shown.
using MessageBoxBackend = int (*)(HWND owner, const std::string& text, const std::string& caption, UINT type);
// Receives every box shown, for the log.
using MessageBoxLogger = void (*)(std::string_view caption, std::string_view text, UINT type);

void set_message_box_backend(MessageBoxBackend backend);
void set_message_box_logger(MessageBoxLogger logger);

// The button that a box of this type answers by default (its default button; the first when the default
// button names one the box does not have).
int default_message_box_answer(UINT type);

// Shows a box; text and caption are UTF-8.
int show_message_box(HWND owner, const std::string& text, const std::string& caption, UINT type);

namespace testing {

struct ShownMessageBox {
    std::string caption;
    std::string text;
    UINT type = 0;
};

// Answers for the next boxes, in order; each is used once and takes the place of showing the box.
void script_message_box_answers(const std::vector<int>& answers);
void clear_message_box_answers();
// The boxes shown so far (the most recent 256), oldest first.
std::vector<ShownMessageBox> shown_message_boxes();
void clear_shown_message_boxes();

} // namespace testing

} // namespace platform
