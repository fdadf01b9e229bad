/*
 * Lays out and runs a dialog with a picture, two centred lines of text and two buttons. The
 * constructor works out the whole layout once, from the skin and the width of the texts; on_draw
 * only reads the result, so a changed text would need a new layout. Each action is held twice:
 * inside its button's handler for presses, and in a member for the keyboard path in on_event. The
 * two setters write both copies and so keep mouse and keyboard in step.
 */
#include "game/screens/shop/sell_shop_vegetation.h"

#include <algorithm>

#include "appframework/fonts/font.h"
#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"

namespace oxlin::brackenfold {

namespace {

const std::string prefix = "root/buy_shop_item_screen/";

int text_width(const std::shared_ptr<Kite::Font>& font, const std::wstring& text)
{
    return font ? font->StringWidth(text) : 0;
}

} // namespace

SellShopVegetation::SellShopVegetation(const std::shared_ptr<Kite::Image>& image, const std::wstring& name,
                                       const std::wstring& price)
    : image_(image), name_(name), price_(price)
{
    sell_button_ =
        std::make_unique<kite::StringPushButton>(*this, std::string(), "root/button/normal", "root/button/sell");
    cancel_button_ =
        std::make_unique<kite::StringPushButton>(*this, std::string(), "root/button/normal", "root/button/cancel");
    int buttons_y_offset = 20;
    {
        kite::KitePropertyHolder holder("root/sell_controll", kite::lang_property_manager_id);
        buttons_y_offset = holder.get_int("buttons_y_offset", 20);
    }
    kite::Skin& skin = kite::get_skin();
    image_position_ = skin.get_position(prefix + "image_rect");
    image_size_ = skin.get_dimensions(prefix + "image_rect");
    name_font_ = skin.font("root/shop_large/font");
    name_position_.y = skin.get_position(prefix + "item_name_text").y;
    price_font_ = skin.font("root/shop_medium/font");
    price_position_.y = skin.get_position(prefix + "item_price_text").y;

    // The text column starts 20 pixels right of the picture and is as wide as the wider text. With
    // the picture at x 10, 100 wide, and texts of 80 and 50, left is 130, right is 210 and both
    // texts centre on 170. A missing font counts as width 0.
    const int left = image_position_.x + image_size_.width + 20;
    const int right = left + std::max(text_width(name_font_, name_), text_width(price_font_, price_));
    name_position_.x = price_position_.x = left + (right - left) / 2;
    const int bottom = price_position_.y + (price_font_ ? price_font_->GetHeight() : 0);
    const int half = buttons_y_offset / 2;
    const math::Dimensions2<int> sell = sell_button_->dimensions();
    const math::Dimensions2<int> cancel = cancel_button_->dimensions();
    // The button centres stand at one and three quarters of the width. With right 210 and buttons
    // 40 wide, the integer division gives 52 and 156, so they start at 32 and 136.
    sell_button_->set_position(math::Point2<int>(right / 4 - sell.width / 2, bottom + half));
    cancel_button_->set_position(math::Point2<int>((right / 4) * 3 - cancel.width / 2, bottom + half));
    set_dimensions(math::Dimensions2<int>(right, bottom + half + std::max(sell.height, cancel.height)));
}

SellShopVegetation::~SellShopVegetation()
{
    // The buttons were constructed with a reference to this control, so they go while it is still
    // whole.
    on_sell_.clear();
    on_cancel_.clear();
    cancel_button_.reset();
    sell_button_.reset();
}

void SellShopVegetation::set_on_sell(const boost::function<void()>& on_sell)
{
    // The handler holds its own copy of the action, so it does not read on_sell_; an empty
    // function makes the press do nothing.
    sell_button_->set_on_pressed([on_sell] {
        if (on_sell)
            on_sell();
    });
    on_sell_ = on_sell;
}

void SellShopVegetation::set_on_cancel(const boost::function<void()>& on_cancel)
{
    cancel_button_->set_on_pressed([on_cancel] {
        if (on_cancel)
            on_cancel();
    });
    on_cancel_ = on_cancel;
}

kite::EventFilterResult SellShopVegetation::wants_event(const kite::events::Event& event)
{
    // A dynamic_cast of a pointer gives null for another event type, so events outside these three
    // kinds are declined.
    return dynamic_cast<const kite::PositionEvent*>(&event) != nullptr ||
           dynamic_cast<const kite::SelectPressEvent*>(&event) != nullptr ||
           dynamic_cast<const kite::KeyPressEvent*>(&event) != nullptr;
}

kite::EventHandleResult SellShopVegetation::on_event(const kite::events::Event& event)
{
    // Position and press events skip this block and are simply taken. Cancelling has no enabled
    // test, while Enter respects a disabled sell button.
    if (const auto* key = dynamic_cast<const kite::KeyPressEvent*>(&event)) {
        // Copies: the action may drop the dialog. A key before the owner set its actions does nothing.
        if (key->key_code() == 27 && on_cancel_) {
            const boost::function<void()> on_cancel = on_cancel_;
            on_cancel();
        } else if (key->key_code() == 13 && on_sell_ && sell_button_->is_enabled()) {
            const boost::function<void()> on_sell = on_sell_;
            on_sell();
        }
    }
    // No member is read after an action has run, which matters because the dialog may be gone by
    // now. Keys without an action are taken too.
    return true;
}

void SellShopVegetation::draw_centred(Kite::Graphics* g, Kite::Font* font, const std::wstring& text,
                                      const math::Point2<int>& at)
{
    if (!font)
        return;
    const Kite::Rect no_clip(-100000, -100000, 200000, 200000);
    // The point is the top centre of the text: half the width is taken off x, and the ascent moves
    // y from the top to the baseline. A text 60 wide at x 170 starts at 140.
    font->DrawString(g, at.x - font->StringWidth(text) / 2, at.y + font->GetAscent(), text, Kite::Color(255, 255, 0),
                     no_clip);
}

void SellShopVegetation::on_draw(Kite::Graphics* g)
{
    if (image_) {
        // Each side is limited on its own, so a small picture is not enlarged and a large one may
        // lose its proportions. A 50 by 200 picture in a 100 by 80 area is drawn 50 by 80, shifted
        // 25 to the right.
        const int w = std::min(image_->GetWidth(), image_size_.width);
        const int h = std::min(image_->GetHeight(), image_size_.height);
        g->DrawImage(image_.get(), image_position_.x + (image_size_.width - w) / 2,
                     image_position_.y + (image_size_.height - h) / 2, w, h);
    }
    draw_centred(g, name_font_.get(), name_, name_position_);
    draw_centred(g, price_font_.get(), price_, price_position_);
}

} // namespace oxlin::brackenfold
