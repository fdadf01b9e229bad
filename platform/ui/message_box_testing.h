#pragma once
// Test hooks of the message boxes: scripted answers, the boxes shown, and a backend of the test's own.
#include <string>
#include <vector>

#include "platform/ui/backend.h"
#include "platform/win32/types.h"

namespace platform::testing {

struct ShownMessageBox {
    std::string caption;
    std::string text; // as the program gave it
    UINT type = 0;
    std::string shown; // as the box shows it (readable_message_text)
};

// Answers for the next boxes, in order; each is used once and takes the place of showing the box.
void script_message_box_answers(const std::vector<int>& answers);
void clear_message_box_answers();
// The boxes shown so far (the most recent 256), oldest first.
std::vector<ShownMessageBox> shown_message_boxes();
void clear_shown_message_boxes();

// Shows the boxes that no script answers through this backend instead of the chosen one (null: the chosen one
// again). The backend must outlive its use.
void set_message_box_backend(ui::Backend* backend);

} // namespace platform::testing
