#include "game/screens/shop/buy_vegetation_control.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/items/vegetation.h"
#include "game/session/game.h"
#include "game/shop/shop_item.h"
#include "game/vira/vira.h"
#include "oxlin/kite/gui/screens/events.h"

namespace oxlin::brackenfold {

BuyVegetationControl::BuyVegetationControl(Vira* vira, const OnBuy& on_buy, const boost::function<void()>& on_close)
    : on_buy_(on_buy), on_close_(on_close)
{
    Game* game = vira->game();
    int x = 0;
    int tallest = 0;
    for (const std::string& name : vira->buyable_vegetations()) {
        Column column;
        column.seedling = boost::make_shared<Vegetation>();
        column.seedling->set_kind(name);
        column.price = buy_price(game, column.seedling->price());
        column.affordable = game->money() >= column.price;
        if (const auto& picture = column.seedling->image()) {
            column.width = picture->GetWidth();
            column.height = picture->GetHeight();
        }
        column.x = x;
        x += column.width + 5;
        tallest = std::max(tallest, column.height);
        columns_.push_back(column);
    }
    for (Column& column : columns_)
        column.y = tallest - column.height;
    set_position(math::Point2<int>(0, 0));
    set_dimensions(math::Dimensions2<int>(columns_.empty() ? 0 : x - 5, tallest));
}

BuyVegetationControl::~BuyVegetationControl()
{
    on_buy_.clear();
    on_close_.clear();
    hovered_ = nullptr;
    columns_.clear();
}

kite::EventFilterResult BuyVegetationControl::wants_event(const kite::events::Event& event)
{
    return dynamic_cast<const kite::PositionEvent*>(&event) != nullptr ||
           dynamic_cast<const kite::SelectPressEvent*>(&event) != nullptr ||
           dynamic_cast<const kite::KeyPressEvent*>(&event) != nullptr;
}

kite::EventHandleResult BuyVegetationControl::on_event(const kite::events::Event& event)
{
    if (const auto* move = dynamic_cast<const kite::PositionEvent*>(&event)) {
        hovered_ = nullptr;
        const math::Point2<int> point = move->position();
        if (hit_test(point)) {
            const math::Point2<int> at = absolute_position();
            const int px = point.x - at.x;
            const int py = point.y - at.y;
            for (const Column& column : columns_)
                if (column.x <= px && px < column.x + column.width && column.y <= py &&
                    py < column.y + column.height) {
                    hovered_ = &column;
                    break;
                }
        }
        mark_dirty();
    } else if (const auto* press = dynamic_cast<const kite::SelectPressEvent*>(&event)) {
        // The dispatch offers a press to every control: one outside the chooser is left to its balloon's catcher.
        if (!hit_test(press->position()))
            return false;
        if (hovered_) {
            if (hovered_->affordable) {
                // The action may drop this control: the seedling is kept alive through the call.
                const boost::shared_ptr<Vegetation> seedling = hovered_->seedling;
                const OnBuy on_buy = on_buy_;
                if (on_buy)
                    on_buy(seedling);
                return true;
            }
            if (!blinking_) {
                blink_left_ = blink_period_;
                blink_steps_left_ = blink_steps_;
                blinking_ = true;
            }
        }
    } else if (const auto* key = dynamic_cast<const kite::KeyPressEvent*>(&event)) {
        if (key->key_code() == 27 && on_close_) {
            const boost::function<void()> on_close = on_close_;
            on_close();
        }
    }
    return true;
}

bool BuyVegetationControl::update(float dt)
{
    if (!blinking_)
        return false;
    blink_left_ -= dt;
    if (blink_left_ > 0)
        return true;
    --blink_steps_left_;
    if (blink_steps_left_ < 0)
        blinking_ = false;
    else
        blink_left_ = blink_period_;
    return true;
}

void BuyVegetationControl::on_draw(Kite::Graphics* g)
{
    for (const Column& column : columns_)
        if (const auto& picture = column.seedling->image())
            g->DrawImage(picture.get(), column.x, column.y);
}

} // namespace oxlin::brackenfold
