/*
 * Turns the signs of the offset between two points into a code, and a code into a name. Slope
 * plays no part: from (0, 0) to (100, 1) gives 7, a full diagonal.
 */
#include "game/vira/direction.h"

namespace oxlin::brackenfold {

std::int32_t direction_to(const math::Point2<int>& a, const math::Point2<int>& b)
{
    if (b.x == a.x)
        return b.y > a.y ? 3 : b.y < a.y ? 2 : 8;
    if (b.y == a.y)
        return b.x > a.x ? 1 : 0;
    if (b.y > a.y)
        return b.x > a.x ? 7 : 6;
    return b.x > a.x ? 5 : 4;
}

std::string direction_name(std::int32_t code)
{
    // The order must match the codes direction_to returns.
    static const char* const names[] = {"left",    "right",    "up",        "down",
                                        "left_up", "right_up", "left_down", "right_down"};
    if (code < 0 || code > 7)
        return std::string();
    return names[code];
}

} // namespace oxlin::brackenfold
