/*
 * Passes a pointer position on to the tutorial plant, to ask for a cursor kind, gather or water.
 * The three plant functions first fetch the plant through one helper, so they share the same
 * answer to a missing one: -1 or false, with nothing done.
 */
#include "game/screens/common/tutorial_actions.h"

#include "appframework/app/kite_app_base.h"
#include "game/vira/vegetation.h"
#include "game/screens/common/cursor_manager.h"
#include "game/screens/common/game_application.h"
#include "game/session/game.h"
#include "game/vira/ridge.h"
#include "oxlin_kite/app/app.h"

namespace oxlin::brackenfold {

namespace {

// A plant without a ridge counts as none, which lets the callers use ridge() unchecked.
Vegetation* planted_tutorial_plant(Game& game)
{
    Vegetation* plant = game.tutorial_vegetation();
    return plant && plant->ridge() ? plant : nullptr;
}

} // namespace

int tutorial_plant_cursor_kind(Game& game, const math::Point2<int>& point)
{
    Vegetation* plant = planted_tutorial_plant(game);
    if (!plant)
        return -1;
    return plant->cursor_kind(point, plant->ridge(), game.inventory_manager(plant));
}

bool gather_tutorial_plant(Game& game, const math::Point2<int>& point)
{
    Vegetation* plant = planted_tutorial_plant(game);
    if (!plant)
        return false;
    const math::Point2<int>& at = plant->ridge()->position();
    // Products are tested against the plant's picture, whose corner is the ridge position moved by
    // the image offset: (300, 200) with (-10, -40) gives (290, 160).
    const math::Point2<int> origin(at.x + plant->image_offset().x, at.y + plant->image_offset().y);
    return plant->products().gather_at(point, origin);
}

bool water_tutorial_plant(Game& game, const math::Point2<int>& point)
{
    Vegetation* plant = planted_tutorial_plant(game);
    if (!plant)
        return false;
    return plant->on_click(point, plant->ridge(), &game);
}

void show_cursor_kind(kite::App* app, int kind)
{
    if (GameApplication* game_app = GameApplication::of(app))
        game_app->cursor_manager().set_cursor(kind);
}

} // namespace oxlin::brackenfold
