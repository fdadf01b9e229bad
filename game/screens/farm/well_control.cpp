/*
 * Lays an input area over the well and turns cursor events into a hand cursor and, on a press,
 * into water for the farm's stock. Position and size are copied from the well at the start and
 * again through its moved callback. Both the hand and the pouring depend on the cursor being over
 * the control and on the well having pails available.
 */
#include "game/screens/farm/well_control.h"

#include <algorithm>

#include "appframework/image/image.h"
#include "game/items/water.h"
#include "game/screens/farm/hud_images.h"
#include "game/session/game.h"
#include "game/vira/item_creator.h"
#include "game/vira/vira.h"
#include "game/vira/well.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/sound/sound_api.h"

namespace oxlin::brackenfold {

WellControl::WellControl(Well& well) : well_(well)
{
    if (well_.picture() != nullptr)
        set_input_mask_from_image(skin_image("root/" + well_.name() + "/pail").get());
    follow_well();
    // The callback captures this control, so the destructor has to clear it. The well is held by
    // reference and must outlive the control.
    well_.set_on_moved([this] { follow_well(); });
}

WellControl::~WellControl() { well_.set_on_moved(nullptr); }

void WellControl::follow_well()
{
    set_position(well_.position());
    set_dimensions(well_.dimensions());
}

kite::EventFilterResult WellControl::wants_event(const kite::events::Event& event)
{
    return kite::EventFilterResult(dynamic_cast<const kite::SelectPressEvent*>(&event) != nullptr ||
                                   dynamic_cast<const kite::CursorEvent*>(&event) != nullptr);
}

kite::EventHandleResult WellControl::on_event(const kite::events::Event& event)
{
    if (event.is_handled())
        return kite::EventHandleResult(false);
    const auto* cursor = dynamic_cast<const kite::CursorEvent*>(&event);
    // The position comes from the cursor event, so an event without one can neither change the
    // hand nor pour.
    if (cursor == nullptr)
        return kite::EventHandleResult(false);
    const bool over = hit_test(cursor->position());
    if (over && well_.pails_available() > 0) {
        // hovering_ remembers that the hand is on, so ShowFinger is called only when the state
        // changes.
        if (!hovering_)
            widget()->ShowFinger(true);
        hovering_ = true;
    } else if (hovering_) {
        widget()->ShowFinger(false);
        hovering_ = false;
    }
    if (dynamic_cast<const kite::SelectPressEvent*>(&event) != nullptr && over && well_.pails_available() > 0)
        pour();
    // The result is false on every path, even after pouring.
    return kite::EventHandleResult(false);
}

void WellControl::pour()
{
    Vira* farm = well_.farm();
    Game* game = farm != nullptr ? farm->game() : nullptr;
    if (game == nullptr)
        return;
    const Water water;
    InventoryManager* stock = game->inventory_manager(&water);
    const std::int32_t stored = stock != nullptr ? stock->count(&water) : 0;
    // With 5 pails, a capacity of 20 and 17 stored, n is 3. A missing stock counts as 0 stored.
    // With no room left the method returns below, before empty_out, and no sound plays.
    const std::int32_t n = std::min(well_.pails_available(), farm->water_capacity() - stored);
    if (n <= 0)
        return;
    for (std::int32_t i = 0; i < n; ++i)
        game->add_item(game->item_creator().create("water"));
    well_.empty_out();
    // The fill is updated after the items have been added.
    farm->water_storage().update_fill();
    kite::play_sound("data/sounds/well_use", false, true);
}

} // namespace oxlin::brackenfold
