/*
 * Turns farm events into short-lived marks over the field and grants the points that go with
 * gathering and pouring. The event handlers create or refresh entries in maps keyed by serial
 * number and append rising texts to a list; on_update then ages these entries, erases the spent
 * ones and pays out free water, and draw paints what remains. Bars hold plain pointers to their
 * bugs and plants, so drop_stale_bars has to run ahead of the loops that read them. The combos
 * link the two halves: handlers raise them, and a fast-action window that runs out in on_update
 * resets them.
 */
#include "game/screens/farm/hint_layer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/make_shared.hpp>

#include "appframework/app/kite_app_base.h"
#include "appframework/fonts/font.h"
#include "appframework/image/graphics.h"
#include "game/bugs/bug.h"
#include "game/items/product.h"
#include "game/items/quest_item.h"
#include "game/vira/vegetation.h"
#include "game/items/water.h"
#include "game/screens/farm/hint_layer_impl.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "game/session/tutorial_manager.h"
#include "game/services/field_geometry.h"
#include "game/vira/ridge.h"
#include "game/vira/vira.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"

namespace oxlin::brackenfold {

namespace {

const Kite::Color white(255, 255, 255);
const Kite::Color no_room_red(255, 55, 59);
const Kite::Color no_water_purple(155, 55, 255);
const Kite::Color quest_green(55, 255, 59);

const char* const points_font = "root/float_points/font";
const char* const bonus_font = "root/bonus_events_white/font";

// Falls back to 800 when there is no app or its width is not yet positive, so that on_update has a
// usable right edge to hold texts against.
int window_width()
{
    Kite::KiteAppBase* app = Kite::GetKiteApp();
    return app != nullptr && app->Width() > 0 ? app->Width() : 800;
}

std::wstring plus(int n) { return L"+" + std::to_wstring(n); }

// A plant that is null or stands on no ridge gives (0, 0), so callers can place a mark without
// checks of their own.
math::Point2<int> ridge_position(const Vegetation* plant)
{
    return plant != nullptr && plant->ridge() != nullptr ? plant->ridge()->position() : math::Point2<int>(0, 0);
}

// The bonus rank of a fast action by the seconds left of its one-second window, and its multiplier.
struct Rank {
    const char* name;
    int multiplier;
};
// The comparisons are strict, so a boundary falls to the lower rank: 0.6 s left gives 4, exactly
// 0.5 gives 3 and exactly 0.25 gives 2. The names are kept as bare pointers and must outlive the
// Rank; the callers pass literals.
Rank fast_rank(float left, const char* best, const char* good, const char* plain)
{
    if (left > 0.5f)
        return {best, 4};
    if (left > 0.25f)
        return {good, 3};
    return {plain, 2};
}

// A combo of 1 leaves the text as it is, and a combo of 3 appends " x3". This changes the label
// alone: the points are multiplied by the rank, not by the combo.
std::wstring with_combo(std::wstring text, int combo)
{
    if (combo > 1)
        text += L" x" + std::to_wstring(combo);
    return text;
}

// Without a font the width counts as 0, so a text meant to be centred starts at the centre point.
int string_width(const std::shared_ptr<Kite::Font>& font, const std::wstring& text)
{
    return font ? font->StringWidth(text) : 0;
}

int font_height(const std::shared_ptr<Kite::Font>& font) { return font ? font->GetHeight() : 0; }

} // namespace

HintLayer::HintLayer(kite::Control& parent, Vira* farm)
    : kite::Control(parent, std::string(), kite::lang_property_manager_id), impl_(std::make_unique<Impl>(farm))
{
    set_position(math::Point2<int>(0, 0));
    set_dimensions(parent.dimensions());
}

HintLayer::~HintLayer() = default;

// The layer keeps ownership, so the pointer is valid for the layer's lifetime and must be taken
// off the game's events before the layer goes.
GameEventsListener* HintLayer::listener() { return impl_.get(); }

void HintLayer::show_hunger_progress(Vegetation* plant) { impl_->show_hunger_progress(plant); }

void HintLayer::on_draw(Kite::Graphics* g) { impl_->draw(g); }

HintLayer::Impl::Impl(Vira* farm) : farm_(farm) {}

HintLayer::Impl::~Impl() = default;

// Owners are matched by comparing serials with what the farm holds now, so the pointer inside a
// bar is not touched here. With no farm there is nothing to compare with and the bars stay. The
// fast-action maps need no such pass, as they store times and no pointers.
void HintLayer::Impl::drop_stale_bars()
{
    if (farm_ == nullptr)
        return;
    for (auto it = bug_bars.begin(); it != bug_bars.end();) {
        const auto& bugs = farm_->bugs();
        const bool there = std::any_of(bugs.begin(), bugs.end(), [&](const boost::shared_ptr<Bug>& bug) {
            return bug && bug->serial() == it->first;
        });
        it = there ? std::next(it) : bug_bars.erase(it);
    }
    // A plant counts as present only while some installed ridge holds it, so one taken off its
    // ridge loses both its attack bar and its hunger bar.
    auto planted = [this](Serial plant) {
        const auto& ridges = farm_->installed_ridges();
        return std::any_of(ridges.begin(), ridges.end(), [&](const boost::shared_ptr<Ridge>& ridge) {
            return ridge && ridge->vegetation() && ridge->vegetation()->serial() == plant;
        });
    };
    for (auto it = plant_bars.begin(); it != plant_bars.end();)
        it = planted(it->first) ? std::next(it) : plant_bars.erase(it);
    for (auto it = hunger_bars.begin(); it != hunger_bars.end();)
        it = planted(it->first) ? std::next(it) : hunger_bars.erase(it);
}

// The text starts with one second of life. The returned reference points into the new list entry
// and holds until on_update erases it, so it is for immediate use, such as moving the text once
// its size is known.
kite::StringSpot& HintLayer::Impl::add_text(const std::wstring& text, const std::string& font, const Kite::Color& color,
                                            int x, int y)
{
    auto spot = std::make_shared<kite::StringSpot>();
    spot->set_font(kite::get_skin().font(font));
    spot->set_color(color);
    spot->set_text(text);
    // The size is measured from the text and its font, so both have to be set before this.
    spot->set_dimensions(spot->text_dimensions());
    spot->set_position(math::Point2<int>(x, y));
    floating_texts.push_back(FloatingText{spot, 1.0f, 0.0f});
    return *spot;
}

// The size is known only once the spot exists, so the text is made at the origin and then moved. A
// text of 40 by 20 centred on (100, 100) gets its top-left at (80, 90).
void HintLayer::Impl::add_centred_text(const std::wstring& text, const std::string& font, const Kite::Color& color,
                                       const math::Point2<int>& at)
{
    kite::StringSpot& spot = add_text(text, font, color, 0, 0);
    const math::Dimensions2<int> size = spot.dimensions();
    spot.set_position(math::Point2<int>(at.x - size.width / 2, at.y - size.height / 2));
}

// Long on purpose: one pass over each kind of mark the layer shows (floating texts, the bugs', plants' and hunger
// bars, fresh products, hungry plants, the free water), each a short loop over the layer's shared lists.
void HintLayer::Impl::on_update(float dt)
{
    // Has to come first: the loops below call through bar.bug and bar.plant, which may point to
    // freed objects until the stale bars are gone.
    drop_stale_bars();
    const int width = window_width();
    // Keeps texts inside the window's sides: with a width of 800, a text 100 wide at x 750 moves
    // to 700. The height is not limited, so a text may rise past the top edge.
    for (FloatingText& text : floating_texts) {
        const math::Dimensions2<int> size = text.spot->dimensions();
        math::Point2<int> at(text.spot->rect().left, text.spot->rect().top);
        if (at.x < 0)
            at.x = 0;
        if (at.x + size.width > width)
            at.x = width - size.width;
        text.spot->set_position(at);
    }
    for (auto it = bug_bars.begin(); it != bug_bars.end();) {
        BugBar& bar = it->second;
        // Once the bug is dead its pointer is no longer followed and the bar keeps its last
        // position.
        if (!bar.gone) {
            bar.position = rounded(bar.bug->position());
            if (bar.hearts)
                bar.hearts->set_position(bar.position);
        }
        // The bar stays full for show_time, then loses 2 of alpha per second, so it disappears
        // about 1.5 seconds after the last hit. The next hit restores both values.
        if (bar.show_time > 0.0f) {
            bar.show_time -= dt;
        } else {
            bar.alpha -= 2.0f * dt;
            if (bar.hearts)
                bar.hearts->set_alpha(bar.alpha);
            if (bar.alpha <= 0.0f) {
                // The erase already yields the next bar, so the increment at the end of the loop
                // has to be skipped.
                it = bug_bars.erase(it);
                continue;
            }
        }
        ++it;
    }
    for (auto it = plant_bars.begin(); it != plant_bars.end();) {
        PlantBar& bar = it->second;
        // A dead plant's bar goes at once, without fading.
        if (bar.plant->is_dead()) {
            it = plant_bars.erase(it);
            continue;
        }
        if (bar.show_time > 0.0f) {
            bar.show_time -= dt;
        } else {
            bar.alpha -= 2.0f * dt;
            if (bar.hearts)
                bar.hearts->set_alpha(bar.alpha);
            if (bar.alpha <= 0.0f) {
                it = plant_bars.erase(it);
                continue;
            }
        }
        ++it;
    }
    for (auto it = hunger_bars.begin(); it != hunger_bars.end();) {
        HungerBar& bar = it->second;
        if (bar.plant->is_dead()) {
            it = hunger_bars.erase(it);
            continue;
        }
        // A hunger bar has no show time. It follows the plant's remaining time until
        // on_hunger_period_start marks it as fading, and then takes half a second to vanish. The
        // stored time_left is also what that handler later judges an economical pour by.
        if (!bar.fading) {
            bar.time_left = bar.plant->hunger_time_left();
            if (bar.hearts)
                bar.hearts->set_value(bar.time_left);
        } else {
            bar.alpha -= 2.0f * dt;
            if (bar.hearts)
                bar.hearts->set_alpha(bar.alpha);
            if (bar.alpha <= 0.0f) {
                it = hunger_bars.erase(it);
                continue;
            }
        }
        ++it;
    }
    for (auto it = floating_texts.begin(); it != floating_texts.end();) {
        // Positions are whole pixels, so the fraction is carried to the next frame. With dt 0.05
        // the rise grows by 2.5: the text moves up 2 and 0.5 is kept. Over its one-second life a
        // text climbs about 50 pixels.
        it->rise += 50.0f * dt;
        int up = 0;
        while (it->rise > 1.0f) {
            ++up;
            it->rise -= 1.0f;
        }
        if (up > 0)
            it->spot->set_position(math::Point2<int>(it->spot->rect().left, it->spot->rect().top - up));
        it->life -= dt;
        it = it->life <= 0.0f ? floating_texts.erase(it) : std::next(it);
    }
    // A window that runs out unused breaks the streak. A product gathered in time has already been
    // erased by on_product_harvest and so does not reach this reset.
    for (auto it = fresh_products.begin(); it != fresh_products.end();) {
        it->second -= dt;
        if (it->second <= 0.0f) {
            it = fresh_products.erase(it);
            gather_combo = 1;
        } else {
            ++it;
        }
    }
    // The same rule for pours: a plant left hungry for the whole window sets the pour combo back
    // to 1.
    for (auto it = hungry_plants.begin(); it != hungry_plants.end();) {
        it->second -= dt;
        if (it->second <= 0.0f) {
            it = hungry_plants.erase(it);
            pour_combo = 1;
        } else {
            ++it;
        }
    }
    if (free_water_left > 0) {
        // Pays out whole units and carries the fraction over. With 10 units and a rate of 20 per
        // second, a dt of 0.1 gives 2 units, and the whole amount takes about half a second
        // whatever its size.
        free_water_acc += free_water_rate * dt;
        while (free_water_acc >= 1.0f && free_water_left > 0) {
            --free_water_left;
            free_water_acc -= 1.0f;
            // With no farm or no game the unit is still counted off, so the payout ends in any
            // case.
            Game* game = free_water_vira != nullptr ? free_water_vira->game() : nullptr;
            if (game != nullptr) {
                auto water = boost::make_shared<Water>();
                // A unit that finds the store full is skipped, but counted all the same.
                if (!water->is_full(game)) {
                    game->add_item(water);
                    free_water_vira->water_storage().update_fill();
                }
            }
        }
        // The pointer is not owned, so the farm must outlive the payout; afterwards it is let go.
        if (free_water_left <= 0)
            free_water_vira = nullptr;
    }
}

// The first hit makes the bar and later hits bring it back to full view. The damage is not used,
// because the life shown is read from the bug itself.
void HintLayer::Impl::on_bug_hit(Bug* bug, float damage)
{
    (void)damage;
    if (bug == nullptr)
        return;
    auto it = bug_bars.find(bug->serial());
    if (it == bug_bars.end()) {
        kite::KitePropertyHolder progresses("root/progresses", kite::lang_property_manager_id);
        // The strong look starts at the threshold itself: with the default of 10, a bug whose
        // maximum life is 10 gets it and one with 9 does not.
        const int threshold = progresses.get_int("strong_heart", 10);
        BugBar bar;
        bar.bug = bug;
        bar.position = rounded(bug->position());
        bar.life = bug->life();
        bar.max_life = bug->max_life();
        bar.hearts = std::make_shared<HeartProgress>(static_cast<float>(threshold) <= bar.max_life
                                                         ? "root/progresses/attack_bug_strong"
                                                         : "root/progresses/attack_bug");
        bar.hearts->set_position(bar.position);
        bar.hearts->set_max(bar.max_life);
        bar.hearts->set_value(bar.life);
        // The number is given once, so later hits do not move the bar in front of newer ones.
        bar.order = ++bar_order_;
        bug_bars[bug->serial()] = bar;
        return;
    }
    // A bar that is already fading returns to full alpha and a fresh second of show time. The
    // hearts object is reused, so the look chosen at the first hit stays.
    BugBar& bar = it->second;
    bar.show_time = 1.0f;
    bar.alpha = 1.0f;
    bar.position = rounded(bug->position());
    bar.life = bug->life();
    bar.max_life = bug->max_life();
    bar.gone = false;
    if (bar.hearts) {
        bar.hearts->set_alpha(1.0f);
        bar.hearts->set_position(bar.position);
        bar.hearts->set_max(bar.max_life);
        bar.hearts->set_value(bar.life);
    }
}

// Shows the bug's points but adds no experience itself, unlike the harvest and pour handlers.
void HintLayer::Impl::on_bug_die(Bug* bug)
{
    if (bug == nullptr)
        return;
    Vira* farm = bug->vira();
    // The single coin is paid only while the farm counts no planted ridges.
    if (farm != nullptr && farm->planted_ridge_count() == 0 && farm->game() != nullptr)
        farm->game()->change_money(1);
    // A bug that dies without ever having had a bar gets an empty entry here. It has no hearts,
    // and the gone mark makes the next draw erase it.
    BugBar& bar = bug_bars[bug->serial()];
    bar.bug = bug;
    bar.gone = true;
    add_centred_text(plus(bug->exp()), points_font, white, rounded(bug->position()));
}

void HintLayer::Impl::on_product_appear(Vegetation* plant, Product* product)
{
    (void)plant;
    // Opens the one-second fast-gather window; a repeated report for the same product starts it
    // again.
    if (product != nullptr)
        fresh_products[product->serial()] = 1.0f;
}

// A product still in its window earns a multiplied reward and a bonus text; otherwise the plain
// points are shown and added. For 5 points gathered 0.4 s after appearing, 0.6 s is left, the
// multiplier is 4 and the player gets 20. The game is reached through the plant, so with a null
// plant the texts still appear but no experience is added.
void HintLayer::Impl::on_product_harvest(Vegetation* plant, Product* product)
{
    if (product == nullptr)
        return;
    const int e = product->exp();
    const math::Point2<int> p = product->position();
    Game* game = plant != nullptr ? plant->game() : nullptr;
    const auto fresh = fresh_products.find(product->serial());
    if (fresh == fresh_products.end()) {
        const std::wstring text = plus(e);
        const auto font = kite::get_skin().font(points_font);
        add_text(text, points_font, white, p.x - string_width(font, text) / 2, p.y - font_height(font) / 2);
        if (game != nullptr)
            game->add_experience(e);
        return;
    }
    // The time left must be read before the erase below, which invalidates the iterator. That
    // erase also keeps the window from running out later and resetting the combo.
    const Rank rank = fast_rank(fresh->second, "fast_gather_best", "fast_gather_good", "fast_gather");
    fresh_products.erase(fresh);
    const auto font = kite::get_skin().font(bonus_font);
    // The label uses the combo before it is raised: at 1 it has no suffix, and the next fast
    // gather shows " x2".
    const std::wstring bonus =
        with_combo(kite::get_skin().get_text(std::string("root/bonus_events/@") + rank.name), gather_combo);
    // The bonus text sits one and a half line heights above the product and the points just below
    // it. Adding 0.5 before the cast rounds positive values: y 100 with a font height of 21 gives
    // 69.
    add_text(bonus, bonus_font, white, p.x - string_width(font, bonus) / 2,
             static_cast<int>(static_cast<float>(p.y) - 1.5f * static_cast<float>(font_height(font)) + 0.5f));
    ++gather_combo;
    const int points = e * rank.multiplier;
    const std::wstring text = plus(points);
    add_text(text, bonus_font, white, p.x - string_width(font, text) / 2, p.y - 10);
    if (game != nullptr)
        game->add_experience(points);
}

void HintLayer::Impl::on_quest_item_pickup(QuestItem* item, Game* game)
{
    if (item == nullptr || game == nullptr)
        return;
    const std::string name = item->name();
    if (!game->is_bug_item_enabled(name))
        return;
    const int total = game->bug_item_total(name);
    const int left = game->bug_items_left(name);
    // Counts the item being picked up, so the game must not have taken it off bug_items_left yet.
    // With 5 in total and 3 left, this is number 3 and the text reports 2 left; with 1 left it is
    // number 5, equal to the total, and the text turns green.
    const int current = total - left + 1;
    kite::PlaceholderMap<wchar_t> map;
    map.set_int(L"%total%", total);
    map.set_int(L"%left%", left - 1);
    map.set_int(L"%current%", current);
    add_centred_text(kite::get_skin().get_formatted_text("root/events/@gather_quest_item", map), bonus_font,
                     current == total ? quest_green : no_room_red, item->position());
}

// Works like on_bug_hit, except that a repeated hit refreshes only the time, alpha and life. The
// position and maximum stay as the first hit found them.
void HintLayer::Impl::on_vegetation_attacked(Vegetation* plant, float damage)
{
    (void)damage;
    if (plant == nullptr)
        return;
    auto it = plant_bars.find(plant->serial());
    if (it == plant_bars.end()) {
        PlantBar bar;
        bar.plant = plant;
        bar.position = ridge_position(plant);
        // The names are easily swapped: life_left is the current value, while life is the maximum.
        bar.life = plant->life_left();
        bar.max_life = plant->life();
        bar.hearts = std::make_shared<HeartProgress>("root/progresses/attack_vegetation");
        bar.hearts->set_position(bar.position);
        bar.hearts->set_max(bar.max_life);
        bar.hearts->set_value(bar.life);
        bar.order = ++bar_order_;
        plant_bars[plant->serial()] = bar;
        return;
    }
    PlantBar& bar = it->second;
    bar.show_time = 1.0f;
    bar.alpha = 1.0f;
    bar.life = plant->life_left();
    if (bar.hearts) {
        bar.hearts->set_alpha(1.0f);
        bar.hearts->set_value(bar.life);
    }
}

void HintLayer::Impl::on_vegetation_hungry(Vegetation* plant)
{
    if (plant == nullptr)
        return;
    show_hunger_progress(plant);
    // Opens the one-second window in which on_hunger_period_start pays the fast-pour bonus.
    hungry_plants[plant->serial()] = 1.0f;
}

void HintLayer::Impl::show_hunger_progress(Vegetation* plant)
{
    if (plant == nullptr)
        return;
    // An existing entry is kept, with its hearts and its place in the drawing order. Only a new
    // one takes the next order number; the other fields are then set the same way for both.
    const auto [shown, fresh] = hunger_bars.try_emplace(plant->serial());
    HungerBar& bar = shown->second;
    if (fresh)
        bar.order = ++bar_order_;
    bar.plant = plant;
    bar.position = ridge_position(plant);
    bar.time_left = plant->hunger_time_left();
    bar.period = plant->hunger_period();
    bar.alpha = 1.0f;
    bar.fading = false;
    if (!bar.hearts)
        bar.hearts = std::make_shared<HeartProgress>("root/progresses/vegetation_hunger");
    bar.hearts->set_alpha(1.0f);
    bar.hearts->set_position(bar.position);
    bar.hearts->set_max(bar.period);
    bar.hearts->set_value(bar.time_left);
}

// Rewards a pour in one of three ways: economical, for double points, when the hunger bar was
// nearly out; fast, by rank, when the plant is still in its hungry window; or plain. The
// economical case is tested first and returns, so one pour is never paid twice.
void HintLayer::Impl::on_hunger_period_start(Vegetation* plant, bool by_player)
{
    if (plant == nullptr)
        return;
    const math::Point2<int> r = ridge_position(plant);
    const int x = plant->exp_for_pour();
    Vira* farm = plant->vira();
    const auto bar = hunger_bars.find(plant->serial());
    if (bar != hunger_bars.end()) {
        // Uses the time the bar last stored and so must be read before it is overwritten below.
        // For a plant worth 5 points, a stored 2.0 s pays 10, while 3.5 s goes on to the other
        // cases.
        const bool economical = bar->second.time_left <= 3.0f;
        if (economical) {
            show_pour_bonus(plant, kite::get_skin().get_text("root/bonus_events/@econom_pour"), white, x * 2);
            if (farm != nullptr)
                farm->add_water_effect(r);
        }
        bar->second.time_left = plant->hunger_time_left();
        bar->second.period = plant->hunger_period();
        // A plant that is still hungry keeps its bar, now with the new time and period.
        if (!plant->is_hungry())
            bar->second.fading = true;
        if (economical)
            return;
    }
    // Nothing more is paid in the first second of the day. With a day of 60 seconds, 59.5 left
    // stops here and 58 left goes on.
    if (farm == nullptr || !(farm->day_length() - 1.0f > farm->time_left()))
        return;
    const auto hungry = hungry_plants.find(plant->serial());
    if (hungry == hungry_plants.end()) {
        add_centred_text(plus(x), points_font, white, r);
        // The splash belongs to the player's own pours, while the experience below is added either
        // way.
        if (by_player)
            farm->add_water_effect(r);
        if (farm->game() != nullptr)
            farm->game()->add_experience(x);
        return;
    }
    const Rank rank = fast_rank(hungry->second, "fast_pour_best", "fast_pour_good", "fast_pour");
    hungry_plants.erase(hungry);
    const std::wstring text =
        with_combo(kite::get_skin().get_text(std::string("root/bonus_events/@") + rank.name), pour_combo);
    ++pour_combo;
    if (by_player)
        farm->add_water_effect(r);
    show_pour_bonus(plant, text, white, x * rank.multiplier);
}

// Adds the experience as well as showing it, so callers pass the final points and must not add
// them again.
void HintLayer::Impl::show_pour_bonus(Vegetation* plant, const std::wstring& text, const Kite::Color& color, int points)
{
    const math::Point2<int> r = ridge_position(plant);
    const auto font = kite::get_skin().font(bonus_font);
    add_text(text, bonus_font, color, r.x - string_width(font, text) / 2,
             static_cast<int>(static_cast<float>(r.y) - 1.5f * static_cast<float>(font_height(font)) + 0.5f));
    const std::wstring points_text = plus(points);
    add_text(points_text, bonus_font, color, r.x - string_width(font, points_text) / 2, r.y - 10);
    if (Game* game = plant != nullptr ? plant->game() : nullptr)
        game->add_experience(points);
}

void HintLayer::Impl::on_day_end()
{
    // Emptying the bar maps also lets go of the bug and plant pointers they hold, so none is
    // carried into the next day.
    bug_bars.clear();
    plant_bars.clear();
    hunger_bars.clear();
    floating_texts.clear();
    gather_combo = 2;
    pour_combo = 2;
}

namespace {

User* user_of(Game* game) { return game != nullptr && game->session() != nullptr ? game->session()->user() : nullptr; }

} // namespace

// Until the user has the flag, the tutorial is tried first, and if it is accepted it replaces the
// warning. If it is refused, the warning shows as usual. A non-null user implies a non-null game,
// so the game needs no check of its own.
void HintLayer::Impl::on_no_room(Vegetation* plant, Product* product)
{
    (void)product;
    Game* game = plant != nullptr ? plant->game() : nullptr;
    User* user = user_of(game);
    if (user != nullptr && !user->has_flag("first_no_room") &&
        game->tutorial_manager().enqueue("vira_location_1", "first_no_room"))
        return;
    if (no_room_watch.elapsed_ms() < 3000)
        return;
    // Restarted only when a warning is really shown, so repeated calls within the three seconds do
    // not prolong the silence.
    no_room_watch.start();
    const math::Point2<int> r = ridge_position(plant);
    kite::StringSpot& spot = add_text(kite::get_skin().get_text("root/events/@no_room"), bonus_font, no_room_red, 0, 0);
    const math::Dimensions2<int> size = spot.dimensions();
    // Centres the text 80 pixels above the ridge: a text 20 high gets its top 90 above it.
    spot.set_position(math::Point2<int>(r.x - size.width / 2, r.y - (size.height / 2 + 80)));
}

void HintLayer::Impl::on_no_water(Vegetation* plant)
{
    Game* game = plant != nullptr ? plant->game() : nullptr;
    User* user = user_of(game);
    if (user != nullptr && !user->has_flag("first_no_water") &&
        game->tutorial_manager().enqueue("vira_location_1", "first_no_water")) {
        free_water_vira = plant->vira();
        // One slot's capacity is given, and a rate of twice that amount delivers it in half a
        // second. Without a farm the amount is 0 and on_update has nothing to pay.
        const int n = free_water_vira != nullptr ? free_water_vira->water_storage().slot_capacity(0) : 0;
        free_water_acc = 0.0f;
        free_water_left = n;
        free_water_rate = 2.0f * static_cast<float>(n);
        return;
    }
    // This warning has its own stopwatch, so a recent no-room text does not hold it back.
    if (no_water_watch.elapsed_ms() < 3000)
        return;
    no_water_watch.start();
    add_centred_text(kite::get_skin().get_text("root/events/@no_water"), bonus_font, no_water_purple,
                     ridge_position(plant));
}

namespace {

// The hearts of a map's bars, in the order the bars came up.
template <class Bars>
void draw_in_order(const Bars& bars, Kite::Graphics* g)
{
    // The pointers lead into the map's own entries and stay valid because the map is not changed
    // before they are drawn.
    std::vector<const typename Bars::mapped_type*> shown;
    for (const auto& [object, bar] : bars)
        if (bar.hearts)
            shown.push_back(&bar);
    // Bars with hearts carry distinct order numbers, so the result is the same every time although
    // std::sort is not stable.
    std::sort(shown.begin(), shown.end(), [](const auto* a, const auto* b) { return a->order < b->order; });
    for (const auto* bar : shown)
        bar->hearts->draw(g);
}

} // namespace

void HintLayer::Impl::draw(Kite::Graphics* g)
{
    if (g == nullptr)
        return;
    // Repeated here so that a bar whose owner left after the last update is not painted.
    drop_stale_bars();
    const Kite::Color saved = g->GetColor();
    // A killed bug's bar is removed without a fade; its points text carries on alone.
    for (auto it = bug_bars.begin(); it != bug_bars.end();)
        it = it->second.gone ? bug_bars.erase(it) : std::next(it);
    // The order holds within each map: plant bars lie over bug bars, hunger bars over both, and
    // the texts come last, on top.
    draw_in_order(bug_bars, g);
    draw_in_order(plant_bars, g);
    draw_in_order(hunger_bars, g);
    g->SetColor(saved);
    for (FloatingText& text : floating_texts)
        text.spot->draw(g);
}

} // namespace oxlin::brackenfold
