#pragma once
// The shop's buy dialog for one entry: its picture, name, price text and description with a buy and a cancel
// button. The dialog changes nothing itself: it calls the actions its owner gives. The buy button stays hidden
// and disabled until a buy action is given (the panel gives one only while the money covers the price).
//
// The layout follows "root/buy_shop_item_screen/": the picture is centred in "image_rect", the name and the price
// stand at "item_name_text" and "item_price_text", and the description starts at "item_desc_text". The widest of
// name, price and description sets the dialog's width, so a long name pushes the buttons outwards; the
// description's left offset is kept as a margin on the right too. The buttons, with the pictures of "buy" and
// "cancel", stand 10 pixels below the description at a quarter and three quarters of the width. The texts take
// the colours "name_color", "price_color" and "text_color", dark on the balloon's cream.
//
// The dialog is modal inside its balloon: it marks every event that reaches it handled.
#include <memory>
#include <string>

#include <boost/function.hpp>

#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot.h"

namespace Kite {
class Font;
class MemoryImage;
} // namespace Kite

namespace oxlin::brackenfold {

class BuyShopItemControl : public kite::Control {
public:
    BuyShopItemControl(const std::shared_ptr<Kite::Image>& image, const std::wstring& name,
                       const std::wstring& price_text, const std::wstring& description);
    ~BuyShopItemControl() override;

    kite::EventFilterResult wants_event(const kite::events::Event& event) override;
    kite::EventHandleResult on_event(const kite::events::Event& event) override;
    void on_draw(Kite::Graphics* g) override;

    // Shows and enables the buy button with the action.
    void set_on_buy(const boost::function<void()>& on_buy);
    void set_on_cancel(const boost::function<void()>& on_cancel);

    bool has_buy_action() const { return static_cast<bool>(on_buy_); }
    // The picture the entry gave, and the copy the dialog draws (empty when it was not a memory image).
    const std::shared_ptr<Kite::Image>& image() const { return image_; }
    const std::shared_ptr<Kite::MemoryImage>& picture() const { return picture_; }
    const std::wstring& name() const { return name_; }
    const std::wstring& price_text() const { return price_text_; }
    const std::wstring& description() const { return description_.text(); }
    const kite::TextSpot& description_spot() const { return description_; }
    const math::Point2<int>& name_position() const { return name_position_; }
    const math::Point2<int>& price_position() const { return price_position_; }
    const math::Point2<int>& image_position() const { return image_position_; }
    const math::Dimensions2<int>& image_dimensions() const { return image_dimensions_; }
    kite::StringButton& buy_button() { return *buy_button_; }
    kite::StringButton& cancel_button() { return *cancel_button_; }
    const Kite::Color& name_color() const { return name_color_; }
    const Kite::Color& price_color() const { return price_color_; }

private:
    // Calls a copy: the action may close the balloon that owns this dialog.
    static void run(const boost::function<void()>& action);
    void draw_centred(Kite::Graphics* g, const std::shared_ptr<Kite::Font>& font, const std::wstring& text,
                      const math::Point2<int>& at, const Kite::Color& color);

    std::shared_ptr<Kite::Image> image_;
    std::shared_ptr<Kite::MemoryImage> picture_;
    math::Point2<int> image_position_;
    math::Dimensions2<int> image_dimensions_;
    std::shared_ptr<Kite::Font> name_font_;
    std::wstring name_;
    math::Point2<int> name_position_;
    std::shared_ptr<Kite::Font> price_font_;
    std::wstring price_text_;
    math::Point2<int> price_position_;
    kite::TextSpot description_;
    Kite::Color name_color_;
    Kite::Color price_color_;
    std::unique_ptr<kite::StringButton> buy_button_;
    std::unique_ptr<kite::StringButton> cancel_button_;
    boost::function<void()> on_cancel_;
    boost::function<void()> on_buy_;
};

} // namespace oxlin::brackenfold
