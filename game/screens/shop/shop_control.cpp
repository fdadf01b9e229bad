#include "game/screens/shop/shop_control.h"

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "game/app/brackenfold_app.h"
#include "game/app/game_documents.h"
#include "game/screens/common/number_format.h"
#include "game/screens/shop/buy_shop_item_control.h"
#include "game/screens/shop/buy_water_control.h"
#include "game/screens/shop/shop_item_on_click_control.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "game/shop/shop_catalogue.h"
#include "game/vira/vira.h"
#include "oxlin/core/log.h"
#include "oxlin/kite/gui/controls/tooltip.h"
#include "oxlin/kite/gui/screens/events.h"
#include "oxlin/kite/gui/skins/placeholder_map.h"
#include "oxlin/kite/gui/skins/skin.h"
#include "oxlin/kite/xml/pugi_xml_node_reader.h"
#include "oxlin/utils/string_list.h"

namespace oxlin::brackenfold {

ShopControl::ShopControl(kite::Control* parent, Vira* vira) : vira_(vira)
{
    if (parent) {
        parent->add_child(*this);
        set_dimensions(parent->dimensions());
    }
    on_activated();
}

ShopControl::~ShopControl()
{
    dialog_.reset();
    dialog_content_.reset();
    hovered_item_ = nullptr;
    items_.clear();
}

void ShopControl::on_activated()
{
    Game* game = vira_->game();
    if (game->money() == shown_money_ || game->total_earned() == shown_earned_)
        return;
    shown_money_ = game->money();
    shown_earned_ = game->total_earned();
    items_.clear();
    hovered_item_ = nullptr;

    std::vector<std::string> keys;
    const pugi::xml_node buy = location_document(vira_->name()).node("vira/shop/buy");
    if (const pugi::xml_attribute list = buy.attribute("items"))
        split_list(list.value(), keys);
    for (const std::string& key : keys) {
        const ShopItemPtr item = game->shop_items().make(key);
        if (!item) {
            warning_log << "shop: the catalogue has no item \"" << key << "\"; skipped" << std::endl;
            continue;
        }
        if (!item->is_available(game))
            continue;
        items_.push_back(item);
        item->attach_control(this);
    }
    mark_dirty();
}

void ShopControl::update(float dt)
{
    for (const ShopItemPtr& item : items_)
        if (item->update(dt))
            mark_dirty();
}

void ShopControl::on_draw(Kite::Graphics* g)
{
    for (const ShopItemPtr& item : items_)
        item->draw(g);
}

void ShopControl::set_cursor(int kind)
{
    cursor_kind_ = kind;
    if (App* app = App::instance())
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

kite::EventHandleResult ShopControl::on_event(const kite::events::Event& event)
{
    if (event.is_handled())
        return false;
    if (const auto* move = dynamic_cast<const kite::PositionEvent*>(&event)) {
        const math::Point2<int> point = move->position();
        ShopItem* under = item_at(point);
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
            if (hovered_item_->hit_test(point))
                set_cursor(hovered_item_->cursor_kind());
        }
    } else if (const auto* press = dynamic_cast<const kite::SelectPressEvent*>(&event)) {
        set_cursor(1);
        if (ShopItem* item = item_at(press->position()))
            open_buy_dialog(item, press->position());
    }
    return false;
}

void ShopControl::open_buy_dialog(ShopItem* item, const math::Point2<int>& point)
{
    (void)point;
    if (item->on_click(this) || item->is_busy())
        return;
    // The old balloon goes with its content before the new one is made.
    dialog_.reset();
    dialog_content_.reset();
    dialog_ = std::make_unique<kite::Tooltip>("root/buy_shop_item_screen/rubber_back");

    if (ShopItemOnClickControl* own = item->buy_water_control()) {
        std::shared_ptr<ShopItemOnClickControl> content(own);
        if (dynamic_cast<BuyWaterControl*>(own)) {
            if (GameSession* session = vira_->game()->session())
                if (User* user = session->user())
                    user->add_flag("buy_water");
        }
        content->set_on_done([this] { close_dialog(); });
        dialog_content_ = content;
    } else if (const std::shared_ptr<Kite::Image> image = item->image()) {
        kite::PlaceholderMap<wchar_t> map;
        map.set(L"%price%", format_number(item->price(), "root/delimiter/@text"));
        const std::wstring price_text =
            kite::get_skin().get_formatted_text("root/shop_screen_vira/buy_item_price/@text", map);
        auto content = std::make_shared<BuyShopItemControl>(image, item->name(), price_text, item->description());
        // Checked here and again when the action runs: the money may change while the dialog is open.
        if (item->price() <= vira_->game()->money())
            content->set_on_buy([this, item] { on_dialog_buy(item); });
        content->set_on_cancel([this] { close_dialog(); });
        dialog_content_ = content;
    } else {
        return;
    }
    dialog_->set_content(dialog_content_);
    const math::Dimensions2<int> size = dimensions();
    const math::Dimensions2<int> balloon = dialog_->dimensions();
    dialog_->set_position(
        math::Point2<int>((size.width - balloon.width) / 2, (size.height - balloon.height) / 2));
    add_child(*dialog_);
}

bool ShopControl::is_dialog_open() const
{
    return dialog_ && dialog_->parent() == this;
}

void ShopControl::on_dialog_buy(ShopItem* item)
{
    item->buy();
    close_dialog();
}

void ShopControl::close_dialog()
{
    // The balloon stays until the next dialog replaces it: the action that closes it may run inside it.
    if (dialog_)
        dialog_->detach();
}

} // namespace oxlin::brackenfold
