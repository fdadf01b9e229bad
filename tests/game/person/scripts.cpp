#include "tests/game/person/scripts.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace oxlin::brackenfold::person {

namespace {

// The share of a screen's own picture that must show for the screen to count as there: controls and balloons
// cover the rest.
constexpr double screen_share = 0.45;

auto shows(const Picture& picture, int x, int y, double share)
{
    return [&picture, x, y, share](const Frame& f) { return match(f, picture, x, y) >= share; };
}

const Rect whole{0, 0, 800, 600};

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

// The bounding box of the pixels of one colour in the area, on a grid of the step, or none when there are fewer
// than the least.
std::optional<Rect> colour_box(const Frame& f, const Rect& area, std::uint32_t rgb, int tolerance, int step = 2,
                               int least = 20)
{
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, n = 0;
    for (int y = std::max(0, area.y); y < std::min(f.height, area.y + area.height); y += step)
        for (int x = std::max(0, area.x); x < std::min(f.width, area.x + area.width); x += step) {
            const std::uint32_t c = f.at(x, y);
            bool near = true;
            for (int s = 0; s <= 16; s += 8)
                near = near && std::abs(int((c >> s) & 0xFF) - int((rgb >> s) & 0xFF)) <= tolerance;
            if (!near)
                continue;
            ++n;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    if (n < least)
        return std::nullopt;
    return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// A tutorial balloon: its paper's extent (the colour of the middle of the balloon picture).
std::optional<Rect> hint_paper(const Person& p, const Frame& f)
{
    static const Picture balloon = p.skin().picture("game/tutorial/balloon");
    const std::uint32_t paper = balloon.at(balloon.width / 2, balloon.height / 2) & 0xFFFFFF;
    const auto box = colour_box(f, whole, paper, 4, 3, 40);
    if (!box || box->width < 40 || box->height < 20)
        return std::nullopt;
    return box;
}

// A hint's close button lies under its text, in the middle of the paper's foot; its caption is the only pure
// white of the paper.
std::optional<std::pair<int, int>> hint_close_button(const Person& p, const Frame& f)
{
    const auto paper = hint_paper(p, f);
    if (!paper)
        return std::nullopt;
    if (const auto caption = colour_box(f, *paper, 0xFFFFFF, 0, 1, 6))
        return std::make_pair(caption->x + caption->width / 2, caption->y + caption->height / 2);
    return std::make_pair(paper->x + paper->width / 2, paper->y + paper->height - 18);
}

// Reads the hint that shows, closes it by its button and waits until it has gone.
void close_hint(Person& p, const std::string& what, int timeout_ms = 8000)
{
    std::optional<std::pair<int, int>> button;
    Frame shown = p.wait_for(what, [&](const Frame& f) { return (button = hint_close_button(p, f)).has_value(); },
                             timeout_ms);
    const Rect paper = *hint_paper(p, shown);
    p.pause(800, 1500); // read it
    p.click(*button);
    p.wait_for(what + " closed", [&](const Frame& f) {
        const auto now = hint_paper(p, f);
        return !now || std::abs(now->x - paper.x) > 4 || std::abs(now->y - paper.y) > 4;
    }, 5000);
}

// Waits until what shows holds still (an effect that brings a screen in has ended): two looks a fifth of a
// second apart that hardly differ outside the pointer's corner.
Frame settled(Person& p, const std::string& what)
{
    Frame before = p.look();
    return p.wait_for(what + " at rest", [&](const Frame& f) {
        p.sleep(200);
        const Frame now = p.look();
        const bool still = changed(now, f, whole) < 0.01;
        before = now;
        return still;
    }, 8000);
}

// Reads a talker's pages as they come: the next arrow while no answer and no OK shows, an answer (its
// caption is the white of the page) when one does, and OK (between the arrows) at the end.
void read_dialog(Person& p)
{
    const Frame first = settled(p, "the talker's words");
    const auto next_at = p.skin().pair("root/quest_dialog/next", "position").value();
    const std::pair<int, int> next{next_at.first + 25, next_at.second + 25};
    const Rect ok = p.skin().rect("root/quest_dialog/ok").value();
    const Rect paper{200, 160, 400, 280};
    Frame now = first;
    for (int i = 0; i < 10; ++i) {
        p.pause(1000, 1800); // the page is read
        if (changed(now, first, ok) > 0.3) {
            p.keep("talker_last_page", now);
            p.click_control("root/quest_dialog/ok");
            const Frame last = now;
            p.wait_for("the talker's words closed", [&](const Frame& f) { return changed(f, last, paper) > 0.3; },
                       5000);
            return;
        }
        // An answer is a line of the answers' dark ink in the paper's lower part, under the talker's words.
        static const Rect answers{paper.x, paper.y + 200, paper.width, paper.height - 200};
        if (const auto answer = colour_box(now, answers, 0x281E0A, 12, 1, 10))
            p.click({answer->x + answer->width / 2, answer->y + answer->height / 2});
        else
            p.click(next);
        const Frame before = now;
        p.wait_for("the talker's next words", [&](const Frame& f) { return changed(f, before, paper) > 0.02; }, 5000);
        now = settled(p, "the talker's next words");
    }
    throw StepFailed("the talker's words did not end");
}

// The ridge of the farm as the location's document places it.
Rect ridge_rect(const Person& p, int n)
{
    const auto r = p.skin().rect("root/locations/location_1/vira/ridges/at_start/ridge_" + std::to_string(n));
    if (!r)
        throw StepFailed("the location does not place ridge " + std::to_string(n));
    return *r;
}

// Buys a seedling for an empty ridge: its Buy button, under it, opens the chooser; the person reads it for a
// second or two with the pointer still, then picks the daisy.
void plant(Person& p, int n)
{
    static const Picture daisy = p.skin().picture("vegetations/romashka");
    const Rect ridge = ridge_rect(p, n);
    const std::pair<int, int> buy{ridge.x + ridge.width / 2, ridge.y + ridge.height + 15};
    const Frame before = settled(p, "the farm shop");
    p.click(buy);
    const Rect around{std::max(0, buy.first - 300), std::max(0, buy.second - 280), 600, 420};
    p.wait_for("the seedling chooser over ridge " + std::to_string(n),
               [&](const Frame& f) { return changed(f, before, around) > 0.05; }, 5000);
    const Frame opened = settled(p, "the seedling chooser");
    p.keep("chooser", opened);
    p.pause(1200, 2000); // the person reads the chooser
    const Frame read = p.look();
    if (changed(read, before, around) < 0.05)
        throw StepFailed("the seedling chooser closed by itself while it was read");
    // Not a daisy already growing on a ridge nearby: the one the chooser shows. The chooser draws its pictures
    // a little soft, which blurs the drawn outlines: seven in ten of the picture's pixels are enough.
    const auto at = find_picture(read, daisy, around, 0.7, &before);
    if (!at)
        throw StepFailed("the chooser shows no daisy to pick");
    p.click({at->first + daisy.width / 2, at->second + daisy.height / 2});
    // The chooser's paper stands over the ridge and to its left; the seedling grows above the ridge.
    const Rect paper{at->first - 4, at->second - 4, 12, 12};
    const Rect above{ridge.x + ridge.width / 4, ridge.y - 40, ridge.width / 2, 40};
    p.wait_for("ridge " + std::to_string(n) + " planted", [&](const Frame& f) {
        return changed(f, opened, paper) > 0.2 && changed(f, before, above) > 0.05;
    }, 8000);
}

} // namespace

void first_day(Person& p, const Restart& restart)
{
    const Skin& skin = p.skin();
    const Picture new_user = skin.picture("select_user/new_user");
    // The main menu is known by its logo over the moving sky.
    const Picture logo = skin.picture("main_menu/logo");
    const auto logo_at = skin.rect("root/main_menu/logo").value_or(Rect{});
    const Picture comics = skin.picture("main_menu/first_comics");
    const Picture map = skin.picture("game/global_map/global_map_back");
    const auto dialog = skin.rect("root/new_user").value_or(Rect{});
    const Picture farm = skin.picture("game/farms/location_1");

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
    // The town opens under the veil of its talker hint: the hint's paper is what shows it.
    static const Picture balloon = skin.picture("game/tutorial/balloon");
    const std::uint32_t paper = balloon.at(balloon.width / 2, balloon.height / 2) & 0xFFFFFF;
    p.wait_for("the first town with its talker hint",
               [&](const Frame& f) { return share_of_colour(f, whole, paper, 6) > 0.02; }, 15000);
    p.pause(1000, 2000);
    p.keep("town");
    close_hint(p, "the town's talker hint");
    // The one who has a word for the new player stands large in the corner.
    const auto talker = skin.centre("root/town_screen/large_quest_holder").value();
    const Frame town = p.look();
    p.click(talker);
    p.wait_for("the talker's words", [&](const Frame& f) { return changed(f, town, whole) > 0.3; }, 5000);
    read_dialog(p);
    // To the farm: its shop, where the day is prepared.
    p.pause(500, 1000);
    p.click_control("root/town_screen/shop_screen_vira");
    p.wait_for("the farm shop", shows(farm, 0, 0, 0.3), 10000);
    p.pause(800, 1500);
    p.keep("shop");
    plant(p, 1);
    p.keep("planted");
    close_hint(p, "the start-day hint");
    p.pause(400, 900);
    const Frame shop = p.look();
    p.click_control("root/shop_screen_vira/start_day");
    // The loading screen of the day, then the farm under the day's first hint: the helper.
    p.wait_for("the first day", [&](const Frame& f) {
        return changed(f, shop, whole) > 0.2 && hint_paper(p, f).has_value();
    }, 30000);
    p.keep("day");
    close_hint(p, "the helper's hint");
    p.pause(1500, 2500); // the person watches the farm a moment
    p.keep("day_played");
    const auto main_menu = [&](const Frame& f) {
        return match(f, logo, logo_at.x, logo_at.y) >= 0.8 && match(f, new_user, dialog.x, dialog.y) < 0.3;
    };
    // The game starts on the full screen; Alt+Return puts it in a window, which the player leaves by the window's
    // close button, and the program ends by itself.
    p.press_with_alt(XK_Return);
    p.wait_for("the game in a window", [&](const Frame&) { return p.window_framed(); }, 15000);
    p.pause(800, 1500);
    p.keep("windowed");
    p.close_window();
    if (p.wait_program_end(20000) != 0)
        throw StepFailed("the program did not end well after its window was closed");
    // A second start remembers Ann: the main menu comes without the new-player question; its Quit ends it.
    restart();
    p.wait_for("the main menu of the second start", main_menu, 120000);
    p.pause(500, 1200);
    p.keep("main_menu_again");
    p.click_control("root/main_menu/exit");
}

void first_win(Person& p, const Restart& restart)
{
    (void)p;
    (void)restart;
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

const std::map<std::string, Script>& scripts()
{
    static const std::map<std::string, Script> all{{"first_day", &first_day}, {"first_win", &first_win}, {"quick_hands", &quick_hands}};
    return all;
}

} // namespace oxlin::brackenfold::person
