#include "tests/game/person/farm_day.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "tests/game/person/steps.h"

namespace oxlin::brackenfold::person {

namespace {

using Clock = std::chrono::steady_clock;

// The colour a picture shows most among its opaque pixels: a bug's body.
std::uint32_t body_colour(const Picture& picture)
{
    std::map<std::uint32_t, int> counts;
    for (std::uint32_t pixel : picture.pixels)
        if ((pixel >> 24) == 0xFF)
            ++counts[pixel & 0xFFFFFF];
    std::uint32_t best = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            most = n;
            best = colour;
        }
    return best;
}

int distance(std::uint32_t a, std::uint32_t b)
{
    int d = 0;
    for (int s = 0; s <= 16; s += 8)
        d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    return d;
}

// Where a picture of that size stands when its screen centres it in the game's area.
std::pair<int, int> centred(const Picture& picture) { return {(800 - picture.width) / 2, (600 - picture.height) / 2}; }

class Farmer {
public:
    Farmer(Person& p, const std::vector<int>& planted, Pace pace)
        : p_(p), skin_(p.skin()), look_every_(pace.look_every_ms), clicks_at_button_(pace.clicks_where_level_up_opens)
    {
        for (int n : planted)
            ridges_.push_back(ridge_rect(p, n));
        for (const char* kind : {"snail", "caterpillar", "moth"})
            bug_colours_.push_back(body_colour(skin_.picture(std::string("bugs/") + kind + "/move/right")));
    }

    DayTally play()
    {
        const auto started = Clock::now();
        auto plants_due = started;
        auto shells_due = started;
        for (;;) {
            // The day is the game's own time: on a busy machine its frames come slower and it lasts longer.
            if (Clock::now() - started > std::chrono::seconds(240))
                p_.give_up("the day's closing dialog");
            const Frame f = p_.look();
            if (f.empty()) {
                p_.sleep(100);
                continue;
            }
            if (match(f, level_up_, level_up_at_.first, level_up_at_.second) >= 0.6) {
                if (!clicks_at_button_ || level_up_seen(f))
                    spend_level_up();
                continue;
            }
            pressed_since_look_ = false;
            if (match(f, roll_, roll_at_.first, roll_at_.second) >= 0.6) {
                leave_day(f);
                if (look_every_ > 0)
                    tally_["plants kept"] = plants_kept_;
                return tally_;
            }
            if (const auto button = hint_close_button(p_, f)) {
                p_.keep("farm balloon " + std::to_string(tally_["balloon closed"] + 1), f);
                p_.pause(700, 1400); // read it
                p_.click(*button);
                ++tally_["balloon closed"];
                // The game holds a level-up back while a balloon stands: one the same click earned (the watering
                // that emptied the barrels raised the level too) opens as the balloon goes, so the busy hand
                // presses where its button will stand at once.
                if (clicks_at_button_ && press_where_level_up_opens())
                    continue;
                p_.sleep(400);
                continue;
            }
            if (look_every_ > 0) {
                look_now(f, started);
                continue;
            }
            // The plants and the whistle come before the bugs when they are due: on a busy machine each look
            // takes long and there is always a bug to chase, and a hand that chased first left the plants dry.
            if (Clock::now() >= plants_due) {
                gather_shells(f);
                tend_plants(f);
                plants_due = Clock::now() + std::chrono::milliseconds(2500);
                continue;
            }
            if (tally_["helper whistled"] == 0 && Clock::now() - started > std::chrono::seconds(10) &&
                !hint_paper(p_, f)) {
                // The right button whistles for the helper, wherever the pointer is over the field.
                p_.click({400, 330}, 3);
                ++tally_["helper whistled"];
                continue;
            }
            // A shell lies where its snail died: picked up before another bug is chased.
            if (Clock::now() >= shells_due) {
                gather_shells(f);
                shells_due = Clock::now() + std::chrono::milliseconds(1000);
            }
            if (Clock::now() > still_until_) {
                still_.clear();
                still_until_ = Clock::now() + std::chrono::seconds(20);
            }
            if (const auto bug = find_bug(f)) {
                // A bug lives: what stands still in a bug's colour (a crate, a barrel) is left alone for a while.
                if (stands_still(f, *bug))
                    continue;
                // A bug is chased with a hurried hand: it walks on while the hand comes.
                p_.quick_click(*bug);
                ++tally_["bug chased"];
                pressed_since_look_ = true;
                // A bug's death raises the level: the press that comes after it meets the level-up as it opens.
                if (clicks_at_button_)
                    press_where_level_up_opens();
                continue;
            }
            if (clicks_at_button_) {
                press_where_level_up_opens();
                continue;
            }
            p_.sleep(100);
        }
    }

private:
    // One look of a person who looks only now and then: a plant being eaten is saved first, then the bugs in
    // sight are chased until none is left (for 5 s at most), then the plants are tended, then nothing until the
    // next look. The day runs on the game's own time while the hand works on the person's: a look that tended
    // first met a caterpillar (a daisy's life in 10 s) only after seconds of watering, more of them the busier the
    // machine.
    void look_now(const Frame& f, Clock::time_point started)
    {
        if (Clock::now() < next_look_) {
            p_.sleep(200);
            return;
        }
        const auto look_started = Clock::now();
        next_look_ = look_started + std::chrono::milliseconds(look_every_);
        ++tally_["look"];
        p_.keep("look " + std::to_string(tally_["look"]), f);
        plants_kept_ = count_plants(f);
        std::cerr << "person: " << p_.seconds() << " s: look " << tally_["look"] << ": " << plants_kept_
                  << " plants seen" << std::endl;
        // A plant being eaten shows its hearts over it, though its bug may hide behind it at its foot: the foot
        // is hit until the hearts go (a caterpillar takes four blows, and a blow may land as it turns).
        for (const Rect& ridge : ridges_)
            for (int blow = 0; blow < 8; ++blow) {
                const Frame now = p_.look();
                const Rect over{ridge.x - 10, std::max(64, ridge.y - 120), ridge.width + 20, 110};
                if (interrupted(now))
                    return; // the loop above reads it
                if (!find_picture(now, heart_, over, 0.7))
                    break;
                p_.quick_click({ridge.x + ridge.width / 2, ridge.y + ridge.height + 8});
                ++tally_["eaten plant defended"];
            }
        while (Clock::now() - look_started < std::chrono::seconds(5)) {
            const Frame now = p_.look();
            if (interrupted(now))
                return;
            const auto bug = find_bug(now);
            if (!bug)
                break;
            if (stands_still(now, *bug))
                continue;
            p_.quick_click(*bug);
            ++tally_["bug chased"];
        }
        const Frame now = p_.look();
        if (interrupted(now))
            return;
        tend_plants(now);
        if (tally_["helper whistled"] == 0 && Clock::now() - started > std::chrono::seconds(10) &&
            !hint_paper(p_, now)) {
            p_.click({400, 330}, 3);
            ++tally_["helper whistled"];
        }
        std::cerr << "person: " << p_.seconds() << " s: look " << tally_["look"] << " done ("
                  << tally_["eaten plant defended"] << " blows, " << tally_["bug chased"] << " chases so far)"
                  << std::endl;
    }

    // A patch in a bug's colour that shows no change in a look 150 ms on and none in one most of a second on is
    // no bug (a crate, a barrel): it is put on the list of still things, which the search for bugs passes over for a
    // while. A bug that eats a plant, or stands, stays in place and changes only a few pixels with its animation's
    // next picture (a fifth, a half of a second on): taken for a crate by the quick look alone, it ate on unchased,
    // and on a busy machine, where the slower hand let more snails reach the plants, their shells went missing.
    bool stands_still(const Frame& f, const std::pair<int, int>& at)
    {
        const Rect patch{at.first - 24, at.second - 18, 48, 36};
        p_.sleep(150);
        if (changed(p_.look(), f, patch) >= 0.03)
            return false;
        p_.sleep(600);
        if (changed(p_.look(), f, patch) > 0.0)
            return false;
        still_.push_back(at);
        ++tally_["taken for a still thing"];
        return true;
    }

    // A balloon, the level-up or the day's closing dialog over the field: the day's loop reads it.
    bool interrupted(const Frame& f) const
    {
        return hint_close_button(p_, f) || match(f, level_up_, level_up_at_.first, level_up_at_.second) >= 0.6 ||
               match(f, roll_, roll_at_.first, roll_at_.second) >= 0.6;
    }

    // The planted ridges that still carry a plant: its stems stand over the ridge where the farm's own picture
    // shows grass. A seedling, or a plant whose flower was just gathered, covers about a seventh of that patch
    // and one in flower a third or more; an eaten ridge leaves it bare.
    int count_plants(const Frame& f) const
    {
        int n = 0;
        for (const Rect& ridge : ridges_) {
            int differ = 0, all = 0;
            for (int y = std::max(64, ridge.y - 40); y < ridge.y; y += 2)
                for (int x = ridge.x + 8; x < ridge.x + ridge.width - 8; x += 2, ++all)
                    if (distance(f.at(x, y), farm_.at(x, y) & 0xFFFFFF) > 40)
                        ++differ;
            if (all > 0 && differ * 20 > all)
                ++n;
        }
        return n;
    }

    // A bug is a patch of one of the bugs' body colours where the farm's own picture shows something else. The
    // day's dial under the panel's right end is no part of the field: its face is in a bug's colour, its hand and
    // its weather move, and the search, which goes down from the top, met it before every bug below it.
    std::optional<std::pair<int, int>> find_bug(const Frame& f) const
    {
        for (int y = 70; y < 590; y += 3)
            for (int x = 4; x < 796; x += 3) {
                if (dial_.contains(x, y))
                    continue;
                const std::uint32_t c = f.at(x, y);
                for (std::uint32_t body : bug_colours_) {
                    if (distance(c, body) > 8 || distance(c, farm_.at(x, y) & 0xFFFFFF) < 40)
                        continue;
                    // The patch's middle: the matching pixels around the first one found.
                    int sx = 0, sy = 0, n = 0;
                    for (int yy = std::max(64, y - 4); yy < std::min(600, y + 30); yy += 2)
                        for (int xx = std::max(0, x - 24); xx < std::min(800, x + 24); xx += 2)
                            if (distance(f.at(xx, yy), body) <= 8) {
                                sx += xx;
                                sy += yy;
                                ++n;
                            }
                    const std::pair<int, int> middle{sx / std::max(n, 1), sy / std::max(n, 1)};
                    const bool known_still = std::any_of(still_.begin(), still_.end(), [&](const auto& s) {
                        return std::abs(s.first - middle.first) < 24 && std::abs(s.second - middle.second) < 24;
                    });
                    if (n >= 6 && !known_still)
                        return middle;
                }
            }
        return std::nullopt;
    }

    // The shells that killed snails left on the field, each picked up by a click (they are what the mayor asks
    // for on the second day; before his errand no snail leaves one). A shell first flies from where its snail died
    // to where it lies: it is clicked only once two looks find it in one place, and counted once it has gone from
    // there, whether this click took it or another click of the field (a bug chased beside it).
    void gather_shells(const Frame& f)
    {
        const auto near = [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
            return std::abs(a.first - b.first) <= 6 && std::abs(a.second - b.second) <= 6;
        };
        const auto lying = [&](const Frame& now) {
            std::vector<std::pair<int, int>> found;
            Frame masked = now;
            for (int n = 0; n < 6; ++n) {
                const auto at = find_picture(masked, shell_, Rect{0, 64, 800, 536}, 0.75);
                if (!at)
                    break;
                found.push_back(*at);
                for (int y = at->second; y < std::min(masked.height, at->second + shell_.height); ++y)
                    for (int x = at->first; x < std::min(masked.width, at->first + shell_.width); ++x)
                        masked.pixels[static_cast<std::size_t>(y) * masked.width + x] = 0xFF00FF;
            }
            return found;
        };
        const auto count_gone = [&](const std::vector<std::pair<int, int>>& now) {
            for (auto it = resting_shells_.begin(); it != resting_shells_.end();) {
                if (std::none_of(now.begin(), now.end(), [&](const auto& at) { return near(at, *it); })) {
                    ++tally_["shell gathered"];
                    std::cerr << "person: " << p_.seconds() << " s: the shell at " << it->first << "," << it->second
                              << " gone" << std::endl;
                    it = resting_shells_.erase(it);
                } else {
                    ++it;
                }
            }
        };
        std::vector<std::pair<int, int>> first = lying(f);
        count_gone(first);
        if (first.empty())
            return;
        p_.sleep(250);
        std::vector<std::pair<int, int>> again = lying(p_.look());
        count_gone(again);
        for (const auto& at : again) {
            if (std::none_of(first.begin(), first.end(), [&](const auto& before) { return near(before, at); }))
                continue; // still flying
            if (std::none_of(resting_shells_.begin(), resting_shells_.end(),
                             [&](const auto& known) { return near(known, at); }))
                resting_shells_.push_back(at);
            std::cerr << "person: " << p_.seconds() << " s: a shell lying at " << at.first << "," << at.second
                      << " clicked" << std::endl;
            p_.click({at.first + shell_.width / 2, at.second + shell_.height / 2});
            p_.sleep(300);
        }
        count_gone(lying(p_.look()));
    }

    // Each plant: its ripe flower gathered where it shows, then the plant itself clicked, which waters it when
    // it is thirsty.
    void tend_plants(const Frame& f)
    {
        for (const Rect& ridge : ridges_) {
            const Rect around{ridge.x - 40, ridge.y - 110, ridge.width + 80, 130};
            if (const auto at = find_picture(f, product_, around, 0.8)) {
                p_.click({at->first + product_.width / 2, at->second + product_.height / 2});
                ++tally_["flower gathered"];
            } else if (const auto petals = colour_box(f, around, product_colour_, 20, 1, 4)) {
                // A ripe flower drawn in its glow, or smaller than its picture, is still its petals' colour.
                p_.click({petals->x + petals->width / 2, petals->y + petals->height / 2});
                ++tally_["flower gathered"];
            }
            p_.click({ridge.x + ridge.width / 2, ridge.y + ridge.height / 2});
            ++tally_["plant tended"];
            pressed_since_look_ = true;
            // A watering raises the level: the press that comes after it meets the level-up as it opens.
            if (clicks_at_button_ && !press_where_level_up_opens())
                return;
        }
    }

    // A press held a while where the level-up's button will stand, made right after a look that showed no
    // dialog (so that, should the dialog open with it, it falls in the dialog's first half second); false, with no
    // press, when the look showed the dialog.
    bool press_where_level_up_opens()
    {
        // Seen here, the dialog opened with the field click just made: the loop's next look counts it so.
        if (match(p_.look(), level_up_, level_up_at_.first, level_up_at_.second) >= 0.6)
            return false;
        p_.long_click(level_up_button_);
        pressed_since_look_ = true;
        ++tally_["field pressed"];
        return true;
    }

    // The level-up dialog just seen by a person who was pressing the field where its button stands: when a click
    // of the field (a press there, a watering, a bug chased) came since the look before, it was made as the
    // dialog opened, and the dialog must still stand when it has come to rest (a press that acted on it took the level and closed it); false when
    // the day's end took it away first.
    bool level_up_seen(const Frame& f)
    {
        const bool pressed_as_it_opened = pressed_since_look_;
        pressed_since_look_ = false;
        p_.keep("level_up_seen", f);
        p_.sleep(700);
        const Frame now = settled(p_, "the level-up dialog");
        if (match(now, level_up_, level_up_at_.first, level_up_at_.second) >= 0.6) {
            if (pressed_as_it_opened)
                ++tally_["field pressed as a level-up opened"];
            return true;
        }
        // The day's end takes the dialog away for its closing dialog (whose paper the level-up's also matches):
        // that is no press's doing.
        if (match(now, roll_, roll_at_.first, roll_at_.second) >= 0.6)
            return false;
        throw StepFailed("the level-up dialog went before the person chose: a press of the field made as it "
                         "opened acted on it");
    }

    // A skill chosen and its level taken by the button, which closes the dialog.
    void spend_level_up()
    {
        const Frame shown = settled(p_, "the level-up dialog");
        p_.keep("level_up", shown);
        const auto corner = level_up_at_;
        const auto icon = skin_.pair("root/level_up/icons/farming", "position").value_or(std::make_pair(24, 120));
        p_.pause(800, 1500);
        p_.click({corner.first + icon.first + 16, corner.second + icon.second + 16});
        const std::pair<int, int> at = level_up_button_;
        // The button takes the level and closes the dialog: pressed again until the dialog has gone, however
        // slowly the first press shows.
        const auto closed = [&](const Frame& f) { return match(f, level_up_, corner.first, corner.second) < 0.3; };
        for (int press = 0; press < 4; ++press) {
            p_.pause(400, 900);
            const Frame before = p_.look();
            p_.click(at);
            const Rect around{at.first - 60, at.second - 20, 120, 40};
            if (p_.seen_within(
                    "the level-up dialog after a press",
                    [&](const Frame& f) { return closed(f) || changed(f, before, around) > 0.1; }, 3000) &&
                p_.seen_within("the level-up dialog closed", closed, 600)) {
                ++tally_["level-up spent"];
                return;
            }
        }
        p_.give_up("the level-up dialog closed");
    }

    void leave_day(const Frame& f)
    {
        p_.keep("day_over", f);
        settled(p_, "the day's closing dialog");
        const Rect cancel = skin_.rect("root/continue_day_screen/cancel").value_or(Rect{80, 130, 260, 40});
        p_.pause(800, 1500);
        p_.click({roll_at_.first + cancel.x + cancel.width / 2, roll_at_.second + cancel.y + cancel.height / 2});
        p_.wait_for(
            "the day's closing dialog left",
            [&](const Frame& now) { return match(now, roll_, roll_at_.first, roll_at_.second) < 0.3; }, 8000);
    }

    Person& p_;
    const Skin& skin_;
    std::vector<Rect> ridges_;
    std::vector<std::uint32_t> bug_colours_;
    const Picture farm_ = skin_.picture("game/farms/location_1");
    // The day's dial with a few pixels about it (its weather's cloud stands on its edge).
    const Rect dial_ = [this] {
        const Rect at = skin_.rect("root/game_screen/whether_time_ctrl").value_or(Rect{700, 70, 90, 90});
        return Rect{at.x - 4, at.y - 4, at.width + 8, at.height + 8};
    }();
    const Picture product_ = skin_.picture("products/p_romashka_1");
    const Picture shell_ = skin_.picture("quest_items/snail_shell");
    const Picture heart_ = skin_.picture("game/progresses/heart_vegetation");
    const std::uint32_t product_colour_ = body_colour(product_);
    const Picture level_up_ = skin_.picture("game/level_up/level_up_back");
    const std::pair<int, int> level_up_at_ = centred(level_up_);
    const Picture roll_ = skin_.picture("main_menu/dialog_roll");
    const std::pair<int, int> roll_at_ = centred(roll_);
    const int look_every_;
    const bool clicks_at_button_;
    // The level-up dialog's button where it stands over the field when the dialog opens.
    const std::pair<int, int> level_up_button_ = [this] {
        const Rect button = skin_.rect("root/level_up/level_up_button").value_or(Rect{200, 346, 120, 36});
        return std::make_pair(level_up_at_.first + button.x + button.width / 2,
                              level_up_at_.second + button.y + button.height / 2);
    }();
    bool pressed_since_look_ = false;
    Clock::time_point next_look_ = Clock::now();
    int plants_kept_ = 0;
    DayTally tally_;
    std::vector<std::pair<int, int>> still_;
    // The shells seen lying at rest and not yet seen gone.
    std::vector<std::pair<int, int>> resting_shells_;
    Clock::time_point still_until_ = Clock::now();
};

} // namespace

DayTally play_farm_day(Person& p, const std::vector<int>& planted_ridges, Pace pace)
{
    Farmer farmer(p, planted_ridges, pace);
    DayTally tally = farmer.play();
    for (const auto& [what, n] : tally)
        std::cerr << "person: the day: " << what << ": " << n << std::endl;
    return tally;
}

} // namespace oxlin::brackenfold::person
