/*
 * Ties each layout entry to one farm by a location name fixed at construction, and answers whether
 * it may be edited by comparing that name with state shared by the whole process. The static
 * setters write that state and is_editable reads it afresh on every call, so existing holders
 * follow a change of farm or screen without being told.
 */
#include "game/vira/ridge_rectangle_holder.h"

#include "kite_base/properties/property_manager_selecter.h"

namespace oxlin::brackenfold {

namespace {

struct SharedState {
    std::string current_location;
    bool game_screen_active = false;
    bool shop_screen_active = false;
};

SharedState& shared_state()
{
    // Built on the first call, so a setter may run before any holder exists; until one does, both
    // flags are false and no entry is editable.
    static SharedState state;
    return state;
}

} // namespace

RidgeRectangleHolder::RidgeRectangleHolder(const std::string& path, const math::Point2<int>& position,
                                           const math::Dimensions2<int>& dimensions, const std::string& location)
    : RectanglePropertyHolder(path, position, dimensions, std::string(kite::common_property_manager_id)),
      location_(location)
{
}

RidgeRectangleHolder::RidgeRectangleHolder(const std::string& path, const math::Point2<int>& position,
                                           const math::Dimensions2<int>& dimensions, bool common,
                                           const std::string& location)
    : RectanglePropertyHolder(path, position, dimensions,
                              std::string(common ? kite::common_property_manager_id : kite::lang_property_manager_id)),
      location_(location)
{
}

bool RidgeRectangleHolder::is_editable()
{
    const SharedState& state = shared_state();
    // One screen is enough: with the shop up and the game screen down the entry stays editable,
    // but a different location name refuses it whatever the flags say.
    return location_ == state.current_location && (state.game_screen_active || state.shop_screen_active);
}

void RidgeRectangleHolder::set_current_location(const std::string& name) { shared_state().current_location = name; }

void RidgeRectangleHolder::set_game_screen_active(bool active) { shared_state().game_screen_active = active; }

void RidgeRectangleHolder::set_shop_screen_active(bool active) { shared_state().shop_screen_active = active; }

const std::string& RidgeRectangleHolder::current_location() { return shared_state().current_location; }

} // namespace oxlin::brackenfold
