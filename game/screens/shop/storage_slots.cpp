/*
 * Keeps a storage's unit pictures, the unit on offer and its buy button in step with the farm and
 * the money. rebuild() makes the pictures, update() refreshes their fills each frame, and mouse
 * moves steer one highlight value that sets both the opacity and the fill of the unit on offer. A
 * purchase changes money and storage at once but leaves the pictures to the next update(). The
 * button group needs both a unit on offer and an attached shop control, so it is made when the two
 * are first present.
 */
#include "game/screens/shop/storage_slots.h"

#include <algorithm>

#include "game/screens/common/controls_holder.h"
#include "game/screens/common/number_format.h"
#include "game/screens/shop/shop_control.h"
#include "game/session/game.h"
#include "game/shop/shop_item.h"
#include "game/screens/shop/storage_pictures.h"
#include "game/vira/change_capacity_object.h"
#include "game/vira/storages.h"
#include "game/vira/vira.h"
#include "kite_base/properties/kite_property_holder.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/sound/sound_api.h"

namespace oxlin::brackenfold {

namespace {

// Both storages lay their buy button out as the boxes do.
const char* const buy_path = "root/locations/location_1/shop_control/click_obj_buttons/product_storage/buy_box";

math::Point2<int> group_centre(const kite::Control& group)
{
    const math::Point2<int> at = group.absolute_position();
    const math::Dimensions2<int> size = group.dimensions();
    return math::Point2<int>(at.x + size.width / 2, at.y + size.height / 2);
}

} // namespace

StorageSlots::StorageSlots(ShopItem* item, Game* game, const Style& style)
    : item_(item), game_(game), style_(style), last_money_(game->money())
{
    hover_.reset(1.0f);
}

StorageSlots::~StorageSlots()
{
    // The group is the shop panel's child while it lives; it leaves the panel with its entry.
    unit_under_mouse_ = nullptr;
    // The label and the button were built on the group, so they are let go before it.
    buy_holder_.reset();
    buy_price_.reset();
    buy_button_.reset();
    buy_group_.reset();
}

// Looked up on each call, so it follows the current farm, while the pictures stay as they are
// until the next rebuild().
UnitStorage& StorageSlots::storage() const { return style_.storage(*game_->current_vira()); }

void StorageSlots::rebuild()
{
    next_.reset();
    // The pictures it pointed into are made again below.
    unit_under_mouse_ = nullptr;
    UnitStorage& units = storage();
    price_ = buy_price(game_, units.next_unit_price());
    // The limit caps the pictures: with 6 installed units and a limit of 4, n is 4 and nothing is
    // offered. With 3 installed, n is 3, which is also the index of the first free slot.
    const int n = std::min(units.unit_limit(), static_cast<std::int32_t>(units.pictures().size()));
    pictures_.clear();
    for (int i = 0; i < n; ++i)
        pictures_.push_back(slot_picture(units, i, units.unit_fill(i)));

    if (n < units.unit_limit() && game_->has_mark(style_.mark)) {
        if (!game_->location_name().empty())
            game_->tutorial_manager().enqueue("shop_" + game_->location_name(), style_.tutorial_key);
        next_ = slot_picture(units, n, 0.0f);
        hover_.set(style_.rest);
    }
}

bool StorageSlots::update(float dt)
{
    if (refresh_pending_) {
        // Cleared before the refresh, so a request raised during it is kept for the next frame.
        refresh_pending_ = false;
        item_->refresh();
        // Comes after the refresh, because the price, the position and even the presence of the
        // next unit may have changed.
        update_buy_group();
    }
    const bool moving = hover_.update(dt);
    if (next_)
        next_->set_fill((hover_.value() - style_.rest) * style_.fill_scale);
    UnitStorage& units = storage();
    for (std::size_t i = 0; i < pictures_.size(); ++i)
        pictures_[i]->set_fill(units.unit_fill(static_cast<std::int32_t>(i)));
    return moving;
}

// The first call compares with the money at construction. The price text is left alone, as it does
// not depend on the money.
bool StorageSlots::follow_money()
{
    if (game_->money() == last_money_)
        return false;
    if (buy_group_)
        choose_buy_picture();
    last_money_ = game_->money();
    return true;
}

void StorageSlots::draw(Kite::Graphics* g)
{
    for (const auto& unit : pictures_)
        unit->draw(g);
    if (!next_)
        return;
    // A fully opaque unit is drawn directly, without the scratch image that the translucent path
    // makes on each draw. Adding 0.5 rounds the alpha: 0.5 gives 128.
    if (hover_.value() == 1.0f)
        next_->draw(g);
    else
        draw_translucent(g, *next_, static_cast<int>(hover_.value() * 255.0f + 0.5f));
}

ChangeCapacityObject* StorageSlots::unit_at(const math::Point2<int>& point, bool skip_full) const
{
    // Searched backwards because later units are drawn over earlier ones, so the topmost picture
    // wins where they overlap. The result points into pictures_ and is valid until the next
    // rebuild().
    for (auto unit = pictures_.rbegin(); unit != pictures_.rend(); ++unit) {
        if (skip_full && (*unit)->fill() >= 1.0f)
            continue;
        if (picture_contains(**unit, point))
            return unit->get();
    }
    return nullptr;
}

bool StorageSlots::next_unit_contains(const math::Point2<int>& point) const
{
    return next_ && picture_contains(*next_, point);
}

void StorageSlots::on_mouse_move(ChangeCapacityObject* unit, const math::Point2<int>& point)
{
    unit_under_mouse_ = unit;
    const bool hovered = next_unit_contains(point);
    // Without this return each mouse move would restart the highlight, even with the mouse staying
    // on the same unit.
    if (hovered == next_hovered_)
        return;
    next_hovered_ = hovered;
    if (hovered)
        restart_highlight(hover_, 1.0f, style_.grow_seconds);
    else
        restart_highlight(hover_, style_.rest, style_.shrink_seconds);
}

void StorageSlots::on_hover_leave()
{
    if (next_hovered_) {
        next_hovered_ = false;
        restart_highlight(hover_, style_.rest, style_.shrink_seconds);
    }
}

void StorageSlots::buy()
{
    if (game_->money() < price_)
        return;
    kite::play_sound(style_.sound, false, true);
    game_->change_money(-price_);
    storage().add_unit();
    // The pictures are replaced in update(), not here, so they outlive the press that led to the
    // purchase.
    refresh_pending_ = true;
}

// Also builds the button group when rebuild() has already found a unit to offer.
void StorageSlots::attach(ShopControl* control)
{
    shop_control_ = control;
    update_buy_group();
}

// Needs an attached shop control. The buy button satisfies this, since it is made only after
// attach().
void StorageSlots::open_dialog_from(const kite::Control& group, bool& pressed)
{
    pressed = true;
    shop_control_->open_buy_dialog(item_, group_centre(group));
    pressed = false;
}

void StorageSlots::update_buy_group()
{
    if (!next_) {
        // Hidden rather than destroyed, so the same group can be shown again when a unit is next
        // on offer.
        if (buy_group_)
            buy_group_->hide();
        return;
    }
    if (!shop_control_)
        return;
    if (!buy_group_) {
        buy_group_ = std::make_shared<ControlsHolder>();
        shop_control_->add_child(*buy_group_);
        buy_holder_ = std::make_unique<kite::KitePropertyHolder>(buy_path, kite::lang_property_manager_id);
        buy_button_ = std::make_shared<kite::StringButton>(*buy_group_, std::string(buy_path) + "/button",
                                                           "root/button_styles/shop", nullptr);
        buy_button_->set_text_key(style_.button_text);
        // The handler holds this object's address, which stays good because the class cannot be
        // copied.
        buy_button_->set_on_pressed([this] { open_dialog_from(*buy_group_, buy_pressed_); });
        buy_price_ = std::make_shared<kite::TextSpotProp>(buy_group_.get(), std::string(buy_path) + "/price", "");
        buy_price_->spot()->set_rect_alignment_hor(1);
        buy_group_->add_control(buy_button_);
        buy_group_->add_spot(buy_price_->spot());
    }
    choose_buy_picture();
    kite::PlaceholderMap<wchar_t> map;
    if (style_.delimited_price)
        map.set(L"%price%", format_number(price_, "root/delimiter/@text"));
    else
        map.set_int(L"%price%", price_);
    buy_price_->spot()->set_text(kite::get_skin().get_formatted_text("root/shop_screen_vira/price/@text", map));
    const math::Vector2<int> offset = buy_holder_->get_offset("offset", math::Vector2<int>(0, 0));
    buy_group_->set_position(next_->position() + offset);
    fit_group_to_picture(*buy_group_);
    buy_group_->set_visible(true);
}

void StorageSlots::choose_buy_picture()
{
    // The same limit as in buy(): money equal to the price is enough. Callers make sure the group
    // exists, since buy_holder_ is created along with it.
    const char* key = game_->money() >= price_ ? "buy_img" : "cant_buy_img";
    buy_group_->set_image(shop_image(buy_holder_->get_string(key, "")));
    // The new picture may have another size, and the group's mouse area has to match it.
    fit_group_to_picture(*buy_group_);
}

} // namespace oxlin::brackenfold
