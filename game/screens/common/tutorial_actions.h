#pragma once
// What the tutorial's farm hints ("flower", "water") do on the tutorial plant: the cursor kind over it, gathering
// its products and watering it; and the game cursor the balloon shows meanwhile.
#include "oxlin/utils/math.h"

namespace oxlin::kite {
class App;
}

namespace oxlin::brackenfold {

class Game;

// The tutorial plant's cursor kind at the point; -1 when the game has no tutorial plant standing on a ridge.
int tutorial_plant_cursor_kind(Game& game, const math::Point2<int>& point);
// True when a product under the point was gathered from the tutorial plant.
bool gather_tutorial_plant(Game& game, const math::Point2<int>& point);
// True when the click on the tutorial plant did its work (watered it).
bool water_tutorial_plant(Game& game, const math::Point2<int>& point);
// The game cursor of that kind, through the application's cursor manager.
void show_cursor_kind(kite::App* app, int kind);

} // namespace oxlin::brackenfold
