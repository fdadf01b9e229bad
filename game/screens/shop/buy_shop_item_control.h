#pragma once
// The shop's buy dialog for one entry: its picture, name, price text and description with a buy and a cancel
// button. The dialog changes nothing itself: it calls the actions its owner gives. The buy button stays hidden
// and disabled until a buy action is given (the panel gives one only while the money covers the price).
//
// So far the least the shop panel needs: the layout is a plain column (picture, texts, buttons) rather than the
// skin's rectangles.
#include <memory>
#include <string>

#include <boost/function.hpp>

#include "oxlin/kite/gui/controls/control.h"

namespace oxlin::kite {
class StringButton;
}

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
    const std::shared_ptr<Kite::Image>& image() const { return image_; }
    const std::wstring& name() const { return name_; }
    const std::wstring& price_text() const { return price_text_; }
    const std::wstring& description() const { return description_; }
    kite::StringButton& buy_button() { return *buy_button_; }
    kite::StringButton& cancel_button() { return *cancel_button_; }

private:
    std::shared_ptr<Kite::Image> image_;
    std::wstring name_;
    std::wstring price_text_;
    std::wstring description_;
    std::unique_ptr<kite::StringButton> buy_button_;
    std::unique_ptr<kite::StringButton> cancel_button_;
    boost::function<void()> on_buy_;
    boost::function<void()> on_cancel_;
};

} // namespace oxlin::brackenfold
