#include "game/screens/shop/buy_shop_item_control.h"

#include <algorithm>

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "oxlin/kite/gui/controls/string_button.h"
#include "oxlin/kite/gui/screens/events.h"

namespace oxlin::brackenfold {

namespace {

const int button_height = 30;
const int button_width = 100;

} // namespace

BuyShopItemControl::BuyShopItemControl(const std::shared_ptr<Kite::Image>& image, const std::wstring& name,
                                       const std::wstring& price_text, const std::wstring& description)
    : image_(image), name_(name), price_text_(price_text), description_(description)
{
    buy_button_ = std::make_unique<kite::StringButton>(*this, std::string(), "root/button/normal", nullptr);
    cancel_button_ = std::make_unique<kite::StringButton>(*this, std::string(), "root/button/normal", nullptr);
    buy_button_->set_text_key("root/button/buy/@label");
    cancel_button_->set_text_key("root/button/cancel/@label");
    const int picture_height = image_ ? image_->GetHeight() : 0;
    const int width = std::max(image_ ? image_->GetWidth() : 0, 2 * button_width + 30);
    const int bottom = picture_height + 10;
    buy_button_->set_dimensions(math::Dimensions2<int>(button_width, button_height));
    cancel_button_->set_dimensions(math::Dimensions2<int>(button_width, button_height));
    buy_button_->set_position(math::Point2<int>(width / 4 - button_width / 2, bottom));
    cancel_button_->set_position(math::Point2<int>(width / 4 * 3 - button_width / 2, bottom));
    set_dimensions(math::Dimensions2<int>(width, bottom + button_height));
    buy_button_->disable();
    buy_button_->hide();
}

BuyShopItemControl::~BuyShopItemControl()
{
    buy_button_.reset();
    cancel_button_.reset();
}

void BuyShopItemControl::set_on_buy(const boost::function<void()>& on_buy)
{
    on_buy_ = on_buy;
    buy_button_->set_visible(true);
    buy_button_->set_enabled(true);
    buy_button_->set_on_pressed([this] {
        const boost::function<void()> action = on_buy_;
        if (action)
            action();
    });
}

void BuyShopItemControl::set_on_cancel(const boost::function<void()>& on_cancel)
{
    on_cancel_ = on_cancel;
    cancel_button_->set_on_pressed([this] {
        const boost::function<void()> action = on_cancel_;
        if (action)
            action();
    });
}

kite::EventFilterResult BuyShopItemControl::wants_event(const kite::events::Event& event)
{
    return dynamic_cast<const kite::PositionEvent*>(&event) != nullptr ||
           dynamic_cast<const kite::SelectPressEvent*>(&event) != nullptr ||
           dynamic_cast<const kite::KeyPressEvent*>(&event) != nullptr;
}

kite::EventHandleResult BuyShopItemControl::on_event(const kite::events::Event& event)
{
    if (const auto* key = dynamic_cast<const kite::KeyPressEvent*>(&event)) {
        // Copies: either action may close the balloon that owns this dialog.
        if (key->key_code() == 27) {
            const boost::function<void()> action = on_cancel_;
            if (action)
                action();
        } else if (key->key_code() == 13 && buy_button_->is_enabled()) {
            const boost::function<void()> action = on_buy_;
            if (action)
                action();
        }
    }
    return true;
}

void BuyShopItemControl::on_draw(Kite::Graphics* g)
{
    if (image_)
        g->DrawImage(image_.get(), (dimensions().width - image_->GetWidth()) / 2, 0);
}

} // namespace oxlin::brackenfold
