/*
 * Draws the player's stat panel and keeps its figures in step with the game. Water and product
 * counts arrive through inventory listeners, while money, day, level and experience are read from
 * the game at each draw. Each figure remembers the value it last showed and rebuilds its text only
 * when that changes, so a change of format alone needs the remembered value reset. The listeners
 * capture the panel, which is why the destructor removes them before it frees anything they write
 * to.
 */
#include "game/screens/farm/item_stat_control.h"

#include <algorithm>
#include <sstream>

#include "appframework/image/graphics.h"
#include "game/items/inventory_manager.h"
#include "game/items/product.h"
#include "game/items/water.h"
#include "game/screens/common/number_format.h"
#include "game/screens/common/progress_spot.h"
#include "game/screens/farm/hud_images.h"
#include "game/screens/farm/level_up_screen.h"
#include "game/session/exp_table.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/vira/vira.h"
#include "oxlin/core/profiler.h"
#include "kite_base/config/config.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/screens/screen_stack.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/property_tree.h"
#include "kite_base/properties/value_updater.h"

namespace oxlin::brackenfold {

namespace {

const char* const panel_path = "root/game_screen/item_stat";
const char* const show_capacity_key = "options/@show_capacity";
const char* const delimiter_key = "root/delimiter/@text";

// The towns show this panel from before main on.
const bool g_town_panel = (
    TownStatPanel::maker() = [](kite::Control* parent, Game* game) -> std::unique_ptr<TownStatPanel> {
        // Between the farm days a town names the day to come.
        auto panel = std::make_unique<ItemStatControl>(parent, game);
        // The constructor has already filled in the day by this point; update_day in the next draw
        // brings the text in line with the flag.
        panel->set_shows_coming_day(true);
        return panel;
    },
    true);

struct TextRow {
    const char* suffix;
    const char* text_path;
    const char* title; // the skin text shown, or null for a figure
    const char* font;  // the font when the properties give none, or null
};

// The constructor uses one index for this table and for texts_, so the rows must stay in the order
// of TextIndex. The three counts and the hero level need a font here, because default_font builds
// a std::string from it and a null pointer is not allowed there.
const TextRow text_rows[ItemStatControl::text_count] = {
    {"/water_count", "", nullptr, "root/button/shop/font"},
    {"/product_count", "", nullptr, "root/button/shop/font"},
    {"/money_count", "", nullptr, "root/button/shop/font"},
    {"/day_count", "common", nullptr, nullptr},
    {"/money_title", "common", "root/stats/@money_title", nullptr},
    {"/hero_title", "common", "root/stats/@hero_title", nullptr},
    {"/storage_title", "common", "root/stats/@storage_title", nullptr},
    {"/water_title", "common", "root/stats/@water_title", nullptr},
    {"/day_title", "common", "root/stats/@day_title", nullptr},
    {"/hero_level", "common", nullptr, "root/level/font"},
};

// Gives the spot's "font" property the default when the property files leave it empty; the spot's own binding
// then loads that font.
void default_font(kite::TextSpotProp& text, const std::string& font)
{
    properties::Properties* node = text.style_holder().properties();
    if (node == nullptr)
        return;
    text.style_holder().get_string("font", "");
    if (properties::Property* property = node->property("font"); property != nullptr && property->value().empty())
        property->set_value(font);
}

} // namespace

int show_capacity_option()
{
    // A damaged options file must not make every farm day fail to open: a text that is no number counts as 0.
    const kite::ConfigAttribute* attribute = kite::user_config().find_attribute(show_capacity_key);
    int value = 0;
    // The reset gives 0 whatever a failed conversion has left in the value. A missing attribute
    // also gives 0, and the text "1" gives 1.
    if (attribute != nullptr && !attribute->to_int(value))
        value = 0;
    return value;
}

ItemStatControl::StatViewButton::StatViewButton(kite::Control* parent) : kite::Control(*parent, std::string())
{
    set_hand_cursor(true);
    holder_ = std::make_unique<kite::PropertyControlHolder>(this, std::string(panel_path) + "/view_button",
                                                            kite::lang_property_manager_id);
}

// The holder was built on this control, so it is released while the control still exists, after
// the callbacks are dropped.
ItemStatControl::StatViewButton::~StatViewButton()
{
    on_pressed_.clear();
    holder_.reset();
}

kite::EventFilterResult ItemStatControl::StatViewButton::wants_event(const kite::events::Event& event)
{
    return kite::EventFilterResult(dynamic_cast<const kite::SelectPressEvent*>(&event) != nullptr);
}

// Takes a press only if nobody has handled it and it falls inside the button. It then reports the
// press as handled even when no callback is set, so the press does not go on to what lies beneath.
kite::EventHandleResult ItemStatControl::StatViewButton::on_event(const kite::events::Event& event)
{
    const auto* press = dynamic_cast<const kite::SelectPressEvent*>(&event);
    if (press == nullptr || event.is_handled() || !hit_test(press->position()))
        return kite::EventHandleResult(false);
    if (on_pressed_)
        on_pressed_();
    return kite::EventHandleResult(true);
}

// The game must not be null, as it is used at once. The order matters: the text spots are built
// first, because titles, fonts and the update methods all index texts_; the listeners follow, and
// the first figures are filled in near the end.
ItemStatControl::ItemStatControl(kite::Control* parent, Game* game)
    : kite::Control(*parent, panel_path, kite::lang_property_manager_id), game_(game)
{
    // These two sample items serve only to ask the game which inventory handles their kind. Either
    // answer may be null, and later uses check for that.
    const Water water;
    const Product product;
    water_inventory_ = game_->inventory_manager(&water);
    product_inventory_ = game_->inventory_manager(&product);
    const std::string path = panel_path;
    menu_button_ =
        std::make_unique<kite::StringButton>(*this, path + "/menu", "root/button_styles/menu_small", nullptr);
    experience_ = std::make_unique<ProgressSpot>(this, "experience_progress");
    experience_holder_ = std::make_unique<kite::PropertySpotHolder>(experience_.get(), this, path + "/experience",
                                                                    false, kite::lang_property_manager_id);
    exp_holder_ = std::make_unique<kite::KitePropertyHolder>(path + "/exp", kite::lang_property_manager_id);
    view_button_ = std::make_shared<StatViewButton>(this);

    ProfileScope scope("ItemStatControl::ItemStatControl");
    {
        ProfileScope texts("ItemStatControl::TextSpotsConstructing");
        for (int i = 0; i < text_count; ++i)
            texts_[i] =
                std::make_shared<kite::TextSpotProp>(this, path + text_rows[i].suffix, text_rows[i].text_path,
                                                     kite::lang_property_manager_id, kite::lang_property_manager_id);
    }
    menu_button_->set_on_pressed([this] { on_menu_pressed(); });
    menu_button_->set_text(kite::get_skin().get_text("root/button/game_menu/@label"));
    for (int i = 0; i < text_count; ++i)
        if (text_rows[i].title != nullptr)
            texts_[i]->spot()->set_text(kite::get_skin().get_text(text_rows[i].title));
    water_icon_.set_image(skin_image("root/shop_items/water"));
    water_icon_.set_dimensions(water_icon_.image_dimensions());
    water_icon_.hide();
    product_icon_.set_image(skin_image("root/shop_items/p_romashka_1"));
    product_icon_.set_dimensions(product_icon_.image_dimensions());
    product_icon_.hide();
    // The returned id is kept because the destructor needs it to remove the listener, whose lambda
    // holds this panel.
    if (water_inventory_ != nullptr)
        water_listener_ =
            water_inventory_->add_listener([this](const InventoryManager& inventory) { update_water(inventory); });
    if (product_inventory_ != nullptr)
        product_listener_ =
            product_inventory_->add_listener([this](const InventoryManager& inventory) { update_products(inventory); });
    using properties::make_property_value_updater;
    // The returned value sets the field now, and the updater writes to the same field. It captures
    // this panel, so the destructor releases exp_holder_ while the panel is still whole.
    exp_position_ = exp_holder_->get_position("position", exp_position_,
                                              make_property_value_updater<const math::Point2<int>&>(
                                                  [this](const math::Point2<int>& p) { exp_position_ = p; }));
    exp_dimensions_ =
        exp_holder_->get_dimensions("dimensions", exp_dimensions_,
                                    make_property_value_updater<const math::Dimensions2<int>&>(
                                        [this](const math::Dimensions2<int>& d) { exp_dimensions_ = d; }));
    view_button_->set_on_pressed([this] { on_view_pressed(); });
    experience_->set_progress_image(common_image("data/game/level_up/exp_progress"));
    // Relies on the water, product and money counts being neighbours in TextIndex. The hero level
    // gets its default font separately below.
    for (int i = water_count; i <= money_count; ++i)
        default_font(*texts_[i], text_rows[i].font);
    for (int i = 0; i < text_count; ++i)
        if (i != hero_level)
            texts_[i]->spot()->set_align(1);
    // Fills in the counts at once, so the panel does not stand empty until the first inventory
    // change.
    if (water_inventory_ != nullptr)
        update_water(*water_inventory_);
    if (product_inventory_ != nullptr)
        update_products(*product_inventory_);
    update_money();
    update_day();
    background_ = common_image("data/game/stat_control");
    default_font(*texts_[hero_level], text_rows[hero_level].font);
    update_level();
}

ItemStatControl::~ItemStatControl()
{
    // Must come first: a notification arriving after the texts are freed would write through an
    // empty pointer. A negative id means that no listener was registered.
    if (water_inventory_ != nullptr && water_listener_ >= 0)
        water_inventory_->remove_listener(water_listener_);
    if (product_inventory_ != nullptr && product_listener_ >= 0)
        product_inventory_->remove_listener(product_listener_);
    view_button_.reset();
    exp_holder_.reset();
    viewing_screen_.reset();
    // The holder was given a plain pointer to the experience bar, so it goes before the bar does.
    experience_holder_.reset();
    experience_.reset();
    menu_button_.reset();
    for (auto& text : texts_)
        text.reset();
}

// Nothing here advances with time; the figures change through draws and inventory listeners.
void ItemStatControl::tick(float step) { (void)step; }

const std::wstring& ItemStatControl::shown_text(TextIndex index) const { return texts_[index]->spot()->text(); }

void ItemStatControl::show_text(TextIndex index, const std::wstring& text)
{
    if (texts_[index]->spot()->text() != text)
        texts_[index]->spot()->set_text(text);
}

// A count of 12 with a capacity of 50 reads "12" or, with the option on, "12 / 50". The option is
// read anew on each call, so a change shows as soon as the text is rebuilt.
void ItemStatControl::show_count(TextIndex index, std::int32_t count, std::int32_t capacity)
{
    std::wostringstream text;
    text << count;
    if (show_capacity_option() != 0)
        text << L" / " << capacity;
    show_text(index, text.str());
}

void ItemStatControl::update_water(const InventoryManager& inventory)
{
    const Water water;
    // The cast only lets the const listener argument be queried; the call is used to read a count.
    const std::int32_t count = const_cast<InventoryManager&>(inventory).count(&water);
    if (count == shown_water_)
        return;
    shown_water_ = count;
    show_count(water_count, count, game_->current_vira()->water_capacity());
}

void ItemStatControl::update_products(const InventoryManager& inventory)
{
    const InventoryManager::ItemGroup* group = const_cast<InventoryManager&>(inventory).find_group("product");
    // An inventory that has no product group yet counts as holding 0 products.
    const std::int32_t count = group != nullptr ? group->count_all() : 0;
    if (count == shown_products_)
        return;
    shown_products_ = count;
    show_count(product_count, count, game_->current_vira()->product_capacity());
}

// Runs at every draw, so the comparison with the last shown amount spares formatting the number
// each frame.
void ItemStatControl::update_money()
{
    const std::int32_t money = game_->money();
    if (money == shown_money_)
        return;
    shown_money_ = money;
    show_text(money_count, format_number(money, delimiter_key));
}

void ItemStatControl::update_day()
{
    // The game counts the days started: between two days the coming one is the next.
    const std::int32_t played = game_->day() > 0 ? game_->day() : 0;
    // With 3 days started the farm shows 3 and a town shows 4. With none started both show 1,
    // since the farm's figure is held to at least 1.
    const std::int32_t day = shows_coming_day_ ? played + 1 : std::max<std::int32_t>(played, 1);
    if (day == shown_day_)
        return;
    shown_day_ = day;
    const std::wstring text = std::to_wstring(day);
    if (texts_[day_count]->spot()->text() != text) {
        texts_[day_count]->spot()->set_text(text);
        mark_dirty();
    }
}

void ItemStatControl::update_level()
{
    // The level follows the game at every draw, so the text and the experience bar never disagree.
    const std::int32_t level = game_->level();
    if (level == shown_level_)
        return;
    shown_level_ = level;
    // The game counts levels from 0 and the panel from 1, so level 0 reads as 1.
    show_text(hero_level, format_number(level + 1, delimiter_key));
}

// Gives the share of the current level already earned. With thresholds of 100 and 300 and an
// experience of 150, it is 50 / 200, or 0.25. The division is done in double, so large totals do
// not lose precision before the final cast.
float ItemStatControl::experience_fraction() const
{
    const ExpTable& table = game_->exp_table();
    const std::int32_t level = game_->level();
    const std::int64_t start = table.threshold(level);
    const std::int64_t next = table.threshold(level + 1);
    // A table that does not grow at this level has no share to show: the bar stands full.
    if (next <= start)
        return 1.0f;
    return static_cast<float>(static_cast<double>(game_->exp() - start) / static_cast<double>(next - start));
}

void ItemStatControl::draw_experience(Kite::Graphics* g)
{
    // Set at each draw, so gained experience shows without a listener of its own.
    experience_->set_progress(experience_fraction());
    experience_->draw(g);
}

kite::EventFilterResult ItemStatControl::wants_event(const kite::events::Event& event)
{
    // Lets every kind of key event through; on_event then narrows them to key presses.
    return kite::EventFilterResult(dynamic_cast<const kite::KeyEvent*>(&event) != nullptr);
}

// Returns false even after acting on a key, so other handlers still receive it. A key that someone
// else has already handled is ignored.
kite::EventHandleResult ItemStatControl::on_event(const kite::events::Event& event)
{
    const auto* key = dynamic_cast<const kite::KeyPressEvent*>(&event);
    if (key == nullptr || event.is_handled())
        return kite::EventHandleResult(false);
    switch (key->key_code()) {
    case 0x43: { // C
        // Any value other than 0 counts as on and is switched to 0; 0 becomes 1.
        kite::user_config().set_int(show_capacity_key, show_capacity_option() == 0 ? 1 : 0);
        // The counts themselves have not changed, so without this reset both updates would return
        // early and keep the old format. No real count equals -1.
        shown_water_ = -1;
        shown_products_ = -1;
        InventoryManager& inventory = game_->current_vira()->inventory_manager();
        update_water(inventory);
        update_products(inventory);
        break;
    }
    case 0x45: // E
        // The E, M and Z keys act only while cheats are enabled. They change the game alone, and
        // the panel picks up the new values at its next draw.
        if (cheats_enabled())
            game_->add_experience(100);
        break;
    case 0x4D: // M
        if (cheats_enabled())
            game_->change_money(1000);
        break;
    case 0x5A: // Z
        if (cheats_enabled())
            game_->set_money(0);
        break;
    default:
        break;
    }
    return kite::EventHandleResult(false);
}

void ItemStatControl::on_draw(Kite::Graphics* g)
{
    g->DrawImage(background_, 0, 0);
    // The figures are refreshed before the texts are drawn, so this same frame already shows the
    // current values.
    update_money();
    update_day();
    update_level();
    for (auto& text : texts_)
        text->spot()->draw(g);
    draw_experience(g);
}

// Does nothing without a session or a screen system, as there would be nowhere to show the dialog.
// The dialog is shared between the panel and the overlay stack.
void ItemStatControl::on_view_pressed()
{
    GameSession* session = game_->session();
    if (session == nullptr || session->screen_system() == nullptr)
        return;
    // The panel keeps the last dialog it opened alive until the next one replaces it.
    viewing_screen_ = std::make_shared<LevelUpScreen>(session, true);
    session->screen_system()->push_overlay(viewing_screen_);
}

} // namespace oxlin::brackenfold
