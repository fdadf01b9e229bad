#pragma once
// The confirmation dialog for selling one plant from a ridge: the plant's picture, its name and price, a sell and
// a cancel button. The owner gives the texts and what selling and cancelling do; Escape cancels and Enter sells
// while the sell button is enabled. The dialog takes every mouse event and key that reaches it, so nothing under
// its balloon reacts meanwhile.
#include <memory>
#include <string>

#include <boost/function.hpp>

#include "oxlin_kite/gui/controls/control.h"

namespace Kite {
class Font;
}

namespace oxlin::kite {
class StringPushButton;
}

namespace oxlin::brackenfold {

class SellShopVegetation : public kite::Control {
public:
    SellShopVegetation(const std::shared_ptr<Kite::Image>& image, const std::wstring& name, const std::wstring& price);
    ~SellShopVegetation() override;

    kite::EventFilterResult wants_event(const kite::events::Event& event) override;
    kite::EventHandleResult on_event(const kite::events::Event& event) override;
    void on_draw(Kite::Graphics* g) override;

    void set_on_sell(const boost::function<void()>& on_sell);
    void set_on_cancel(const boost::function<void()>& on_cancel);

    kite::StringPushButton& sell_button() { return *sell_button_; }
    kite::StringPushButton& cancel_button() { return *cancel_button_; }
    const math::Point2<int>& name_position() const { return name_position_; }
    const math::Point2<int>& price_position() const { return price_position_; }
    const std::wstring& name_text() const { return name_; }
    const std::wstring& price_text() const { return price_; }

private:
    void draw_centred(Kite::Graphics* g, Kite::Font* font, const std::wstring& text, const math::Point2<int>& at);

    std::shared_ptr<Kite::Image> image_;
    math::Point2<int> image_position_;
    math::Dimensions2<int> image_size_;
    std::shared_ptr<Kite::Font> name_font_;
    std::wstring name_;
    math::Point2<int> name_position_;
    std::shared_ptr<Kite::Font> price_font_;
    std::wstring price_;
    math::Point2<int> price_position_;
    std::unique_ptr<kite::StringPushButton> sell_button_;
    std::unique_ptr<kite::StringPushButton> cancel_button_;
    boost::function<void()> on_sell_;
    boost::function<void()> on_cancel_;
};

} // namespace oxlin::brackenfold
