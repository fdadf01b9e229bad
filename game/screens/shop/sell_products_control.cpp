/*
 * Shows the farm's products in slots, one kind per slot, and turns presses on a slot's two buttons
 * into money and removed items. rebuild_slots reads the store through the game and hands each slot
 * its pieces; the slot keeps them and shows the first as the sample of its kind. A sale runs in
 * the slot but reaches the game and the on_sold callback through the strip, and a slot left
 * without pieces asks the strip to rebuild. Slots hold a plain pointer to the strip, so they must
 * not be used once it is gone.
 */
#include "game/screens/shop/sell_products_control.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include "game/services/needed_font.h"
#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/items/product.h"
#include "game/session/game.h"
#include "game/shop/shop_item.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "game/screens/common/place_balloon.h"
#include "oxlin_kite/gui/controls/text_tooltip.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin_kite/sound/sound_api.h"

namespace oxlin::brackenfold {

namespace {

const std::string strip_path = "root/shop_screen_vira/sell_products";

} // namespace

SellProductsControl::Slot::SlotPropertyHolder::SlotPropertyHolder(Slot* slot, const std::string& path)
    : RectanglePropertyHolder(path, math::Point2<int>(0, 0), math::Dimensions2<int>(50, 50),
                              std::string(kite::lang_property_manager_id)),
      slot_(slot)
{
}

// The box is relative to the slot, so the slot's absolute place is added: a slot at (200, 300)
// with its box at (10, 5) gives (210, 305).
math::Point2<int> SellProductsControl::Slot::SlotPropertyHolder::screen_position()
{
    const math::Point2<int> at = slot_->absolute_position();
    const math::Point2<int> box = position();
    return math::Point2<int>(at.x + box.x, at.y + box.y);
}

SellProductsControl::Slot::Slot(int index, SellProductsControl* strip) : owner_(strip)
{
    count_text_ = std::make_unique<kite::StringSpot>();
    price_text_ = std::make_unique<kite::StringSpot>();
    // Only this path depends on the index, which counts from 0 while the names count from 1: index
    // 0 reads slots/slot_1. Picture, texts and buttons use paths that the slots share.
    layout_ = std::make_shared<kite::PropertyControlHolder>(
        this, strip_path + "/slots/slot_" + std::to_string(index + 1), kite::lang_property_manager_id);
    picture_holder_ = std::make_shared<SlotPropertyHolder>(this, strip_path + "/image");
    // Read once here; on_draw and set_products work from these copies, not from the holder.
    image_position_ = picture_holder_->get_position("position", math::Point2<int>(0, 0));
    image_size_ = picture_holder_->get_dimensions("dimensions", math::Dimensions2<int>(50, 50));
    // The holder is made with a raw pointer to the spot, so the caller keeps it in a member that
    // the destructor drops before the spot goes. An empty font name leaves the spot's font alone.
    const auto bind_text = [&](kite::StringSpot& spot, const char* name) {
        auto holder = std::make_shared<kite::PropertySpotHolder>(&spot, this, strip_path + "/" + name, false,
                                                                 kite::lang_property_manager_id);
        const std::string font = holder->get_string("font", "");
        if (!font.empty())
            spot.set_font(needed_font(font));
        spot.set_color(holder->get_color("color", Kite::Color(0, 0, 0, 255)));
        return holder;
    };
    count_holder_ = bind_text(*count_text_, "count_text");
    price_holder_ = bind_text(*price_text_, "price_text");
    sell_button_ =
        std::make_shared<kite::StringButton>(*this, strip_path + "/sell", "root/button_styles/menu_small", nullptr);
    sell_button_->set_on_pressed([this] { on_sell_one(); });
    sell_button_->set_text_key("root/button/shop/sell/@label");
    sell_all_button_ =
        std::make_shared<kite::StringButton>(*this, strip_path + "/sell_all", "root/button_styles/menu_small", nullptr);
    sell_all_button_->set_on_pressed([this] { on_sell_all(); });
    sell_all_button_->set_text_key("root/button/shop/sell_all/@label");
    // A bare child that lies over the picture to carry the tooltip. It and the buttons stay hidden
    // until set_products brings pieces.
    tooltip_area_ = std::make_shared<kite::Control>();
    add_child(*tooltip_area_);
    tooltip_area_->hide();
    sell_button_->hide();
    sell_all_button_->hide();
}

// Takes the parts down while the slot is still whole: the button handlers capture this slot, and
// the holders were made with pointers to it or its texts.
SellProductsControl::Slot::~Slot()
{
    if (tooltip_area_)
        tooltip_area_->detach();
    tooltip_area_.reset();
    sell_all_button_.reset();
    sell_button_.reset();
    price_holder_.reset();
    count_holder_.reset();
    picture_holder_.reset();
    layout_.reset();
    products_.clear();
    detach();
}

// The first piece stands for the kind: its price and name are used for the whole slot. An empty
// list hides the buttons and the tooltip area but leaves the old price text, which on_draw then
// skips.
void SellProductsControl::Slot::set_products(const std::vector<boost::shared_ptr<Product>>& products)
{
    products_ = products;
    if (!products_.empty()) {
        const boost::shared_ptr<Product>& first = products_.front();
        const int unit = skilled_sell_price(owner_->game(), first->sell_price());
        kite::PlaceholderMap<wchar_t> map;
        map.set(L"%price%", std::to_wstring(unit));
        price_text_->set_text(kite::get_skin().get_formatted_text("root/shop_screen_vira/sell_prod/@price", map));
        // This is a text key, not the text: a product named rose gives root/item_names/@rose_desc.
        // Widening it char by char is right only for ASCII names.
        const std::string key = std::string("root/item_names/@") + first->name() + "_desc";
        tooltip_area_->set_tooltip(make_text_tooltip(std::wstring(key.begin(), key.end())));
    }
    update_count_text();
    tooltip_area_->set_position(image_position_);
    tooltip_area_->set_dimensions(image_size_);
    const bool shown = !products_.empty();
    tooltip_area_->set_visible(shown);
    sell_button_->set_visible(shown);
    sell_all_button_->set_visible(shown);
}

void SellProductsControl::Slot::clear()
{
    products_.clear();
    sell_button_->hide();
    sell_all_button_->hide();
    tooltip_area_->set_tooltip(nullptr);
}

void SellProductsControl::Slot::update_count_text() { count_text_->set_text(std::to_wstring(products_.size())); }

void SellProductsControl::Slot::on_draw(Kite::Graphics* g)
{
    if (products_.empty())
        return;
    const boost::shared_ptr<Product>& first = products_.front();
    if (const std::shared_ptr<Kite::Image> picture = first->image(first->name())) {
        int w = picture->GetWidth();
        int h = picture->GetHeight();
        const int bw = image_size_.width;
        const int bh = image_size_.height;
        // Fits the width first, then the height if the picture is still too tall, keeping the
        // proportions; a smaller picture is not enlarged. In a 50 by 50 box, 100 by 200 becomes 50
        // by 100, then 25 by 50, drawn 12 pixels in because (50 - 25) / 2 drops the half.
        if (bw < w) {
            const float s = static_cast<float>(bw) / static_cast<float>(w);
            h = static_cast<int>(static_cast<float>(h) * s + 0.5f);
            w = bw;
        }
        if (bh < h) {
            const float s = static_cast<float>(bh) / static_cast<float>(h);
            w = static_cast<int>(static_cast<float>(w) * s + 0.5f);
            h = bh;
        }
        g->DrawImage(picture.get(), image_position_.x + (bw - w) / 2, image_position_.y + (bh - h) / 2, w, h);
    }
    count_text_->draw(g);
    price_text_->draw(g);
}

void SellProductsControl::Slot::on_sell_one()
{
    if (products_.empty())
        return;
    Game* game = owner_->game();
    kite::play_sound("data/sounds/sell_one", false, true);
    // An own reference, since on_sold may refill products_ and the piece must still be marked
    // afterwards.
    const boost::shared_ptr<Product> first = products_.front();
    game->change_money(skilled_sell_price(game, first->sell_price()));
    if (owner_->on_sold())
        owner_->on_sold()(first);
    first->mark_removed();
    game->purge_removed_items();
    // Nothing here takes the piece out of products_: the list changes when a rebuild during the
    // calls above refills this slot, and the count follows that list.
    if (!products_.empty())
        update_count_text();
    else
        owner_->rebuild_slots();
    mark_dirty();
}

void SellProductsControl::Slot::on_sell_all()
{
    if (products_.empty())
        return;
    Game* game = owner_->game();
    kite::play_sound("data/sounds/sell_all", false, true);
    // A copy: an on_sold that rebuilds the strip refills this slot's list meanwhile.
    const std::vector<boost::shared_ptr<Product>> pieces = products_;
    // Each piece is priced from its own sell_price, so the total can differ from the shown price
    // times the count when the pieces' prices differ.
    for (const boost::shared_ptr<Product>& piece : pieces) {
        game->change_money(skilled_sell_price(game, piece->sell_price()));
        if (owner_->on_sold())
            owner_->on_sold()(piece);
        piece->mark_removed();
    }
    // Emptied before the purge, so the slot holds none of the sold pieces when the purge starts.
    clear();
    game->purge_removed_items();
    mark_dirty();
    owner_->rebuild_slots();
}

SellProductsControl::SellProductsControl(Game* game, const OnSold& on_sold) : game_(game), on_sold_(on_sold)
{
    layout_ = std::make_unique<kite::PropertyControlHolder>(this, strip_path, kite::lang_property_manager_id);
    // The updater hands the value to set_slots_count. The size check below builds the slots if
    // that has not happened during this call, and keeps them from being built twice if it has.
    const int count = layout_->get_int("slots_count", 0,
                                       properties::make_property_value_updater<int>(
                                           boost::function<void(int)>([this](int n) { set_slots_count(n); })));
    if (static_cast<int>(slots_.size()) != count)
        set_slots_count(count);
    rebuild_slots();
}

// The layout goes first because its updater calls set_slots_count on this strip.
SellProductsControl::~SellProductsControl()
{
    layout_.reset();
    retired_.clear();
    slots_.clear();
    on_sold_.clear();
}

void SellProductsControl::set_slots_count(int n)
{
    slots_.clear();
    for (int i = 0; i < n; ++i) {
        auto slot = boost::make_shared<Slot>(i, this);
        add_child(*slot);
        slots_.push_back(slot);
    }
}

void SellProductsControl::rebuild_slots()
{
    ++rebuilds_;
    // A rebuild clears and refills the same slot objects. The second references matter when
    // set_slots_count empties slots_ before the next draw.
    retired_ = slots_;
    for (const auto& slot : slots_)
        slot->clear();
    // A blank product that serves just to look up the manager and the group of its type.
    const Product sample;
    InventoryManager* store = game_->inventory_manager(&sample);
    InventoryManager::ItemGroup* group = store ? store->find_group(sample.type()) : nullptr;
    if (!group)
        return;
    std::size_t i = 0;
    for (const auto& [name, items] : group->items()) {
        // Kinds beyond the last slot are not shown: with 4 slots and 6 kinds, the first 4 appear.
        if (i >= slots_.size())
            break;
        std::vector<boost::shared_ptr<Product>> pieces;
        for (const InventoryItemPtr& item : items)
            if (auto product = boost::dynamic_pointer_cast<Product>(item))
                pieces.push_back(product);
        slots_[i]->set_products(pieces);
        ++i;
    }
}

void SellProductsControl::on_draw(Kite::Graphics* g)
{
    (void)g;
    retired_.clear();
}

} // namespace oxlin::brackenfold
