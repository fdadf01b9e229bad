/*
 * Applying a day only records its number; game is unused.
 */
#include "game/towns/set_mark_by_day.h"

namespace oxlin::brackenfold {

void SetMarkByDay::apply(Game* game, std::int32_t day)
{
    (void)game;
    applied_.push_back(day);
}

} // namespace oxlin::brackenfold
