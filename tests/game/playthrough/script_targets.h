#pragma once
// What the scripts find in the game's screens to act on: places to click that have no skin path of their own
// (a ridge of the farm shop, a seedling in its chooser) and the counts a step waits for.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "tests/game/playthrough/driver.h"

namespace oxlin::brackenfold {
class ShopControl;
class RidgesShopItem;
class BouquetsScreen;
class Game;
} // namespace oxlin::brackenfold

namespace oxlin::brackenfold::playthrough {

// The ridges entry of the farm shop, with the panel it lies in; on the top screen only when asked.
std::pair<ShopControl*, RidgesShopItem*> shop_ridges(bool on_top = true);
// The centre of the first installed ridge that has no plant, as the shop panel shows it.
Target empty_ridge();
// The middle of the first seedling's picture in the open seedling chooser.
Target first_seedling();
// The number of the shop's ridges that carry a plant.
int planted_ridges();
// Closes the tutorial balloons that come over a screen: a balloon's button, or a press where a balloon without
// one points.
Chooser hint_closer();
// The farm shop's "Start the day", and Yes when the shop asks whether to start with less water than planted
// ridges (a day whose plants lived long drinks the barrel dry), until the farm day is the top screen.
void start_the_day(Driver& d);
// The screen of this skin path has been the settled top screen for this many looks in a row (a balloon coming
// in between starts the count again).
std::function<bool()> stays_on_top(const std::string& skin_path, int looks);
// The middle of a town character's picture, while the town is on top and the picture fully shown.
Target town_holder(const std::string& name);

// The bouquets screen when it is the top screen, settled.
BouquetsScreen* top_bouquets_screen();
// The game of the session the shop screen shows (null when there is none).
Game* shop_game();
// The farm's products in its store.
int stored_products(Game& game);
// The water in the farm's barrels.
int stored_water(Game& game);
// In the bouquets screen's walk-through: the flower to take and the slot it goes to.
Target walk_through_flower();
Target walk_through_slot();
// The sell-one button of the first sell slot that holds more than one product.
Target sell_one_product();

} // namespace oxlin::brackenfold::playthrough
