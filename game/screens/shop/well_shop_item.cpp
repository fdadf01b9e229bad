/*
 * Offers the farm's well for sale, drawing it with its pail over the farm picture. refresh() reads
 * the well and pail names from the farm's document and from them loads the texts, price, pictures
 * and positions, and finds out whether the game already owns the well. Hovering starts two tweens,
 * one for opacity and one for the pail's fill, which update() advances and draw() shows.
 * attach_control() builds the button that opens the buy dialog, and buy() takes the money, adds
 * the item and sets busy_, after which the well stays opaque and further purchases are refused.
 */
#include "game/screens/shop/well_shop_item.h"

#include <algorithm>
#include <cstdlib>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/services/game_documents.h"
#include "game/services/resource_manager.h"
#include "game/screens/common/number_format.h"
#include "game/screens/common/controls_holder.h"
#include "game/screens/shop/shop_control.h"
#include "game/session/game.h"
#include "game/screens/shop/storage_pictures.h"
#include "game/vira/change_capacity_object.h"
#include "game/vira/obstacle.h"
#include "game/vira/vira.h"
#include "oxlin/core/log.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/skins/placeholder_map.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/sound/sound_api.h"
#include "kite_base/xml/pugi_xml_node_reader.h"

namespace oxlin::brackenfold {

namespace {

std::string control_path(Game* game)
{
    return "root/locations/" + game->location_name() + "/shop_control/click_obj_buttons/well";
}

// A private copy of the picture for the pixel test; null without a picture.
std::unique_ptr<Kite::MemoryImage> mask_of(Kite::Image* image)
{
    if (!image)
        return nullptr;
    auto mask = std::make_unique<Kite::MemoryImage>();
    mask->Create(image->GetWidth(), image->GetHeight());
    mask->Clear();
    Kite::Graphics g(mask.get());
    g.DrawImage(image, 0, 0);
    return mask;
}

// Stops the tween where it is and moves it from there to the target within the duration.
void restart(LinearTween& tween, float target, float duration)
{
    // The value is read before finish() and put back after it, so the new run starts from what is
    // on screen, whatever finish() leaves behind.
    const float value = tween.value();
    tween.finish();
    tween.set(value);
    tween.start(target, duration);
}

} // namespace

// Starting from the current money keeps the first update() from taking it for a change.
WellShopItem::WellShopItem(Game* game) : game_(game), last_money_(game->money())
{
    alpha_.reset(1.0f);
    fill_.reset(0.0f);
}

WellShopItem::~WellShopItem()
{
    // The layout, label and button were built on the panel, so they go first; the panel then
    // leaves its parent before it is released. There is no panel if attach_control() found the
    // well already owned.
    well_mask_.reset();
    pail_mask_.reset();
    layout_.reset();
    price_label_.reset();
    button_.reset();
    if (button_panel_)
        button_panel_->detach();
    button_panel_.reset();
    pail_.reset();
}

ShopItemPtr WellShopItem::clone() const { return boost::make_shared<WellShopItem>(game_); }

std::shared_ptr<Kite::Image> WellShopItem::image() const { return dialog_image_; }

void WellShopItem::refresh()
{
    const boost::shared_ptr<Vira> farm = game_->current_vira();
    const pugi::xml_node node = location_document(farm->name()).node("vira/well_object");
    const std::string well_name = node.attribute("well").value();
    const std::string pail_name = node.attribute("pail").value();

    kite::Skin& skin = kite::get_skin();
    description_ = skin.get_text("root/shop_screen_vira/desc/@" + well_name);
    name_ = skin.get_text("root/item_names/@" + well_name);
    well_item_.load_kind(well_name);
    price_ = buy_price(game_, well_item_.price());
    InventoryManager* holder = game_->inventory_manager(&well_item_);
    busy_ = holder && holder->count(&well_item_) > 0;

    const boost::shared_ptr<Obstacle> obstacle = farm->dynamic_obstacle(well_name);
    // The masks were cut from the old pictures; hit_test() makes new ones when next needed.
    well_mask_.reset();
    pail_mask_.reset();
    placed_ = obstacle != nullptr;
    if (obstacle) {
        well_image_ = skin.image("root/obstacles/" + well_name);
        // The drawing corner is the obstacle's position plus its image offset: (100, 50) with
        // offset (-10, -20) gives (90, 30).
        well_position_ =
            obstacle->position() + math::Vector2<int>(obstacle->image_offset().x, obstacle->image_offset().y);
    } else {
        // Without the obstacle the well has no place on the farm: the entry shows nothing and is not offered.
        well_image_.reset();
        error_log << "shop: the farm " << farm->name() << " has no dynamic obstacle \"" << well_name
                  << "\" for its well" << std::endl;
    }
    // 0.5 is also the level on_hover_leave() returns to, so an unowned well looks the same before
    // and after a hover.
    if (!busy_)
        alpha_.reset(0.5f);

    const std::shared_ptr<Kite::Image> picture = skin.image("root/" + pail_name + "/pail");
    const std::shared_ptr<Kite::Image> water = skin.image("root/" + pail_name + "/water");
    const std::shared_ptr<Kite::Image> mask = skin.image("root/" + pail_name + "/mask");
    pail_ = std::make_unique<ChangeCapacityObject>(picture, water.get(), mask.get(), well_item_.pail_height());
    pail_position_ = skin.get_position("root/game_screen/well_ctrl/" + pail_name);
    make_dialog_image();
}

void WellShopItem::make_dialog_image()
{
    const int well_width = well_image_ ? well_image_->GetWidth() : 0;
    const int well_height = well_image_ ? well_image_->GetHeight() : 0;
    const math::Dimensions2<int> pail_size = pail_->size();
    const math::Point2<int> saved_well = well_position_;
    const math::Point2<int> saved_pail = pail_position_;
    int width = pail_size.width;
    int height = pail_size.height;
    // Here the pail keeps its place relative to the well. With the well at (100, 200) sized 80 by
    // 60 and the pail at (170, 230) sized 20 by 30, the canvas is 90 by 60 and the pail is drawn
    // at (70, 30).
    if (game_->location_name() == "location_1") {
        width = std::max(well_width, std::abs(pail_position_.x + pail_size.width - well_position_.x));
        height = std::max(well_height, std::abs(pail_position_.y + pail_size.height - well_position_.y));
        pail_position_ = math::Point2<int>(pail_position_.x - well_position_.x, pail_position_.y - well_position_.y);
        well_position_ = math::Point2<int>(0, 0);
    } else {
        // Both pictures start at the corner of a canvas the size of the pail, so whatever of the
        // well reaches past that is cut off.
        well_position_ = math::Point2<int>(0, 0);
        pail_position_ = math::Point2<int>(0, 0);
    }
    dialog_image_ = std::make_shared<Kite::MemoryImage>();
    dialog_image_->Create(width, height);
    dialog_image_->Clear();

    // draw() works from the members, so they are set for an opaque well with a full pail and put
    // back afterwards; a return added in between would leave the entry in that state.
    const float alpha = alpha_.value();
    const float fill = pail_->fill();
    const bool busy = busy_;
    alpha_.set(1.0f);
    pail_->set_fill(1.0f);
    busy_ = true;
    {
        Kite::Graphics g(dialog_image_.get());
        draw(&g);
    }
    well_position_ = saved_well;
    pail_position_ = saved_pail;
    alpha_.set(alpha);
    pail_->set_fill(fill);
    busy_ = busy;
}

void WellShopItem::draw(Kite::Graphics* g)
{
    if (!pail_)
        return;
    if (alpha_.value() == 1.0f) {
        if (well_image_)
            g->DrawImage(well_image_.get(), well_position_.x, well_position_.y);
        const math::Point2<int> at = pail_->position();
        // The pail's own position is borrowed for the drawing and then restored, here and in the
        // translucent case below.
        pail_->set_position(pail_position_);
        pail_->draw(g);
        pail_->set_position(at);
        return;
    }
    // Adding 0.5 rounds to the nearest step: 0.5 * 255 + 0.5 = 128.
    const int a = static_cast<int>(alpha_.value() * 255.0f + 0.5f);
    const Kite::Color old_color = g->GetColor();
    const bool old_colorize = g->GetColorizeImages();
    g->SetColor(Kite::Color(255, 255, 255, a));
    g->SetColorizeImages(true);
    if (well_image_)
        g->DrawImage(well_image_.get(), well_position_.x, well_position_.y);
    g->SetColor(old_color);
    g->SetColorizeImages(old_colorize);
    const math::Point2<int> at = pail_->position();
    pail_->set_position(pail_position_);
    draw_translucent(g, *pail_, a);
    pail_->set_position(at);
}

bool WellShopItem::update(float dt)
{
    if (pail_)
        pail_->set_fill(fill_.value());
    bool redraw = fill_.update(dt);
    // Joining the two updates with || would stop the opacity whenever the fill is moving. For an
    // owned well the opacity stays put.
    if (!busy_ && alpha_.update(dt))
        redraw = true;
    if (game_->money() != last_money_) {
        if (button_panel_ && layout_)
            choose_background();
        last_money_ = game_->money();
    }
    return redraw;
}

void WellShopItem::on_hover_enter()
{
    // Durations shrink with the distance left, so the speed is the same wherever the hover starts:
    // from 0.5 the opacity takes 0.1, from 0.75 it takes 0.05.
    if (!busy_)
        restart(alpha_, 1.0f, (1.0f - alpha_.value()) * 0.2f);
    restart(fill_, 1.0f, (1.0f - fill_.value()) * 0.1f);
}

void WellShopItem::on_hover_leave()
{
    if (!busy_)
        restart(alpha_, 0.5f, (alpha_.value() - 0.5f) * 1.0f);
    restart(fill_, 0.0f, fill_.value() * 0.5f);
}

bool WellShopItem::hit_test(const math::Point2<int>& point)
{
    if (well_image_ && !well_mask_)
        well_mask_ = mask_of(well_image_.get());
    if (well_mask_ &&
        !is_pixel_transparent(*well_mask_, math::Point2<int>(point.x - well_position_.x, point.y - well_position_.y)))
        return true;
    if (pail_) {
        // The pail is drawn at (0, 0) with the fill it has at the first test that gets this far,
        // and that shape is kept until the next refresh().
        if (!pail_mask_) {
            pail_mask_ = std::make_unique<Kite::MemoryImage>();
            pail_mask_->Create(pail_->size().width, pail_->size().height);
            pail_mask_->Clear();
            Kite::Graphics g(pail_mask_.get());
            const math::Point2<int> at = pail_->position();
            pail_->set_position(math::Point2<int>(0, 0));
            pail_->draw(&g);
            pail_->set_position(at);
        }
        return !is_pixel_transparent(*pail_mask_,
                                     math::Point2<int>(point.x - pail_position_.x, point.y - pail_position_.y));
    }
    return false;
}

// Besides answering, this queues the tutorial entry for the location, but just when the well is
// offered. placed_ is set by refresh(), so before that the answer is no. Ownership is not tested
// here.
bool WellShopItem::is_available(Game* game)
{
    const boost::shared_ptr<Vira> farm = game->current_vira();
    bool available = game->has_mark("shop_well") && farm && farm->buy_well_enabled();
    // A farm without the well's obstacle has nowhere to show the well.
    if (available && !placed_)
        available = false;
    if (available && !game->location_name().empty())
        game->tutorial_manager().enqueue("shop_" + game->location_name(), "well");
    return available;
}

void WellShopItem::choose_background()
{
    const char* key = game_->money() >= price_ ? "buy_img" : "cant_buy_img";
    button_panel_->set_image(shop_image(layout_->get_string(key, "")));
}

void WellShopItem::attach_control(ShopControl* control)
{
    if (busy_)
        return;
    shop_control_ = control;
    const std::string path = control_path(game_);
    button_panel_ = std::make_shared<ControlsHolder>();
    control->add_child(*button_panel_);
    layout_ = std::make_unique<kite::PropertyControlHolder>(button_panel_.get(), path, kite::lang_property_manager_id);
    choose_background();
    button_ =
        std::make_shared<kite::StringButton>(*button_panel_, path + "/button", "root/button_styles/shop", nullptr);
    button_->set_text_key("root/button/buy_well/@label");
    price_label_ = std::make_shared<kite::TextSpotProp>(button_panel_.get(), path + "/price", "");
    price_label_->spot()->set_rect_alignment_hor(1);
    kite::PlaceholderMap<wchar_t> map;
    map.set(L"%price%", format_number(price_, "root/delimiter/@text"));
    price_label_->spot()->set_text(kite::get_skin().get_formatted_text("root/shop_screen_vira/price/@text", map));
    button_panel_->add_control(button_);
    button_panel_->add_spot(price_label_->spot());
    button_panel_->fit_dimensions_to_image();
    const math::Point2<int> at = button_->absolute_position();
    const math::Dimensions2<int> size = button_->dimensions();
    // The centre is worked out once, after the panel has taken its picture's size, and the press
    // handler keeps that copy: a button at (300, 200) sized 80 by 30 opens the dialog at (340,
    // 215).
    const math::Point2<int> centre(at.x + size.width / 2, at.y + size.height / 2);
    button_->set_on_pressed([this, centre] {
        if (shop_control_)
            shop_control_->open_buy_dialog(this, centre);
    });
    layout_->set_dimensions(button_panel_->dimensions());
}

void WellShopItem::buy()
{
    // A second purchase or too little money ends here without effect; exactly the price is enough.
    if (busy_ || game_->money() < price_)
        return;
    kite::play_sound("data/sounds/well_buy", false, true);
    game_->change_money(-price_);
    game_->add_item(well_item_.clone());
    busy_ = true;
    alpha_.reset(1.0f);
    if (button_panel_)
        button_panel_->hide();
}

} // namespace oxlin::brackenfold
