#pragma once
// Test hooks of the field view: what the farm asked of it, and how often it asked the cursor manager for a kind.
#include "game/screens/farm/field_control.h"

namespace oxlin::brackenfold {

struct FieldControlAccess {
    static int redraw_requests(const FieldControl& control) { return control.redraw_requests_; }
    static int cursor_requests(const FieldControl& control) { return control.cursor_requests_; }
};

namespace testing {
inline int redraw_requests(const FieldControl& control) { return FieldControlAccess::redraw_requests(control); }
inline int cursor_requests(const FieldControl& control) { return FieldControlAccess::cursor_requests(control); }
} // namespace testing

} // namespace oxlin::brackenfold
