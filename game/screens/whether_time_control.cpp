/*
 * Hands the parent to the base control and stores the layout path unread.
 */
#include "game/screens/whether_time_control.h"

namespace oxlin::brackenfold {

WhetherTimeControl::WhetherTimeControl(kite::Control& parent, const std::string& layout_path)
    : kite::Control(parent, std::string()), layout_path_(layout_path)
{
}

} // namespace oxlin::brackenfold
