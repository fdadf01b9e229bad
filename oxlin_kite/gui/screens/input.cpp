/*
 * Stores each key as 1 or 0, checking the code's range before it indexes the table.
 */
#include "oxlin_kite/gui/screens/input.h"

namespace oxlin::kite {

void Input::set_key(int key_code, bool down)
{
    if (key_code < 0 || key_code >= key_count)
        return;
    keys_[key_code] = down ? 1 : 0;
}

bool Input::is_key_down(int key_code) const { return key_code >= 0 && key_code < key_count && keys_[key_code] == 1; }

} // namespace oxlin::kite
