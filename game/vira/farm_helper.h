#pragma once
// The game's helper as the farm it stands on moves it: the farm advances it with its frames and days and applies
// the player's click and whistle while they are ready. The helper itself (Helper, game/helper/helper.h) walks the
// farm's grid and reads its plants, so it stands in a room above the farm; the farm reaches it only through this
// and its game (FarmGame::farm_helper).
#include <cstdint>

#include "game/items/visual_object.h"
#include "oxlin/utils/math.h"

namespace oxlin::brackenfold {

class FarmHelper : public VisualObject {
public:
    // The start of a day.
    virtual void on_new_day() = 0;
    virtual const math::Vector2<float>& position() const = 0;
    virtual bool whistle_ready() const = 0;
    virtual void whistle() = 0;
    virtual bool click_ready() const = 0;
    virtual void click() = 0;
    // How near its position a click reaches it.
    virtual std::int32_t click_radius() const = 0;
};

} // namespace oxlin::brackenfold
