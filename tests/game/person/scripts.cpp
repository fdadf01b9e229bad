#include "tests/game/person/scripts.h"

#include <X11/keysym.h>

#include <iostream>

namespace oxlin::brackenfold::person {

namespace {

// The share of a screen's own picture that must show for the screen to count as there: controls, balloons and
// veils cover the rest.
constexpr double screen_share = 0.45;

auto shows(const Picture& picture, int x, int y, double share)
{
    return [&picture, x, y, share](const Frame& f) { return match(f, picture, x, y) >= share; };
}

// The share of the area's pixels that differ from the same area of an earlier frame.
double changed(const Frame& now, const Frame& before, const Rect& area)
{
    int looked = 0, differ = 0;
    for (int y = std::max(0, area.y); y < std::min(now.height, area.y + area.height); y += 2)
        for (int x = std::max(0, area.x); x < std::min(now.width, area.x + area.width); x += 2) {
            ++looked;
            const std::uint32_t a = now.at(x, y), b = before.at(x, y);
            int d = 0;
            for (int s = 0; s <= 16; s += 8)
                d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
            differ += d > 24 ? 1 : 0;
        }
    return looked == 0 ? 0.0 : double(differ) / looked;
}

// The bounding box of the pixels of the area that differ from the earlier frame.
std::optional<Rect> changed_box(const Frame& now, const Frame& before, const Rect& area)
{
    int x0 = area.x + area.width, y0 = area.y + area.height, x1 = -1, y1 = -1;
    for (int y = std::max(0, area.y); y < std::min(now.height, area.y + area.height); ++y)
        for (int x = std::max(0, area.x); x < std::min(now.width, area.x + area.width); ++x)
            if (now.at(x, y) != before.at(x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return std::nullopt;
    return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The middle of the pixels of one colour in the area (a caption found by its colour), or none when there are
// too few of them to be a word.
std::optional<std::pair<int, int>> colour_centre(const Frame& f, const Rect& area, std::uint32_t rgb, int least = 12)
{
    long sx = 0, sy = 0, n = 0;
    for (int y = std::max(0, area.y); y < std::min(f.height, area.y + area.height); ++y)
        for (int x = std::max(0, area.x); x < std::min(f.width, area.x + area.width); ++x)
            if (f.at(x, y) == rgb) {
                sx += x;
                sy += y;
                ++n;
            }
    if (n < least)
        return std::nullopt;
    return std::make_pair(int(sx / n), int(sy / n));
}

const Rect whole{0, 0, 800, 600};

// A tutorial balloon's close button: its caption is the only pure white text of the balloon's paper. The
// balloon is found by its paper colour (the middle of the balloon picture).
std::optional<std::pair<int, int>> hint_close_button(const Person& p, const Frame& f)
{
    static const Picture balloon = p.skin().picture("game/tutorial/balloon");
    const std::uint32_t paper = balloon.at(balloon.width / 2, balloon.height / 2) & 0xFFFFFF;
    // The paper's extent, on a coarse grid.
    int x0 = 800, y0 = 600, x1 = -1, y1 = -1;
    for (int y = 0; y < f.height; y += 3)
        for (int x = 0; x < f.width; x += 3)
            if (f.at(x, y) == paper) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0 || x1 - x0 < 40 || y1 - y0 < 20)
        return std::nullopt;
    return colour_centre(f, Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 8}, 0xFFFFFF);
}

// Closes the tutorial balloons one by one while they come, for up to the time given.
void close_hints(Person& p, const std::string& over, int count)
{
    for (int i = 0; i < count; ++i) {
        std::optional<std::pair<int, int>> button;
        p.wait_for("the hint over " + over, [&](const Frame& f) { return (button = hint_close_button(p, f)).has_value(); },
                   8000);
        p.pause(600, 1500); // read it
        p.click(*button);
        const auto at = *button;
        p.wait_for("the hint over " + over + " closed", [&](const Frame& f) {
            const auto again = hint_close_button(p, f);
            return !again || std::abs(again->first - at.first) > 4 || std::abs(again->second - at.second) > 4;
        }, 5000);
    }
}

// The centre of a ridge of the farm as the location's document places it.
std::pair<int, int> ridge_centre(const Person& p, int n)
{
    static const Picture ridge = p.skin().picture("vira/ridge");
    const auto at = p.skin().pair("root/locations/location_1/vira/ridges/at_start/ridge_" + std::to_string(n),
                                  "position");
    if (!at)
        throw StepFailed("the location does not place ridge " + std::to_string(n));
    return {at->first + ridge.width / 2, at->second + ridge.height / 2};
}

// Buys the first seedling for a ridge: the press opens the chooser over it, the person reads it for a second
// or two with the pointer still, then picks the first picture of the list.
void plant(Person& p, int n)
{
    static const Picture seedling = p.skin().picture("vegetations/romashka");
    const auto ridge = ridge_centre(p, n);
    p.move_to(ridge);
    p.pause(300, 600);
    const Frame before = p.look();
    p.click(ridge);
    const Rect above{std::max(0, ridge.first - 320), std::max(0, ridge.second - 260), 640, 262};
    Frame opened = p.wait_for("the seedling chooser over ridge " + std::to_string(n),
                              [&](const Frame& f) { return changed(f, before, above) > 0.08; }, 5000);
    p.keep("chooser_" + std::to_string(n), opened);
    p.pause(1200, 2000); // the person reads the chooser
    const Frame read = p.look();
    if (changed(read, before, above) < 0.08)
        throw StepFailed("the seedling chooser closed by itself while it was read (ridge " + std::to_string(n) + ")");
    const auto box = changed_box(read, before, above);
    const auto at = box ? find_picture(read, seedling, *box, 0.8) : std::nullopt;
    if (!at) {
        p.keep("chooser_without_seedling", read);
        throw StepFailed("the chooser shows no seedling to pick");
    }
    p.click({at->first + seedling.width / 2, at->second + seedling.height / 2});
    p.wait_for("ridge " + std::to_string(n) + " planted", [&](const Frame& f) {
        return changed(f, before, above) < 0.05 &&
               changed(f, before, Rect{ridge.first - 24, ridge.second - 60, 48, 60}) > 0.15;
    }, 5000);
}

} // namespace

void first_day(Person& p, const Restart& restart)
{
    (void)restart;
    const Skin& skin = p.skin();
    const Picture new_user = skin.picture("select_user/new_user");
    // The main menu's sky draws nothing: its logo is what shows it.
    const Picture logo = skin.picture("main_menu/logo");
    const auto logo_at = skin.rect("root/main_menu/logo").value_or(Rect{});
    const Picture comics = skin.picture("main_menu/first_comics");
    const Picture map = skin.picture("game/global_map/global_map_back");
    const Picture town = skin.picture("game/towns/location_1");
    const Picture farm = skin.picture("game/farms/location_1");
    const auto dialog = skin.rect("root/new_user").value_or(Rect{});

    // The logos and the loading screen lead to the main menu; with no player yet, the new-player question opens.
    p.wait_for("the new-player question", shows(new_user, dialog.x, dialog.y, 0.5), 120000);
    p.keep("new_user");
    p.pause(500, 1200);
    p.type("Ann");
    p.click_control("root/new_user/ok");
    p.wait_for("the main menu", [&](const Frame& f) {
        return match(f, logo, logo_at.x, logo_at.y) >= 0.8 && match(f, new_user, dialog.x, dialog.y) < 0.3;
    }, 10000);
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
    p.wait_for("the first town", shows(town, 0, 0, 0.3), 10000);
    close_hints(p, "the town", 1);
    p.keep("town");
    p.click_control("root/town_screen/shop_screen_vira");
    p.wait_for("the farm shop", shows(farm, 0, 0, 0.3), 10000);
    p.pause(800, 1500);
    p.keep("shop");
    plant(p, 2);
    p.keep("planted");
}

void first_win(Person& p, const Restart& restart)
{
    (void)p;
    (void)restart;
}

const std::map<std::string, Script>& scripts()
{
    static const std::map<std::string, Script> all{{"first_day", &first_day}, {"first_win", &first_win}};
    return all;
}

} // namespace oxlin::brackenfold::person
