/*
 * Lets the player sell goods to a trader, row by row, and shows the money. Activation collects
 * what the trader takes from the game's inventory and the current farm's, and makes a row for each
 * kind found. A row sells from its own list of pieces, pays the game directly and, once empty,
 * only flags itself as done. The screen's on_calculate later removes flagged rows and lays out the
 * rest, while on_draw notices the changed money and renews its text.
 */
#include "game/screens/shop/sell_shop_screen.h"

#include <map>

#include <boost/make_shared.hpp>

#include "game/services/needed_font.h"
#include "appframework/app/kite_app_base.h"
#include "game/screens/common/number_format.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/towns/town.h"
#include "game/vira/vira.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/app/app_paths.h"
#include "oxlin_kite/gui/controls/animation_spot.h"
#include "oxlin_kite/gui/controls/cell_table.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/sound/sound_api.h"

namespace oxlin::brackenfold {

namespace {

const char* const skin_key = "root/shop_screens/sell_shop_screen";

std::unique_ptr<kite::StringSpot> black_text()
{
    auto spot = std::make_unique<kite::StringSpot>();
    spot->set_font(needed_font("root/button/shop/font"));
    spot->set_color(Kite::Color(0, 0, 0, 255));
    return spot;
}

std::wstring with_placeholder(const std::string& path, const wchar_t* key, const std::wstring& value)
{
    kite::PlaceholderMap<wchar_t> map;
    map.set(key, value);
    return kite::get_skin().get_formatted_text(path, map);
}

// The text, and the spot as large as it.
void show(kite::StringSpot& spot, const std::wstring& text)
{
    spot.set_text(text);
    spot.measure();
}

} // namespace

// The list must not be empty, because the first piece supplies the icon, name and price;
// rebuild_goods skips empty kinds for this reason. The row keeps its own copy of the list, which
// sharing the pieces makes cheap.
SellShopScreen::GoodsUnit::GoodsUnit(Game& game, const std::vector<InventoryItemPtr>& items)
    : game_(game), items_(items)
{
    InventoryItem& first = *items_.front();
    icon_ = first.create_icon();
    sell_button_ =
        std::make_unique<kite::StringPushButton>(*this, std::string(), "root/button/shop", "root/button/shop/sell");
    sell_all_button_ =
        std::make_unique<kite::StringPushButton>(*this, std::string(), "root/button/shop", "root/button/shop/sell_all");
    name_text_ = black_text();
    count_text_ = black_text();
    price_text_ = black_text();
    sell_button_->set_on_pressed([this] { on_sell_one(); });
    sell_all_button_->set_on_pressed([this] { on_sell_all(); });
    if (icon_)
        icon_->play();
    kite::Skin& skin = kite::get_skin();
    show(*name_text_, skin.get_text(std::string("root/item_names/@") + first.name()));
    update_count_text();
    show(*price_text_,
         with_placeholder("root/shop_item/@price", L"%price%", format_number(unit_price(), "root/delimiter/@text")));
    // The table serves only to place the parts and work out the row's size. The icon may be null,
    // and then its cell is left unset.
    kite::CellTable table(kite::language_skin_path(), "root/shop_screens/sell_shop_screen/item_table");
    if (icon_)
        table.set_cell_spot(icon_.get(), "item_image");
    table.set_cell_control(sell_button_.get(), "action_1");
    table.set_cell_control(sell_all_button_.get(), "action_2");
    table.set_cell_spot(name_text_.get(), "item_name");
    table.set_cell_spot(count_text_.get(), "item_count");
    table.set_cell_spot(price_text_.get(), "item_price");
    table.layout();
    set_dimensions(table.size());
}

// The buttons go first, since their handlers capture this row.
SellShopScreen::GoodsUnit::~GoodsUnit()
{
    sell_all_button_.reset();
    sell_button_.reset();
    icon_.reset();
    items_.clear();
}

int SellShopScreen::GoodsUnit::unit_price() const
{
    const InventoryItem& first = *items_.front();
    return static_cast<int>(static_cast<float>(first.sell_price()) * game_.skills().factor("sell_goods") + 0.5f);
}

void SellShopScreen::GoodsUnit::update_count_text()
{
    show(*count_text_, with_placeholder("root/shop_item/@count", L"%count%", std::to_wstring(items_.size())));
}

void SellShopScreen::GoodsUnit::update_icon(float dt)
{
    if (icon_)
        icon_->update(dt);
}

// The price is taken before the piece is erased, because unit_price reads the front of the list.
// Selling the last piece only sets done_: the row's own button is still running this call, so the
// row must not be destroyed here.
void SellShopScreen::GoodsUnit::on_sell_one()
{
    if (items_.empty())
        return;
    kite::play_sound("data/sounds/sell_one", false, true);
    game_.change_money(unit_price());
    items_.front()->mark_removed();
    items_.erase(items_.begin());
    if (!items_.empty())
        update_count_text();
    else
        done_ = true;
    mark_dirty();
    game_.purge_removed_items();
}

// Three pieces at a unit price of 13 bring 39. The sum must come before the clear, which would
// leave unit_price no piece to read and a count of 0.
void SellShopScreen::GoodsUnit::on_sell_all()
{
    if (items_.empty())
        return;
    kite::play_sound("data/sounds/sell_all", false, true);
    // One rounded unit price for every piece, as the row shows it.
    game_.change_money(unit_price() * static_cast<int>(items_.size()));
    for (const InventoryItemPtr& item : items_)
        item->mark_removed();
    items_.clear();
    done_ = true;
    mark_dirty();
    game_.purge_removed_items();
}

void SellShopScreen::GoodsUnit::on_draw(Kite::Graphics* g)
{
    if (icon_)
        icon_->draw(g);
    name_text_->draw(g);
    count_text_->draw(g);
    price_text_->draw(g);
}

SellShopScreen::SellShopScreen(GameSession& host, const Trader& trader)
    : BFBasicScreen(dynamic_cast<kite::ScreenSystem*>(host.screen_system()), skin_key), host_(host), trader_(trader),
      step_(0.032f)
{
    // The frame time is in milliseconds and the step in seconds: 20 gives 0.02. Without an app the
    // step stays at 0.032.
    if (kite::App* app = host_.app())
        step_ = static_cast<float>(static_cast<std::uint64_t>(app->mFrameTime)) / 1000.0f;
    money_text_ = black_text();
    effect_ = std::make_unique<FaderPushScreenEffect>(this, host_.app(), 0.25f);
    update_money_text();
}

// Rows were added as children of the screen's control, so they are detached before their
// references are dropped.
SellShopScreen::~SellShopScreen()
{
    for (const auto& row : goods_)
        row->detach();
    goods_.clear();
    effect_.reset();
}

// The screen keeps ownership; the pointer is good only as long as the screen lives.
kite::PushScreenEffect* SellShopScreen::show_effect() { return effect_.get(); }

void SellShopScreen::on_activated()
{
    BFBasicScreen::on_activated();
    rebuild_goods();
}

// The rows are a snapshot: stock that changes elsewhere does not show until the next rebuild. Rows
// from the game's inventory come first, then the farm's if there is a current one. The game must
// exist by now.
void SellShopScreen::rebuild_goods()
{
    for (const auto& row : goods_)
        row->detach();
    goods_.clear();
    Game& game = *host_.game();
    Trader::Goods goods;
    const auto add_rows = [&] {
        for (const auto& [name, items] : goods) {
            if (items.empty())
                continue;
            auto row = boost::make_shared<GoodsUnit>(game, std::vector<InventoryItemPtr>(items.begin(), items.end()));
            goods_.push_back(row);
            control().add_child(*row);
        }
    };
    trader_.collect_goods(game.inventory(), goods);
    add_rows();
    if (const boost::shared_ptr<Vira> farm = game.current_vira()) {
        trader_.collect_goods(farm->inventory_manager(), goods);
        add_rows();
    }
    layout();
}

// The table is built anew each time, so cells follow the present order: if the second of three
// rows goes, the third moves from item_3 to item_2.
void SellShopScreen::layout()
{
    kite::CellTable table(kite::language_skin_path(), "root/shop_screens/table");
    for (std::size_t i = 0; i < goods_.size(); ++i)
        table.set_cell_control(goods_[i].get(), "item_" + std::to_string(i + 1));
    table.set_cell_spot(money_text_.get(), "money");
    table.layout();
}

// Finished rows are dropped here, outside their own button calls. Icons advance by the fixed step,
// not by measured time.
void SellShopScreen::on_calculate()
{
    BFBasicScreen::on_calculate();
    bool removed = false;
    for (auto it = goods_.begin(); it != goods_.end();) {
        if ((*it)->done()) {
            (*it)->detach();
            // erase returns the next row, so the iterator moves on by itself only in the other
            // branch.
            it = goods_.erase(it);
            removed = true;
        } else {
            (*it)->update_icon(step_);
            ++it;
        }
    }
    // One layout after the loop covers however many rows went in this step.
    if (removed) {
        layout();
        control().mark_dirty();
    }
}

void SellShopScreen::on_escape()
{
    if (kite::ScreenSystem* system = screen_system())
        system->pop_top();
}

void SellShopScreen::on_draw(Kite::Graphics* g)
{
    const int money = host_.game()->money();
    // The text is formatted again only when the amount changes. shown_money_ starts at -1, so a
    // first draw with 0 or more money also renews it.
    if (money != shown_money_) {
        shown_money_ = money;
        update_money_text();
    }
    money_text_->draw(g);
}

// Shows 0 while there is no game, which lets the constructor call it at any time.
void SellShopScreen::update_money_text()
{
    Game* game = host_.game();
    show(*money_text_, with_placeholder("root/shop_item/@money", L"%money%",
                                        format_number(game ? game->money() : 0, "root/delimiter/@text")));
}

} // namespace oxlin::brackenfold
