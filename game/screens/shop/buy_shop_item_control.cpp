/*
 * Shows one shop item with its picture, name, price and description above a buy and a cancel
 * button. The constructor measures the texts and fixes the whole layout once, and on_draw only
 * uses the stored positions. Buying stays unavailable until set_on_buy supplies an action. Button
 * presses and keys both reach the stored actions through run.
 */
#include "game/screens/shop/buy_shop_item_control.h"

#include <algorithm>

#include "game/services/needed_font.h"
#include "appframework/fonts/font.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "kite_base/properties/kite_property_holder.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

namespace {

const std::string layout_path = "root/buy_shop_item_screen/";

// A missing font counts as zero width, so it does not affect the layout.
int width_of(const std::shared_ptr<Kite::Font>& font, const std::wstring& text)
{
    return font ? font->StringWidth(text) : 0;
}

} // namespace

BuyShopItemControl::BuyShopItemControl(const std::shared_ptr<Kite::Image>& image, const std::wstring& name,
                                       const std::wstring& price_text, const std::wstring& description)
    : image_(image), name_(name), price_text_(price_text)
{
    // Only a MemoryImage is copied for drawing. With another image type, or null, picture_ stays
    // empty and on_draw leaves the picture out.
    if (const auto* memory = dynamic_cast<const Kite::MemoryImage*>(image.get()))
        picture_ = std::make_shared<Kite::MemoryImage>(*memory);
    kite::Skin& skin = kite::get_skin();
    const std::string style = "root/button_styles/normal_small";
    buy_button_ = std::make_unique<kite::StringButton>(*this, layout_path + "buy", style, nullptr);
    cancel_button_ = std::make_unique<kite::StringButton>(*this, layout_path + "cancel", style, nullptr);
    buy_button_->set_text(skin.get_text("root/button/buy/@label"));
    cancel_button_->set_text(skin.get_text("root/button/cancel/@label"));
    // Read once, as the tutorial balloon reads its own.
    kite::KitePropertyHolder properties("root/buy_shop_item_screen", kite::lang_property_manager_id);
    name_color_ = properties.get_color("name_color", Kite::Color(60, 40, 15));
    price_color_ = properties.get_color("price_color", Kite::Color(60, 40, 15));
    const Kite::Color text_color = properties.get_color("text_color", Kite::Color(40, 30, 10));

    image_position_ = skin.get_position(layout_path + "image_rect");
    image_dimensions_ = skin.get_dimensions(layout_path + "image_rect");
    name_font_ = needed_font("root/font/default");
    price_font_ = needed_font("root/font/default");
    name_position_ = skin.get_position(layout_path + "item_name_text");
    price_position_ = skin.get_position(layout_path + "item_price_text");
    const math::Point2<int> desc_position = skin.get_position(layout_path + "item_desc_text");
    const math::Dimensions2<int> desc_size = skin.get_dimensions(layout_path + "item_desc_text");

    // The widest of name, price and description sets the column. With widths 180, 60 and 240 and a
    // description at x 20, width is 240 and both captions centre on 140.
    const int width = std::max({width_of(name_font_, name_), width_of(price_font_, price_text_), desc_size.width});
    const int centre = desc_position.x + width / 2;
    name_position_.x = centre;
    price_position_.x = centre;

    description_.set_position(desc_position);
    description_.set_dimensions(math::Dimensions2<int>(width, desc_size.height));
    description_.set_font(needed_font("root/font/default_text"));
    description_.set_text(description);
    description_.set_color(text_color);
    // Must come before bottom is computed, since the height of the fitted text decides where the
    // buttons go.
    description_.fit_dimensions_to_text();

    // Repeats the left margin on the right: 20 + 240 + 20 gives 280. A negative x adds no margin.
    const int right = desc_position.x + width + std::max(0, desc_position.x);
    const int bottom = desc_position.y + description_.dimensions().height;
    const math::Dimensions2<int> buy_size = buy_button_->dimensions();
    const math::Dimensions2<int> cancel_size = cancel_button_->dimensions();
    // The buttons centre on one and three quarters of the width: for 280 that is 70 and 210, so a
    // button 80 wide starts at 30 or 170.
    buy_button_->set_position(math::Point2<int>(right / 4 - buy_size.width / 2, bottom + 10));
    cancel_button_->set_position(math::Point2<int>((right / 4) * 3 - cancel_size.width / 2, bottom + 10));
    set_dimensions(math::Dimensions2<int>(right, bottom + 10 + std::max(buy_size.height, cancel_size.height)));
    // Disabled as well as hidden, because the key handler tests is_enabled() before it buys.
    buy_button_->disable();
    buy_button_->hide();
}

BuyShopItemControl::~BuyShopItemControl()
{
    on_buy_.clear();
    on_cancel_.clear();
    buy_button_.reset();
    cancel_button_.reset();
    price_font_.reset();
    name_font_.reset();
    picture_.reset();
    image_.reset();
}

// Calls a copy, because the action may replace the stored function or destroy this control while
// it runs. Nothing of the control is touched after the call, and an empty action is skipped.
void BuyShopItemControl::run(const boost::function<void()>& action)
{
    const boost::function<void()> copy = action;
    if (copy)
        copy();
}

// The button's handler reads on_buy_ when pressed, so a later call replaces the action. An empty
// function still shows the button, but pressing it does nothing.
void BuyShopItemControl::set_on_buy(const boost::function<void()>& on_buy)
{
    on_buy_ = on_buy;
    buy_button_->set_visible(true);
    buy_button_->set_enabled(true);
    buy_button_->set_on_pressed([this] { run(on_buy_); });
}

void BuyShopItemControl::set_on_cancel(const boost::function<void()>& on_cancel)
{
    on_cancel_ = on_cancel;
    cancel_button_->set_on_pressed([this] { run(on_cancel_); });
}

kite::EventFilterResult BuyShopItemControl::wants_event(const kite::events::Event& event)
{
    return dynamic_cast<const kite::PositionEvent*>(&event) != nullptr ||
           dynamic_cast<const kite::SelectPressEvent*>(&event) != nullptr ||
           dynamic_cast<const kite::KeyPressEvent*>(&event) != nullptr;
}

// Escape (27) cancels and Enter (13) buys, the latter only while the button is enabled and an
// action is set. Cursor events also return true, though nothing is done with them.
kite::EventHandleResult BuyShopItemControl::on_event(const kite::events::Event& event)
{
    if (const auto* key = dynamic_cast<const kite::KeyPressEvent*>(&event)) {
        if (key->key_code() == 27)
            run(on_cancel_);
        else if (key->key_code() == 13 && buy_button_->is_enabled() && on_buy_)
            run(on_buy_);
    }
    return true;
}

// Takes the middle of the text in x and its top in y. DrawString wants the baseline, hence the
// ascent; a text 100 wide at x 140 starts at 90.
void BuyShopItemControl::draw_centred(Kite::Graphics* g, const std::shared_ptr<Kite::Font>& font,
                                      const std::wstring& text, const math::Point2<int>& at, const Kite::Color& color)
{
    if (!font)
        return;
    const Kite::Rect clip(0, 0, dimensions().width, dimensions().height);
    font->DrawString(g, at.x - font->StringWidth(text) / 2, at.y + font->GetAscent(), text, color, clip);
}

void BuyShopItemControl::on_draw(Kite::Graphics* g)
{
    if (picture_) {
        // The picture is cropped, not scaled: 100 x 40 in a 64 x 64 area draws its left 64
        // columns, moved down by (64 - 40) / 2 = 12.
        const int w = std::min(picture_->GetWidth(), image_dimensions_.width);
        const int h = std::min(picture_->GetHeight(), image_dimensions_.height);
        g->DrawImage(picture_.get(), (image_dimensions_.width - w) / 2 + image_position_.x,
                     (image_dimensions_.height - h) / 2 + image_position_.y, Kite::Rect(0, 0, w, h));
    }
    draw_centred(g, name_font_, name_, name_position_, name_color_);
    draw_centred(g, price_font_, price_text_, price_position_, price_color_);
    description_.draw(g);
}

} // namespace oxlin::brackenfold
