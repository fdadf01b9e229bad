#include "tests/game/person/scripts.h"

#include "tests/game/person/farm_day.h"
#include "tests/game/person/steps.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace oxlin::brackenfold::person {

namespace {

// The main menu is known by its logo over the moving sky, with no new-player question over it.
std::function<bool(const Frame&)> main_menu_of(const Skin& skin)
{
    const Picture logo = skin.picture("main_menu/logo");
    const Picture new_user = skin.picture("select_user/new_user");
    const auto logo_at = skin.rect("root/main_menu/logo").value_or(Rect{});
    const auto dialog = skin.rect("root/new_user").value_or(Rect{});
    return [=](const Frame& f) {
        return match(f, logo, logo_at.x, logo_at.y) >= 0.8 && match(f, new_user, dialog.x, dialog.y) < 0.3;
    };
}

// A saved game goes on from the main menu; it opens in the town of its location.
Frame into_saved_town(Person& p)
{
    p.wait_for("the main menu with Ann's game", main_menu_of(p.skin()), 120000);
    p.pause(500, 1200);
    continue_saved_game(p);
    const Frame town = settled(p, "the town of the saved game");
    p.keep("town_again");
    return town;
}

// From the town to the farm shop, whose hints dim the farm as it opens.
void shop_from_town(Person& p, const Frame& town)
{
    static const Picture farm = p.skin().picture("game/farms/location_1");
    p.click_control("root/town_screen/shop_screen_vira");
    p.wait_for("the farm shop", shown_or_hinted(p, farm, 0.3, town), 10000);
    close_hints_if_any(p, "the farm shop");
}

// The game left from the town or the farm shop by the game menu to the main menu, which saves it, and the program
// by the menu's exit: where each piece of a longer play ends, so that the next starts from what the game saved.
void leave_game(Person& p, const std::string& where)
{
    to_main_menu(p, where);
    p.wait_for("the main menu after " + where, main_menu_of(p.skin()), 15000);
    p.keep("main_menu_saved");
    p.pause(500, 1200);
    p.click_control("root/main_menu/exit");
}

// From the saved first town: the talker's words, the farm shop's two seedlings beside the farm's own daisy, and
// the first day started, up to its first hint.
void into_first_day(Person& p)
{
    const Skin& skin = p.skin();
    into_saved_town(p);
    // The one who has a word for the new player stands large in the corner.
    const auto talker = skin.centre("root/town_screen/large_quest_holder").value();
    talk_to(p, talker, "the talker's words");
    read_dialog(p);
    shop_from_town(p, settled(p, "the town after the talker's words"));
    p.pause(800, 1500);
    p.keep("shop");
    plant(p, 1);
    p.keep("planted");
    close_hint(p, "the start-day hint");
    // The second seedling goes on the ridge past the farm's own plant.
    p.pause(400, 900);
    plant(p, 3);
    p.pause(400, 900);
    // A hint that came late (on a busy machine) stands over the shop's buttons: it is closed first.
    for (int late = 0; late < 3; ++late) {
        const Frame now = settled(p, "the farm shop before the day");
        if (!hint_close_button(p, now))
            break;
        close_hint(p, "a late hint of the shop", 3000);
    }
    const Frame shop = p.look();
    p.click_control("root/shop_screen_vira/start_day");
    // The loading screen of the day, then the farm under the day's first hint.
    p.wait_for(
        "the first day", [&](const Frame& f) { return changed(f, shop, whole) > 0.2 && hint_paper(p, f).has_value(); },
        30000);
    p.keep("day");
}

} // namespace

void first_day(Person& p, const Restart& restart)
{
    (void)restart;
    const Skin& skin = p.skin();
    const Picture new_user = skin.picture("select_user/new_user");
    const Picture comics = skin.picture("main_menu/first_comics");
    const Picture map = skin.picture("game/global_map/global_map_back");
    const auto dialog = skin.rect("root/new_user").value_or(Rect{});

    // The logos and the loading screen lead to the main menu; with no player yet, the new-player question opens.
    p.wait_for("the new-player question", shows(new_user, dialog.x, dialog.y, 0.5), 120000);
    p.keep("new_user");
    p.pause(500, 1200);
    p.type("Ann");
    p.click_control("root/new_user/ok");
    p.wait_for("the main menu", main_menu_of(skin), 10000);
    p.keep("main_menu");
    p.pause(400, 1000);
    p.click_control("root/main_menu/adventure");
    p.wait_for("the first comics", shows(comics, 0, 0, screen_share), 10000);
    p.pause(800, 1600);
    p.click_control("root/first_comics/ok");
    p.wait_for("the global map", shows(map, 0, 0, screen_share), 10000);
    p.keep("global_map");
    p.pause(500, 1200);
    static const Picture town_1 = skin.picture("game/global_map/town_1");
    p.click(*skin.centre("root/global_map/town_1", &town_1));
    // The town opens under the veil of its talker hint: the hint's paper is what shows it.
    static const Picture balloon = skin.picture("game/tutorial/balloon");
    const std::uint32_t paper = balloon.at(balloon.width / 2, balloon.height / 2) & 0xFFFFFF;
    p.wait_for(
        "the first town with its talker hint",
        [&](const Frame& f) { return share_of_colour(f, whole, paper, 6) > 0.02; }, 15000);
    p.pause(1000, 2000);
    p.keep("town");
    close_hint(p, "the town's talker hint");
    // The talker's words and the first farm day go on from here (first_farm_day, from the game this saves).
    leave_game(p, "the first town");
}

// The first farm day from the saved game of the first town (profiles/first_town): the talker's words page by
// page, the farm shop's seedlings, the day played with the mouse, the next morning saved at the main menu, and the program left in a window by the
// window's close button.
void first_farm_day(Person& p, const Restart& restart)
{
    (void)restart;
    const Skin& skin = p.skin();
    into_first_day(p);
    const DayTally day = play_farm_day(p, {1, 2, 3});
    for (const char* done : {"bug chased", "plant tended", "helper whistled"})
        if (day.count(done) == 0)
            throw StepFailed(std::string("the day was played without a ") + done);
    p.keep("day_played");
    // The next morning in the town: the game menu leads to the main menu, which saves the game on the way.
    to_main_menu(p, "the next morning");
    p.wait_for("the main menu after the day", main_menu_of(skin), 15000);
    p.keep("main_menu_saved");
    // The game starts on the full screen; Alt+Return puts it in a window, which the player leaves by the window's
    // close button, and the program ends by itself.
    p.press_with_alt(XK_Return);
    // The window is closed only once it has taken its place: aimed at the title bar the window manager drew first,
    // the press could miss the close button when the window then moved to its own size.
    p.wait_for(
        "the game in a window", [&](const Frame&) { return p.window_framed_and_still(); }, 15000);
    p.pause(800, 1500);
    p.keep("windowed");
    p.close_window();
    if (p.wait_program_end(20000) != 0)
        throw StepFailed("the program did not end well after its window was closed");
}

// The program's second start from what the first farm day left (profiles/next_morning): Ann is remembered, the
// main menu comes without the new-player question, and her game goes on in the town where she left it.
void second_start(Person& p, const Restart& restart)
{
    (void)restart;
    const Skin& skin = p.skin();
    p.wait_for("the main menu of the second start", main_menu_of(skin), 120000);
    p.pause(500, 1200);
    p.keep("main_menu_again");
    continue_saved_game(p);
    p.keep("continued");
    leave_game(p, "the continued game");
}

namespace {

// Where the bouquets screen's order slots stand: the order's corner and the slots' offsets, from the skin of the
// language (the orders on the first farm come in threes).
std::vector<std::pair<int, int>> order_slots(const Skin& skin, int order)
{
    const std::string points = "root/bouquets_screen/bouquet_points/";
    const auto corner = skin.picture_place(points + "bp" + std::to_string(order + 1));
    std::vector<std::pair<int, int>> slots;
    for (int i = 1; corner; ++i) {
        const auto at = skin.picture_place(points + "c3/p" + std::to_string(i));
        if (!at)
            break;
        slots.push_back({corner->first + at->first, corner->second + at->second});
    }
    if (slots.empty())
        throw StepFailed("the skin of the language places no bouquet slots");
    return slots;
}

// The daisies the basket shows: every place of the picture, the best first, none nearer than a picture's width to
// a better one.
std::vector<std::pair<int, int>> daisies_in(const Frame& f, const Picture& daisy, const Rect& basket)
{
    std::vector<std::pair<int, int>> found;
    Frame masked = f;
    for (int round = 0; round < 8; ++round) {
        const auto at = find_picture(masked, daisy, basket, 0.7);
        if (!at)
            break;
        found.push_back({at->first + daisy.width / 2, at->second + daisy.height / 2});
        // What was found is painted over so that the next look finds another.
        for (int y = at->second; y < std::min(masked.height, at->second + daisy.height); ++y)
            for (int x = at->first; x < std::min(masked.width, at->first + daisy.width); ++x)
                masked.pixels[static_cast<std::size_t>(y) * masked.width + x] = 0xFF00FF;
    }
    return found;
}

// A daisy dragged onto each slot of the first order, as the walk-through asks: the pointer presses on a daisy of
// the basket, travels with the button held and lets go over the slot; a daisy that does not go (the walk-through
// lets only one be lifted) is put back and the next one tried.
void make_first_bouquet(Person& p)
{
    const Skin& skin = p.skin();
    static const Picture daisy = skin.picture("products/p_romashka_1");
    const auto box = skin.picture_place("root/bouquets_screen/box").value_or(std::make_pair(330, 290));
    const Rect basket{box.first - 10, box.second - 10, 270, 205};
    const auto slots = order_slots(skin, 0);
    int slot_n = 0;
    for (const auto& slot : slots) {
        ++slot_n;
        const std::string what = "a daisy on slot " + std::to_string(slot_n);
        const Rect on_slot{slot.first - daisy.width / 2, slot.second - daisy.height / 2, daisy.width, daisy.height};
        bool placed = false;
        for (int attempt = 0; attempt < 6 && !placed; ++attempt) {
            const Frame before = settled(p, "the basket before " + what);
            auto daisies = daisies_in(before, daisy, basket);
            // The walk-through's balloon stands with its lower right corner on the flower it asks for (its upper
            // one when it opens downwards): those first.
            if (const auto paper = hint_paper(p, before)) {
                const int x = paper->x + paper->width - 20;
                daisies.insert(daisies.begin(), {{x, paper->y + paper->height + 12}, {x, paper->y - 12}});
            }
            if (daisies.empty())
                p.give_up("a daisy in the basket for " + what);
            const auto from = daisies[static_cast<std::size_t>(attempt) % daisies.size()];
            p.keep("bouquet " + std::to_string(slot_n) + "." + std::to_string(attempt), before);
            p.pause(600, 1200);
            p.drag(from, slot);
            // The hand leaves the slot to let the eye see it.
            p.move_to(slot.first + 40, slot.second + 60);
            placed = p.seen_within(
                          what, [&](const Frame& f) { return changed(f, before, on_slot) > 0.1; }, 2000)
                         .has_value();
        }
        if (!placed)
            p.give_up(what);
    }
}

} // namespace

// The first morning after the first day as a person plays it, in four pieces, each from what the game saved at
// the end of the one before (profiles/<name>): the farm shop's hints over the day's flowers (first_win, from
// next_morning); the bouquets screen's hints (bouquet_hints, from shop_seen); the day's daisies made into the
// first bouquet and one sold (first_bouquet, from bouquets_seen); the mayor's errand and his news of the road
// east, which the second farm day opens, and the game left by the map's game menu (mayor, from bouquet_sold).
void first_win(Person& p, const Restart& restart)
{
    (void)restart;
    const Frame town = into_saved_town(p);
    // The farm shop, where the day's flowers wait in their boxes.
    shop_from_town(p, town);
    p.keep("shop_with_flowers");
    leave_game(p, "the farm shop");
}

namespace {

// From the saved game's town through the farm shop to the bouquets screen, by the shop's button by the boxes.
void to_bouquets(Person& p)
{
    static const Picture bouquets = p.skin().picture("game/bouquets/bouquets_back");
    shop_from_town(p, into_saved_town(p));
    const Frame shop = settled(p, "the farm shop");
    p.click_control("root/locations/location_1/shop_control/click_obj_buttons/product_storage/sell_prod/button");
    p.wait_for("the bouquets screen", shown_or_hinted(p, bouquets, screen_share, shop), 10000);
    close_hints_if_any(p, "the bouquets screen");
    p.keep("bouquets");
}

// From the bouquets screen to the farm shop, where the game is left.
void leave_bouquets(Person& p)
{
    close_hints_if_any(p, "the bouquets screen");
    const Frame last = p.look();
    p.click_control("root/bouquets_screen/exit");
    p.wait_for(
        "the farm shop again", [&](const Frame& f) { return changed(f, last, whole) > 0.4; }, 10000);
    close_hints_if_any(p, "the farm shop");
    leave_game(p, "the farm shop after the bouquets");
}

} // namespace

void bouquet_hints(Person& p, const Restart& restart)
{
    (void)restart;
    to_bouquets(p);
    leave_bouquets(p);
}

void first_bouquet(Person& p, const Restart& restart)
{
    (void)restart;
    const Skin& skin = p.skin();
    to_bouquets(p);
    make_first_bouquet(p);
    p.keep("bouquet_made");
    // The full bouquet brings its hint and sells; the sell strip sells one daisy as it is.
    close_hints_if_any(p, "the bouquets screen");
    const Rect count = skin.rect("root/shop_screen_vira/sell_products/count_text").value_or(Rect{98, 294, 80, 24});
    const Frame before_sale = settled(p, "the sell strip");
    p.click_control("root/shop_screen_vira/sell_products/sell");
    p.wait_for(
        "a daisy sold by the strip", [&](const Frame& f) { return changed(f, before_sale, count) > 0.01; }, 5000);
    p.keep("sold_one");
    leave_bouquets(p);
}

void mayor(Person& p, const Restart& restart)
{
    (void)restart;
    const Skin& skin = p.skin();
    into_saved_town(p);
    close_hints_if_any(p, "the town");
    // The mayor asks for a daisy, and the day's harvest kept one.
    static const Picture mayor = skin.picture("game/towns/quests/holders/mayor");
    const auto mayor_at = skin.centre("root/locations/location_1/quest_holders/mayor", &mayor).value();
    talk_to(p, mayor_at, "the mayor's errand");
    read_dialog(p);
    close_hints_if_any(p, "the town after the errand");
    p.keep("errand_done");
    // Then his news: snails hold the road east, and their shells are for the next farm day.
    talk_to(p, mayor_at, "the mayor's news");
    read_dialog(p);
    close_hints_if_any(p, "the town after the news");
    p.keep("road_news");
    const Picture map = skin.picture("game/global_map/global_map_back");
    // On the map, Escape brings the game menu, whose exit leads to the main menu, which saves the game.
    p.click_control("root/town_screen/to_global_map");
    p.wait_for("the map before leaving", shows(map, 0, 0, screen_share), 15000);
    settled(p, "the map before leaving");
    static const Picture menu = skin.picture("game/game_menu");
    const int mx = (800 - menu.width) / 2, my = (600 - menu.height) / 2;
    p.pause(400, 900);
    p.press_key(XK_Escape);
    p.wait_for("the game menu over the map", shows(menu, mx, my, 0.5), 5000);
    const Rect exit = skin.rect("root/game_menu/exit").value_or(Rect{70, 220, 160, 40});
    p.pause(600, 1200);
    p.click({mx + exit.x + exit.width / 2, my + exit.y + exit.height / 2});
    p.wait_for("the main menu at the end", main_menu_of(skin), 15000);
    p.pause(500, 1200);
    p.click_control("root/main_menu/exit");
}

// The second farm day from the town where the mayor told of the snails on the road east (profiles/road_news):
// the day played for their shells, the shells handed to the mayor the next morning, and the road east open on
// the map, into the next town.
void second_day(Person& p, const Restart& restart)
{
    (void)restart;
    const Skin& skin = p.skin();
    // The game was left on the map: it goes on there, and the first town is a click away.
    p.wait_for("the main menu with Ann's game", main_menu_of(skin), 120000);
    p.pause(500, 1200);
    continue_saved_game(p);
    const Picture map = skin.picture("game/global_map/global_map_back");
    p.wait_for("the map of the saved game", shows(map, 0, 0, screen_share), 20000);
    const Frame map_seen = settled(p, "the map of the saved game");
    p.keep("map_again");
    static const Picture first_town_icon = skin.picture("game/global_map/town_1");
    p.click(skin.centre("root/global_map/town_1", &first_town_icon).value());
    static const Picture first_town = skin.picture("game/towns/location_1");
    p.wait_for("the first town", shown_or_hinted(p, first_town, 0.3, map_seen), 20000);
    close_hints_if_any(p, "the town");
    const Frame town = settled(p, "the town");
    shop_from_town(p, town);
    const Frame shop = settled(p, "the farm shop before the second day");
    p.keep("shop");
    p.click_control("root/shop_screen_vira/start_day");
    static const Picture farm = skin.picture("game/farms/location_1");
    p.wait_for(
        "the second day",
        [&](const Frame& f) {
            return changed(f, shop, Rect{560, 520, 240, 80}) > 0.3 && match(f, farm, 0, 0) >= 0.3;
        },
        30000);
    p.keep("day");
    const DayTally day = play_farm_day(p, {1, 2, 3});
    // The person's own count of the shells is only a note: a shell that another click of the field took as it
    // landed is not seen go. The mayor's answer is the count that matters: the road opens for three.
    const int shells = day.count("shell gathered") ? day.at("shell gathered") : 0;
    p.keep("day_played");
    // The next morning: the mayor takes the shells and the road east opens.
    close_hints_if_any(p, "the next morning");
    static const Picture mayor = skin.picture("game/towns/quests/holders/mayor");
    const auto mayor_at = skin.centre("root/locations/location_1/quest_holders/mayor", &mayor).value();
    talk_to(p, mayor_at, "the mayor's thanks for the shells");
    read_dialog(p);
    close_hints_if_any(p, "what follows the shells");
    p.keep("shells_handed");
    // The mayor's last words open the road and the game takes the player to the map; from the town otherwise.
    if (!shows(map, 0, 0, screen_share)(p.look()))
        p.click_control("root/town_screen/to_global_map");
    p.wait_for("the map", shows(map, 0, 0, screen_share), 15000);
    close_hints_if_any(p, "the map");
    const Frame on_map = settled(p, "the map");
    p.keep("map");
    // The valley's town east of the first stands open: its own picture, not its greyed one, where the map puts it.
    // The map's balloon that sends the player there stands over the town's upper part.
    static const Picture open_town = skin.picture("game/global_map/town_2");
    static const Picture closed_town = skin.picture("game/global_map/town_2_disabled");
    const Rect town_2 = skin.rect("root/global_map/town_2").value_or(Rect{420, 220, 0, 0});
    const double open_share = match(on_map, open_town, town_2.x, town_2.y);
    const double closed_share = match(on_map, closed_town, town_2.x, town_2.y);
    std::cerr << "person: the town east on the map: " << open_share << " of its own picture, " << closed_share
              << " of its greyed one" << std::endl;
    if (open_share < 0.5 || open_share <= closed_share)
        throw StepFailed("the road east is not open on the map (the person saw " + std::to_string(shells) +
                         " shells gathered)");
    p.pause(600, 1200);
    p.click({town_2.x + open_town.width / 2, town_2.y + open_town.height * 3 / 4});
    static const Picture next_town = skin.picture("game/towns/location_2");
    p.wait_for("the next town", shown_or_hinted(p, next_town, 0.3, on_map), 20000);
    p.keep("next_town");
    leave_game(p, "the next town");
}

void paced_day(Person& p, const Restart& restart)
{
    (void)restart;
    into_first_day(p);
    const DayTally day = play_farm_day(p, {1, 2, 3}, Pace{.look_every_ms = 10000});
    const int kept = day.count("plants kept") ? day.at("plants kept") : 0;
    if (kept < 2)
        throw StepFailed("a look every 10 s kept " + std::to_string(kept) + " of the 3 daisies");
    p.keep("day_played");
    leave_game(p, "the next morning");
}

void busy_hand(Person& p, const Restart& restart)
{
    (void)restart;
    into_first_day(p);
    const DayTally day = play_farm_day(p, {1, 2, 3}, Pace{.clicks_where_level_up_opens = true});
    if (day.count("field pressed as a level-up opened") == 0)
        throw StepFailed("no level-up opened while the field was being pressed where its button stands");
    p.keep("day_played");
    leave_game(p, "the next morning");
}

// A later location from the saved game of its morning after the first farm day (profiles/morning_<n>): its town,
// its farm shop over its own farm, and its farm day begun, then the game left by the game menu from the day.
template <int Location>
void visit(Person& p, const Restart& restart)
{
    (void)restart;
    const Skin& skin = p.skin();
    const std::string n = std::to_string(Location);
    const Picture town_picture = skin.picture("game/towns/location_" + n);
    const Picture farm = skin.picture("game/farms/location_" + n);
    p.wait_for("the main menu with the saved game", main_menu_of(skin), 120000);
    p.pause(500, 1200);
    continue_saved_game(p);
    const Frame town = p.wait_for("the town of location " + n, shown_or_hinted(p, town_picture, 0.3, p.look()), 20000);
    p.keep("town_" + n);
    close_hints_if_any(p, "the town of location " + n);
    p.click_control("root/town_screen/shop_screen_vira");
    p.wait_for("the farm shop of location " + n, shown_or_hinted(p, farm, 0.3, town), 10000);
    close_hints_if_any(p, "the farm shop of location " + n);
    const Frame shop = settled(p, "the farm shop of location " + n);
    p.keep("shop_" + n);
    // Where "Start the day" stood, the day shows the farm's own ground; a box's veil over the shop does not.
    const Rect start = skin.rect("root/shop_screen_vira/start_day").value_or(Rect{600, 540, 180, 40});
    const auto ground_where_start_stood = [&](const Frame& f) {
        int same = 0, all = 0;
        for (int y = start.y; y < start.y + start.height; y += 3)
            for (int x = start.x; x < start.x + start.width; x += 3, ++all) {
                const std::uint32_t a = f.at(x, y), b = farm.at(x, y);
                int d = 0;
                for (int sh = 0; sh <= 16; sh += 8)
                    d = std::max(d, std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF)));
                same += d < 40;
            }
        return all > 0 && same * 10 > all * 6;
    };
    p.click_control("root/shop_screen_vira/start_day");
    // A morning with less water than plants asks whether to start all the same: yes.
    // Its Yes is the button on the left of the box's middle.
    static const Picture box = skin.picture("common/message_box");
    static const Picture button = skin.picture("buttons/back_normal");
    const int bx = (800 - box.width) / 2, by = (600 - box.height) / 2;
    for (int asked = 0;; ++asked) {
        const Frame f = p.wait_for(
            "the farm day of location " + n,
            [&](const Frame& now) { return ground_where_start_stood(now) || match(now, box, bx, by) >= 0.6; }, 30000);
        if (ground_where_start_stood(f) && changed(f, shop, start) > 0.3)
            break;
        if (asked == 2)
            p.give_up("the farm day of location " + n + " after its question");
        p.keep("question_" + n, f);
        p.pause(800, 1500);
        const auto yes = find_picture(f, button, Rect{100, 100, 300, 420}, 0.6);
        if (!yes)
            p.give_up("the Yes of the question before the farm day of location " + n);
        p.click({yes->first + button.width / 2, yes->second + button.height / 2});
        p.sleep(800);
    }
    p.pause(2000, 3000);
    p.keep("farm_day_" + n);
    to_main_menu(p, "the farm day of location " + n);
    p.wait_for("the main menu after the farm day of location " + n, main_menu_of(skin), 15000);
    p.keep("main_menu_saved");
    p.pause(500, 1200);
    p.click_control("root/main_menu/exit");
}

void quick_hands(Person& p, const Restart& restart)
{
    (void)restart;
    const Skin& skin = p.skin();
    const Picture new_user = skin.picture("select_user/new_user");
    const Picture logo = skin.picture("main_menu/logo");
    const auto logo_at = skin.rect("root/main_menu/logo").value_or(Rect{});
    const Picture options = skin.picture("options/background");
    const auto options_at = skin.rect("root/options").value_or(Rect{});
    const auto dialog = skin.rect("root/new_user").value_or(Rect{});
    const auto menu = [&](const Frame& f) {
        return match(f, logo, logo_at.x, logo_at.y) >= 0.8 && match(f, new_user, dialog.x, dialog.y) < 0.3 &&
               match(f, options, options_at.x, options_at.y) < 0.3;
    };
    p.wait_for("the new-player question", shows(new_user, dialog.x, dialog.y, 0.5), 120000);
    p.pause(300, 600);
    p.type("Bo");
    p.quick_click(*skin.centre("root/new_user/ok"));
    p.wait_for("the main menu", menu, 10000);
    // A hurried hand opens the options and closes them again: each press must count, whether the pointer
    // travelled onto the button or its one move landed there.
    for (int i = 0; i < 6; ++i) {
        p.pause(300, 500);
        // Off the buttons first, so that the press comes with the first move onto one.
        p.move_to(60, 560);
        p.pause(200, 300);
        p.quick_click(*skin.centre("root/main_menu/options"), i % 2 == 1);
        p.wait_for("the options after a quick press (" + std::to_string(i + 1) + ")",
                   shows(options, options_at.x, options_at.y, 0.5), 4000);
        p.pause(200, 400);
        p.move_to(60, 560);
        p.pause(200, 300);
        p.quick_click(*skin.centre("root/options/ok"), i % 2 == 0);
        p.wait_for("the main menu after a quick press (" + std::to_string(i + 1) + ")", menu, 4000);
    }
    p.pause(200, 400);
    p.click_control("root/main_menu/exit");
}

void full_screen_shape(Person& p, const Restart& restart)
{
    (void)restart;
    p.wait_for("the main menu on the full screen", main_menu_of(p.skin()), 120000);
    p.pause(500, 1200);
    // The profile plays in a window; Alt+Return takes it to the full screen.
    const Rect screen = p.screen();
    const auto covers_the_screen = [&] {
        return p.window().x == 0 && p.window().y == 0 && p.window().width == screen.width &&
               p.window().height == screen.height;
    };
    if (!covers_the_screen())
        p.press_with_alt(XK_Return);
    p.seen_within(
        "the full screen", [&](const Frame& f) { return covers_the_screen() && main_menu_of(p.skin())(f); }, 15000);
    p.pause(800, 1500);
    if (!covers_the_screen())
        p.give_up("the full-screen window does not cover the " + std::to_string(screen.width) + " x " +
                  std::to_string(screen.height) + " screen: it lies at " + std::to_string(p.window().x) + "," +
                  std::to_string(p.window().y) + " " + std::to_string(p.window().width) + " x " +
                  std::to_string(p.window().height));
    const Frame seen = p.look_at_screen();
    p.keep("full_screen", seen);
    // Where the picture lies: every row and column that holds a pixel brighter than near-black. The main menu's
    // sky and ground fill its picture to the edges.
    const auto lit = [](std::uint32_t rgb) {
        return ((rgb >> 16) & 0xFF) > 24 || ((rgb >> 8) & 0xFF) > 24 || (rgb & 0xFF) > 24;
    };
    int left = seen.width, right = -1, top = seen.height, bottom = -1;
    for (int y = 0; y < seen.height; ++y)
        for (int x = 0; x < seen.width; ++x)
            if (lit(seen.at(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The largest 4:3 rectangle the screen holds, in its middle.
    const int width = std::min(seen.width, seen.height * 4 / 3), height = width * 3 / 4;
    const int want_left = (seen.width - width) / 2, want_top = (seen.height - height) / 2;
    const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
    const std::string lies = "the picture lies at " + std::to_string(left) + "," + std::to_string(top) + " " +
                             std::to_string(right - left + 1) + " x " + std::to_string(bottom - top + 1) + ", where " +
                             std::to_string(want_left) + "," + std::to_string(want_top) + " " + std::to_string(width) +
                             " x " + std::to_string(height) + " keeps its shape";
    std::cerr << "person: " << lies << std::endl;
    if (!near(left, want_left) || !near(top, want_top) || !near(right + 1, want_left + width) ||
        !near(bottom + 1, want_top + height))
        p.give_up(lies);
    // The bars are black, not a stretched or stale picture.
    for (int y = 0; y < seen.height; ++y)
        for (int x = 0; x < seen.width; ++x) {
            const bool in_picture = x >= want_left && x < want_left + width && y >= want_top && y < want_top + height;
            if (!in_picture && seen.at(x, y) != 0)
                p.give_up("the bar at " + std::to_string(x) + "," + std::to_string(y) + " is not black");
        }
    p.click_control("root/main_menu/exit");
}

const std::map<std::string, Script>& scripts()
{
    static const std::map<std::string, Script> all{{"first_day", &first_day},
                                                   {"first_farm_day", &first_farm_day},
                                                   {"second_start", &second_start},
                                                   {"first_win", &first_win},
                                                   {"bouquet_hints", &bouquet_hints},
                                                   {"first_bouquet", &first_bouquet},
                                                   {"mayor", &mayor},
                                                   {"quick_hands", &quick_hands},
                                                   {"paced_day", &paced_day},
                                                   {"busy_hand", &busy_hand},
                                                   {"second_day", &second_day},
                                                   {"visit_2", &visit<2>},
                                                   {"visit_3", &visit<3>},
                                                   {"visit_4", &visit<4>},
                                                   {"full_screen_shape", &full_screen_shape}};
    return all;
}

} // namespace oxlin::brackenfold::person
