/*
 * Runs the shop panel around a list of entries rebuilt by on_activated. Mouse events pick an entry
 * by hit test and may open its dialog, while update moves the entries, animations and hint
 * balloons forward and decides which balloons may be seen. ridges_item_ and hovered_item_ are
 * plain pointers into items_, so they must be cleared whenever the list is. Opening a dialog
 * disables the controls beside it, and closing it must enable them again; closed_by_dialog_ links
 * the two steps.
 */
#include "game/screens/shop/shop_control.h"

#include <algorithm>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/services/game_documents.h"
#include "game/screens/common/cursor_manager.h"
#include "game/screens/common/game_application.h"
#include "game/screens/common/number_format.h"
#include "game/screens/common/place_balloon.h"
#include "game/screens/farm/item_stat_control.h"
#include "game/screens/shop/buy_shop_item_control.h"
#include "game/screens/shop/buy_water_control.h"
#include "game/screens/shop/shop_item_on_click_control.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "game/screens/shop/ridges_shop_item.h"
#include "game/shop/shop_catalogue.h"
#include "game/vira/come_up_controller.h"
#include "game/vira/vira.h"
#include "oxlin/core/log.h"
#include "oxlin/core/profiler.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/basic_button.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "oxlin/utils/string_list.h"

namespace oxlin::brackenfold {

namespace {

const char* const first_vegetation_mark = "first_vegetation";
const float dialog_time = 0.15f;

// Null without a session as well as without a user; the callers test the result before they use
// it.
User* user_of(Vira* vira)
{
    GameSession* session = vira->game()->session();
    return session != nullptr ? session->user() : nullptr;
}

} // namespace

ShopControl::ShopControl(kite::Control* parent, Vira* vira)
    : vira_(vira), weather_dial_(*this, "root/game_screen/whether_time_ctrl")
{
    if (parent)
        parent->add_child(*this);
    {
        ProfileScope scope("ItemStatControl");
        stat_panel_ = std::make_shared<ItemStatControl>(this, vira_->game());
        stat_panel_->set_shows_coming_day(true);
    }
    weather_dial_.set_small(true);
    // The panel covers the window; without an application the parent stands for it.
    math::Dimensions2<int> size = parent != nullptr ? parent->dimensions() : math::Dimensions2<int>(800, 600);
    if (Kite::KiteAppBase* app = Kite::GetKiteApp())
        size = math::Dimensions2<int>(app->Width(), app->Height());
    set_dimensions(size);
    if (parent) {
        const math::Dimensions2<int> outer = parent->dimensions();
        // Centres the panel on the parent even when it is larger: a window 1000 wide over a parent
        // 800 wide gives x -100.
        set_position(math::Point2<int>((outer.width - size.width) / 2, (outer.height - size.height) / 2));
    }
    // Marked before the first rebuild, so that from day 1 on the first-seedling balloon is never made.
    if (vira_->game()->day() > 0)
        vira_->game()->set_mark(first_vegetation_mark);
    // The shown amounts start at -1, so a game with amounts of zero or more passes the change test
    // and gets its first list here.
    on_activated();
}

ShopControl::~ShopControl()
{
    // Balloons go before the dialog and its content, and the plain pointers are nulled before the
    // list that owns their entries is emptied.
    buy_water_balloon_.reset();
    sell_balloon_.reset();
    first_vegetation_balloon_.reset();
    dialog_.reset();
    dialog_content_.reset();
    hovered_item_ = nullptr;
    ridges_item_ = nullptr;
    items_.clear();
    controllers_.clear();
    stat_panel_.reset();
}

bool ShopControl::has_first_vegetation() const { return vira_->game()->has_mark(first_vegetation_mark); }

bool ShopControl::is_menu_requested() const { return stat_panel_ && stat_panel_->is_menu_requested(); }

void ShopControl::clear_menu_request()
{
    if (stat_panel_)
        stat_panel_->clear_menu_request();
}

void ShopControl::attach_stat_panel(kite::Control* parent)
{
    if (stat_panel_ && parent)
        parent->add_child(*stat_panel_);
}

void ShopControl::on_activated()
{
    Game* game = vira_->game();
    // One unchanged amount is enough to keep the list. Money going from 100 to 80 with 500 earned
    // in total returns here; 100 to 150 with 500 to 550 rebuilds.
    if (game->money() == shown_money_ || game->total_earned() == shown_earned_)
        return;
    ProfileScope scope("ShopControl::on_activated");
    shown_money_ = game->money();
    shown_earned_ = game->total_earned();
    items_.clear();
    hovered_item_ = nullptr;
    ridges_item_ = nullptr;

    std::vector<std::string> keys;
    const pugi::xml_node buy = location_document(vira_->name()).node("vira/shop/buy");
    // A missing node or attribute leaves the keys empty, so the panel is simply built without
    // entries.
    if (const pugi::xml_attribute list = buy.attribute("items"))
        split_list(list.value(), keys);
    for (const std::string& key : keys) {
        const ShopItemPtr item = game->shop_items().make(key);
        if (!item) {
            warning_log << "shop: the catalogue has no item \"" << key << "\"; skipped" << std::endl;
            continue;
        }
        // An entry that is not available yet is a normal case and is left out without a warning,
        // unlike an unknown key.
        if (!item->is_available(game))
            continue;
        items_.push_back(item);
        item->attach_control(this);
        // The cast gives null for other kinds of entry, so the search goes on until the first
        // ridges entry is found and then keeps it.
        if (!ridges_item_)
            ridges_item_ = dynamic_cast<RidgesShopItem*>(item.get());
    }
    weather_dial_.set_weather(vira_->weather());
    // Must follow the loop, since this balloon needs ridges_item_ to find its ridge.
    show_first_vegetation_balloon();
    show_sell_balloon();
    show_buy_water_balloon();
    mark_dirty();
}

void ShopControl::update(float dt)
{
    for (const ShopItemPtr& item : items_)
        if (item->update(dt))
            mark_dirty();
    update_controllers(controllers_, dt);

    if (ridges_item_) {
        if (first_vegetation_balloon_) {
            math::Point2<int> at;
            if (ridges_item_->target_ridge_position(at)) {
                place_balloon(*first_vegetation_balloon_, at.x, at.y, 20);
                // A balloon mirrored towards the right that no longer fits starts afresh on its normal side.
                const int window_width =
                    Kite::GetKiteApp() != nullptr ? Kite::GetKiteApp()->Width() : dimensions().width;
                if (first_vegetation_balloon_->is_flipped_horizontally() &&
                    first_vegetation_balloon_->position().x + first_vegetation_balloon_->dimensions().width >
                        window_width)
                    show_first_vegetation_balloon();
            }
        } else if (!ridges_item_->seedlings_balloon_is_popup()) {
            // Tried again on each update while the ridges entry shows no seedlings balloon of its
            // own. The call makes nothing once the mark is set or while there is no target ridge.
            show_first_vegetation_balloon();
        }
    }

    // The balloon starts hidden, and each elapsed interval toggles it while the count is above
    // zero. With a count of 5 it toggles five times and ends visible; the sixth interval only lets
    // the timer run out. An even count ends hidden, and the visibility step further down then
    // shows it again.
    if (blink_left_ > 0 && first_vegetation_balloon_) {
        blink_left_ -= dt;
        if (blink_left_ <= 0) {
            if (blink_count_ > 0) {
                blink_left_ = blink_time_;
                first_vegetation_balloon_->set_visible(!first_vegetation_balloon_->is_visible());
            }
            --blink_count_;
            mark_dirty();
        }
    }

    // A hint balloon under a dialog is cut by it, its words half hidden and pointing past it: the balloons wait,
    // hidden, until the dialog closes.
    const bool under_dialog = is_dialog_open() || !closed_by_dialog_.empty();
    // Visibility equal to under_dialog means the wrong state: shown under a dialog, or hidden
    // without one. Only then is the balloon switched and a redraw asked for.
    for (kite::Tooltip* balloon : {sell_balloon_.get(), buy_water_balloon_.get()})
        if (balloon != nullptr && balloon->is_visible() == under_dialog) {
            balloon->set_visible(!under_dialog);
            mark_dirty();
        }
    // While it flashes with no dialog open, its hidden phases are intended and left alone; a
    // dialog hides it even in the middle of flashing.
    if (first_vegetation_balloon_ && (under_dialog || blink_left_ <= 0) &&
        first_vegetation_balloon_->is_visible() == under_dialog) {
        first_vegetation_balloon_->set_visible(!under_dialog);
        mark_dirty();
    }

    // Balloons made since the dialog opened would cover it: the dialog goes back on top.
    if (dialog_ && dialog_->parent() == this && dialog_needs_top_) {
        dialog_needs_top_ = false;
        add_child(*dialog_);
    }
}

void ShopControl::on_draw(Kite::Graphics* g)
{
    for (const ShopItemPtr& item : items_)
        item->draw(g);
    // Drawn after the entries, so that a growing or shrinking dialog picture lies over them.
    draw_controllers(controllers_, g);
}

void ShopControl::set_cursor(int kind)
{
    // Recorded even when no application runs, so cursor_kind() still tells what was asked for.
    cursor_kind_ = kind;
    if (GameApplication* app = GameApplication::instance())
        app->cursor_manager().set_cursor(kind);
}

ShopItem* ShopControl::item_at(const math::Point2<int>& point) const
{
    for (const ShopItemPtr& item : items_)
        if (item->hit_test(point))
            return item.get();
    return nullptr;
}

kite::EventFilterResult ShopControl::wants_event(const kite::events::Event& event)
{
    return dynamic_cast<const kite::PositionEvent*>(&event) != nullptr ||
           dynamic_cast<const kite::SelectPressEvent*>(&event) != nullptr;
}

bool ShopControl::is_input_blocked() const
{
    // Other kinds of controller in the list do not stop input; only an unfinished dialog animation
    // that says it blocks does.
    for (const ControllerPtr& controller : controllers_)
        if (const auto* animation = dynamic_cast<const ComeUpControlFromPointController*>(controller.get()))
            if (!animation->is_finished() && animation->is_blocking())
                return true;
    return false;
}

kite::EventHandleResult ShopControl::on_event(const kite::events::Event& event)
{
    // A dialog growing or shrinking takes the panel's input until it stands.
    if (event.is_handled() || is_input_blocked())
        return false;
    if (const auto* move = dynamic_cast<const kite::PositionEvent*>(&event)) {
        const math::Point2<int> point = move->position();
        ShopItem* under = item_at(point);
        // Leaving comes before entering, so one move straight from entry A to entry B runs both
        // blocks and two entries are not hovered at once. The pointer is cleared first, so the
        // panel already reports no hovered entry during leave_hover.
        if (under != hovered_item_ && hovered_item_) {
            set_cursor(1);
            ShopItem* left = hovered_item_;
            hovered_item_ = nullptr;
            left->leave_hover();
            mark_dirty();
        }
        if (under && under != hovered_item_) {
            under->enter_hover();
            hovered_item_ = under;
            mark_dirty();
        }
        if (hovered_item_) {
            hovered_item_->on_mouse_move(point);
            // Asked again after on_mouse_move, so the entry sets the cursor only if it still holds
            // the point after that call.
            if (hovered_item_->hit_test(point))
                set_cursor(hovered_item_->cursor_kind());
        }
    } else if (const auto* press = dynamic_cast<const kite::SelectPressEvent*>(&event)) {
        set_cursor(1);
        // Uses the press position and not hovered_item_, so a press works without a mouse move
        // before it.
        if (ShopItem* item = item_at(press->position()))
            open_buy_dialog(item, press->position());
    }
    return false;
}

void ShopControl::open_buy_dialog(ShopItem* item, const math::Point2<int>& point)
{
    // on_click runs first and does so even for a busy entry. When either answer is true, a dialog
    // already on the panel stays as it is.
    if (item->on_click(this) || item->is_busy())
        return;
    std::shared_ptr<kite::Control> content;
    if (ShopItemOnClickControl* own = item->buy_water_control()) {
        // Takes ownership of the plain pointer, so buy_water_control() must hand over a new object
        // on each call; a second owner of the same one would delete it twice.
        std::shared_ptr<ShopItemOnClickControl> control(own);
        if (dynamic_cast<BuyWaterControl*>(own)) {
            // The flag makes show_buy_water_balloon stop offering the hint at later rebuilds; the
            // reset below removes the one on show now.
            if (User* user = user_of(vira_))
                user->add_flag("buy_water");
            buy_water_balloon_.reset();
        }
        control->set_on_done([this] { close_dialog(); });
        content = control;
    } else if (const std::shared_ptr<Kite::Image> image = item->image()) {
        kite::PlaceholderMap<wchar_t> map;
        map.set(L"%price%", format_number(item->price(), "root/delimiter/@text"));
        const std::wstring price_text =
            kite::get_skin().get_formatted_text("root/shop_screen_vira/buy_item_price/@text", map);
        auto dialog = std::make_shared<BuyShopItemControl>(image, item->name(), price_text, item->description());
        // The exact amount is enough: with 50 in hand a price of 50 gets the buy action, and a
        // price of 51 does not.
        if (item->price() <= vira_->game()->money())
            dialog->set_on_buy([this, item] { on_dialog_buy(item); });
        dialog->set_on_cancel([this] { close_dialog(); });
        content = dialog;
    }
    // The old balloon goes with its content before the new one is made.
    dialog_.reset();
    dialog_content_.reset();
    dialog_ = std::make_unique<kite::Tooltip>("root/buy_shop_item_screen/rubber_back");
    // An entry with neither its own control nor a picture opens nothing. The new balloon was not
    // added to the panel, so is_dialog_open() stays false.
    if (!content)
        return;
    dialog_content_ = content;
    dialog_->set_content(dialog_content_);
    const math::Dimensions2<int> size = dimensions();
    // Read after set_content, when the balloon has what it must hold. A 300 by 200 balloon on an
    // 800 by 600 panel goes to (250, 200).
    const math::Dimensions2<int> balloon = dialog_->dimensions();
    const math::Point2<int> at((size.width - balloon.width) / 2, (size.height - balloon.height) / 2);
    dialog_->set_position(at);
    add_child(*dialog_);
    dialog_needs_top_ = false;
    click_point_ = point;
    close_items_under_dialog();

    // The picture is taken while the balloon is still visible. Then the real one is hidden, so
    // that only the growing picture is seen until the animation's callback shows it.
    const auto picture = ComeUpControlFromPointController::snapshot_of(*dialog_);
    dialog_->set_visible(false);
    kite::Tooltip* shown = dialog_.get();
    controllers_.push_back(boost::make_shared<ComeUpControlFromPointController>(
        picture, point, at, balloon, dialog_time,
        [this, shown] {
            // Only the balloon this animation grew: a later press may have replaced it.
            if (dialog_.get() == shown)
                shown->set_visible(true);
        },
        this, false));
    mark_dirty();
}

// A non-null pointer is not enough, because a closed balloon is kept until the next dialog
// replaces it; the parent tells whether it stands.
bool ShopControl::is_dialog_open() const { return dialog_ && dialog_->parent() == this; }

void ShopControl::on_dialog_buy(ShopItem* item)
{
    item->buy();
    close_dialog();
}

void ShopControl::close_dialog()
{
    // Makes a second close harmless: once detached, the balloon starts no further animation.
    if (!dialog_ || dialog_->parent() != this)
        return;
    // Picture, position and size are read before the balloon is detached, and click_point_ is
    // still the press that opened it, so it shrinks back to where it grew from.
    const auto picture = ComeUpControlFromPointController::snapshot_of(*dialog_);
    controllers_.push_back(boost::make_shared<ComeUpControlFromPointController>(
        picture, click_point_, dialog_->position(), dialog_->dimensions(), dialog_time, boost::function<void()>(), this,
        true));
    // Detached, not destroyed: this may run inside the balloon's own button; the next dialog replaces it.
    dialog_->detach();
    open_items_under_dialog();
    mark_dirty();
}

namespace {

// Each control of the tree under the widget, children after their parent.
template <class Visit>
void each_control(Kite::WidgetContainer& container, const Visit& visit)
{
    for (Kite::Widget* widget : container.mWidgets) {
        // A widget that is not a control is not visited itself, but its children still are. The
        // container given at the start is not visited either.
        if (kite::Control* control = kite::Control::from_widget(widget))
            visit(*control);
        each_control(*widget, visit);
    }
}

} // namespace

void ShopControl::close_items_under_dialog() { close_items_beside(dialog_.get()); }

void ShopControl::close_items_beside(const kite::Control* kept)
{
    // A dialog that replaces an open one finds the items closed already.
    if (!closed_by_dialog_.empty())
        return;
    for (Kite::Widget* widget : this->widget()->mWidgets) {
        kite::Control* child = kite::Control::from_widget(widget);
        if (child == nullptr || child == kept)
            continue;
        const auto close = [this](kite::Control& control) {
            // A control that was already disabled is not recorded, so closing the dialog does not
            // enable something that was off for a reason of its own.
            if (!control.is_enabled())
                return;
            control.set_enabled(false);
            closed_by_dialog_.push_back(&control);
        };
        close(*child);
        // Direct children are closed whatever their kind, but deeper down only buttons are.
        each_control(*widget, [&](kite::Control& c) {
            if (dynamic_cast<kite::BasicButton*>(&c) != nullptr)
                close(c);
        });
    }
}

void ShopControl::open_items_under_dialog()
{
    if (closed_by_dialog_.empty())
        return;
    std::vector<const kite::Control*> closed;
    // Emptied before any control is enabled, so the panel already counts as free of a dialog and
    // the next one can record its own set.
    closed.swap(closed_by_dialog_);
    // The stored pointers are only compared by address with the controls found in the tree and are
    // not followed.
    each_control(*widget(), [&](kite::Control& control) {
        if (std::find(closed.begin(), closed.end(), &control) != closed.end())
            control.set_enabled(true);
    });
}

std::unique_ptr<kite::Tooltip> ShopControl::make_hint_balloon(const std::string& text_path)
{
    auto balloon = std::make_unique<kite::Tooltip>("root/tutorial/baloon");
    balloon->set_content(make_tutorial_text(text_path));
    return balloon;
}

std::unique_ptr<kite::Tooltip> ShopControl::make_placed_balloon(const std::string& text_path,
                                                                const std::string& holder_path, bool flipped)
{
    auto balloon = make_hint_balloon(text_path);
    if (flipped)
        balloon->flip_vertically();
    kite::KitePropertyHolder holder(holder_path, kite::lang_property_manager_id);
    // Without the property the balloon is placed at (0, 0).
    const math::Point2<int> at = holder.get_position("baloon_pos", math::Point2<int>(0, 0));
    place_balloon(*balloon, at.x, at.y, 20);
    add_child(*balloon);
    dialog_needs_top_ = true;
    return balloon;
}

void ShopControl::show_first_vegetation_balloon()
{
    // Dropped before the tests, so a call also removes a balloon that is no longer wanted; the
    // other two show methods do the same.
    first_vegetation_balloon_.reset();
    math::Point2<int> at;
    if (!ridges_item_ || has_first_vegetation() || !ridges_item_->target_ridge_position(at))
        return;
    // Stops a flash still running for the old balloon, which would otherwise go on toggling the
    // new one.
    blink_left_ = 0;
    first_vegetation_balloon_ = make_hint_balloon("root/tutorial/@first_vegetation");
    place_balloon(*first_vegetation_balloon_, at.x, at.y, 20);
    add_child(*first_vegetation_balloon_);
    dialog_needs_top_ = true;
}

void ShopControl::remove_first_vegetation_balloon() { first_vegetation_balloon_.reset(); }

void ShopControl::blink_first_vegetation_balloon()
{
    if (has_first_vegetation() || !first_vegetation_balloon_)
        return;
    // Calling this during a flash starts it afresh from the hidden phase, with the full count and
    // interval.
    first_vegetation_balloon_->set_visible(false);
    kite::KitePropertyHolder holder("root/tutorial/first_vegetation", kite::lang_property_manager_id);
    blink_time_ = holder.get_float("blink_time", 0.1f);
    blink_count_ = holder.get_int("blink_count", 5);
    blink_left_ = blink_time_;
    mark_dirty();
}

void ShopControl::show_sell_balloon()
{
    sell_balloon_.reset();
    User* user = user_of(vira_);
    // Wanted only while the storage's box 0 holds something and the user lacks the flag. The null
    // test must come before has_flag.
    if (vira_->product_storage().box_fill(0) <= 0 || user == nullptr || user->has_flag("sell_prod"))
        return;
    sell_balloon_ = make_placed_balloon("root/tutorial/@sell_prod", "root/tutorial/sell_prod", true);
}

void ShopControl::show_buy_water_balloon()
{
    buy_water_balloon_.reset();
    User* user = user_of(vira_);
    // One flag allows the hint and the other ends it; open_buy_dialog sets the second when the
    // water purchase is first opened.
    if (user == nullptr || !user->has_flag("can_buy_water") || user->has_flag("buy_water"))
        return;
    buy_water_balloon_ = make_placed_balloon("root/tutorial/@buy_water", "root/tutorial/buy_water", false);
}

} // namespace oxlin::brackenfold
