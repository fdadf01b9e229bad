#include "tests/game/person/steps.h"

#include <algorithm>
#include <cstdlib>

namespace oxlin::brackenfold::person {

std::function<bool(const Frame&)> shows(const Picture& picture, int x, int y, double share)
{
    return [&picture, x, y, share](const Frame& f) { return match(f, picture, x, y) >= share; };
}

std::function<bool(const Frame&)> shown_or_hinted(const Person& p, const Picture& picture, double share,
                                                  const Frame& before)
{
    return [&p, &picture, share, before](const Frame& f) {
        return match(f, picture, 0, 0) >= share || (changed(f, before, whole) > 0.4 && hint_paper(p, f));
    };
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

// The bounding box of the pixels of one colour in the area, on a grid of the step, or none when there are fewer
// than the least.
std::optional<Rect> colour_box(const Frame& f, const Rect& area, std::uint32_t rgb, int tolerance, int step, int least)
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

// A tutorial balloon: its paper's extent (the colour of the middle of the balloon picture). The paper is a block:
// rows where the colour runs wide, one after the other; specks of that colour elsewhere (white flowers in the
// grass) are not paper.
std::optional<Rect> hint_paper(const Person& p, const Frame& f)
{
    static const Picture balloon = p.skin().picture("game/tutorial/balloon");
    const std::uint32_t paper = balloon.at(balloon.width / 2, balloon.height / 2) & 0xFFFFFF;
    constexpr int step = 3, least_run = 12; // 36 pixels of paper side by side
    const auto is_paper = [&](int x, int y) {
        const std::uint32_t c = f.at(x, y);
        for (int s = 0; s <= 16; s += 8)
            if (std::abs(int((c >> s) & 0xFF) - int((paper >> s) & 0xFF)) > 8)
                return false;
        return true;
    };
    Rect best{}, block{};
    int best_rows = 0, rows = 0, last_row = -100;
    for (int y = 0; y < f.height; y += step) {
        int run = 0, x0 = -1, x1 = -1;
        for (int x = 0; x < f.width; x += step) {
            run = is_paper(x, y) ? run + 1 : 0;
            if (run >= least_run) {
                x0 = x0 < 0 ? x - (least_run - 1) * step : std::min(x0, x - (least_run - 1) * step);
                x1 = std::max(x1, x);
            }
        }
        if (x0 < 0)
            continue;
        // A line of text breaks the paper's runs for a few rows.
        if (y - last_row > 8 * step) {
            block = Rect{x0, y, x1 - x0 + 1, 1};
            rows = 0;
        } else {
            const int right = std::max(block.x + block.width, x1 + 1);
            block.x = std::min(block.x, x0);
            block.width = right - block.x;
            block.height = y - block.y + 1;
        }
        last_row = y;
        if (++rows > best_rows) {
            best_rows = rows;
            best = block;
        }
    }
    if (best.width < 40 || best.height < 20)
        return std::nullopt;
    return best;
}

// A hint's close button lies under its text, in the middle of the paper's foot: it is the fill of the balloon
// button's picture within the paper. A balloon without a button (a hint that waits for an action) has none, and
// a button still fading in does not count yet.
std::optional<std::pair<int, int>> hint_close_button(const Person& p, const Frame& f)
{
    static const Picture normal = p.skin().picture("buttons/small_button_normal");
    static const Picture hovered = p.skin().picture("buttons/small_button_active");
    const auto paper = hint_paper(p, f);
    if (!paper)
        return std::nullopt;
    for (const Picture* button : {&normal, &hovered}) {
        const std::uint32_t fill = button->at(button->width / 2, button->height / 4) & 0xFFFFFF;
        if (const auto found = colour_box(f, *paper, fill, 6, 2, 20))
            return std::make_pair(found->x + found->width / 2, found->y + found->height / 2);
    }
    return std::nullopt;
}

// Reads the hint that shows, closes it by its button and waits until it has gone.
void close_hint(Person& p, const std::string& what, int timeout_ms)
{
    std::optional<std::pair<int, int>> button;
    Frame shown = p.wait_for(
        what, [&](const Frame& f) { return (button = hint_close_button(p, f)).has_value(); }, timeout_ms);
    const Rect paper = *hint_paper(p, shown);
    p.keep(what, shown);
    p.pause(800, 1500); // read it
    p.click(*button);
    const Frame closed = p.wait_for(
        what + " closed",
        [&](const Frame& f) {
            const auto now = hint_paper(p, f);
            return !now || std::abs(now->x - paper.x) > 4 || std::abs(now->y - paper.y) > 4;
        },
        5000);
    p.keep(what + " closed", closed);
}

// Closes the hints that come over a screen as it opens, one after the other, until none comes for a while.
void close_hints_if_any(Person& p, const std::string& where)
{
    for (int n = 1; n <= 6; ++n) {
        settled(p, where);
        if (!p.seen_within(
                "a hint over " + where, [&](const Frame& f) { return hint_close_button(p, f).has_value(); }, 1500))
            return;
        close_hint(p, "hint " + std::to_string(n) + " over " + where);
    }
}

// Waits until what shows holds still (an effect that brings a screen in has ended): two looks a fifth of a
// second apart that hardly differ outside the pointer's corner.
Frame settled(Person& p, const std::string& what)
{
    Frame before = p.look();
    return p.wait_for(
        what + " at rest",
        [&](const Frame& f) {
            p.sleep(200);
            const Frame now = p.look();
            const bool still = changed(now, f, whole) < 0.01;
            before = now;
            return still;
        },
        8000);
}

void continue_saved_game(Person& p)
{
    const Skin& skin = p.skin();
    p.click_control("root/main_menu/adventure");
    static const Picture roll = skin.picture("main_menu/dialog_roll");
    const auto roll_at = skin.rect("root/new_or_continue_game").value_or(Rect{190, 150, 420, 300});
    p.wait_for("the question to continue", shows(roll, roll_at.x, roll_at.y, 0.6), 10000);
    p.pause(800, 1500);
    p.click_control("root/new_or_continue_game/continue_game");
    p.wait_for(
        "the saved game", [&](const Frame& f) { return match(f, roll, roll_at.x, roll_at.y) < 0.3; }, 20000);
}

// A character of the town clicked until its words open: the town is let come to rest first (its characters come
// in as it opens), and a click that the town did not answer is made again, as a person does.
void talk_to(Person& p, std::pair<int, int> at, const std::string& what)
{
    for (int tries = 0; tries < 3; ++tries) {
        const Frame town = settled(p, "the town before " + what);
        p.click(at);
        if (p.seen_within(
                what, [&](const Frame& f) { return changed(f, town, whole) > 0.3; }, 4000))
            return;
        p.keep("unanswered: " + what);
    }
    p.give_up(what);
}

// Reads a talker's pages as they come: the next arrow while no answer and no OK shows, the first answer when
// answers show, and OK (between the arrows) at the end.
void read_dialog(Person& p)
{
    const auto next_at = p.skin().pair("root/quest_dialog/next", "position").value();
    const std::pair<int, int> next{next_at.first + 25, next_at.second + 25};
    const Rect ok = p.skin().rect("root/quest_dialog/ok").value();
    const Rect paper{200, 160, 400, 280};
    // The page's own colour, by its upper right corner (right of the talker's words, above them; the answers
    // stand in the lower corners), as the dialog's picture has it: an answer may close the dialog at once. The
    // dialog fades in over a count of the program's frames, which on a busy machine lasts seconds, and two looks
    // a fifth of a second apart may show one half-faded frame: the words are read, and the page's colour known,
    // only once the corner shows the picture's own colour.
    static const Picture roll = p.skin().picture("main_menu/dialog_roll");
    const int roll_x = (800 - roll.width) / 2, roll_y = (600 - roll.height) / 2;
    const Rect corner{paper.x + paper.width - 10, paper.y, 10, 10};
    const std::uint32_t page = roll.at(corner.x + 6 - roll_x, corner.y + 6 - roll_y) & 0xFFFFFF;
    p.wait_for(
        "the talker's words in full", [&](const Frame& f) { return share_of_colour(f, corner, page, 4) > 0.9; }, 15000);
    const Frame first = settled(p, "the talker's words");
    Frame now = first;
    for (int i = 0; i < 10; ++i) {
        if (share_of_colour(now, paper, page, 12) < 0.15) {
            p.keep("talker_gone", now);
            return;
        }
        p.pause(1000, 1800); // the page is read
        if (changed(now, first, ok) > 0.3) {
            p.keep("talker_last_page", now);
            p.click_control("root/quest_dialog/ok");
            const Frame last = now;
            p.wait_for(
                "the talker's words closed", [&](const Frame& f) { return changed(f, last, paper) > 0.3; }, 5000);
            return;
        }
        // An answer is a line of the answers' dark ink in the paper's lower part, under the talker's words.
        static const Rect answers{paper.x, paper.y + 200, paper.width, paper.height - 200};
        if (const auto answers_box = colour_box(now, answers, 0x281E0A, 12, 1, 10)) {
            // The first answer: the first line of ink from the top, down to the gap under it.
            int bottom = answers_box->y;
            for (int y = answers_box->y; y < answers_box->y + answers_box->height; ++y) {
                if (colour_box(now, Rect{answers.x, y, answers.width, 1}, 0x281E0A, 12, 1, 1))
                    bottom = y;
                else if (y - bottom > 4)
                    break;
            }
            const Rect line{answers.x, answers_box->y, answers.width, bottom - answers_box->y + 1};
            const Rect first = colour_box(now, line, 0x281E0A, 12, 1, 1).value_or(*answers_box);
            p.click({first.x + first.width / 2, first.y + first.height / 2});
        } else
            p.click(next);
        const Frame before = now;
        p.wait_for(
            "the talker's next words", [&](const Frame& f) { return changed(f, before, paper) > 0.02; }, 5000);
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
    p.wait_for(
        "the seedling chooser over ridge " + std::to_string(n),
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
    p.wait_for(
        "ridge " + std::to_string(n) + " planted",
        [&](const Frame& f) { return changed(f, opened, paper) > 0.2 && changed(f, before, above) > 0.05; }, 8000);
}

void to_main_menu(Person& p, const std::string& where)
{
    static const Picture menu = p.skin().picture("game/game_menu");
    const int mx = (800 - menu.width) / 2, my = (600 - menu.height) / 2;
    settled(p, where);
    for (int tries = 0; tries < 6; ++tries) {
        const Frame now = p.look();
        if (const auto button = hint_close_button(p, now)) {
            p.keep(where + " balloon", now);
            p.pause(700, 1400);
            p.click(*button);
            p.sleep(600);
            continue;
        }
        p.pause(400, 900);
        p.click_control("root/game_screen/item_stat/menu");
        // A balloon that came with the press may stand in the way: it is looked for again.
        if (!p.seen_within("the game menu over " + where, shows(menu, mx, my, 0.5), 3000))
            continue;
        const Rect exit = p.skin().rect("root/game_menu/exit").value_or(Rect{70, 220, 160, 40});
        p.pause(600, 1200);
        p.click({mx + exit.x + exit.width / 2, my + exit.y + exit.height / 2});
        return;
    }
    p.give_up("the game menu over " + where);
}

} // namespace oxlin::brackenfold::person
