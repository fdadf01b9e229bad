/*
 * Places a ridge of the shop on the field, draws it, and catches the presses that nothing else
 * took while seedlings are being chosen. The node takes its click centre from the ridge's obstacle
 * once, at construction, and hit() tests against that point. The ridge and its plant are drawn by
 * separate calls, so a caller can put other things between them.
 */
#include <cmath>

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/vira/vegetation.h"
#include "game/screens/shop/ridges_shop_item.h"
#include "game/vira/obstacle.h"
#include "game/vira/ridge.h"
#include "oxlin_kite/gui/screens/events.h"

namespace oxlin::brackenfold {

ShopRidgeNode::ShopRidgeNode(Ridge* ridge, int price, bool installed)
    : ridge_(ridge), installed_(installed), price_(price),
      holder_("root/common/ridges_shop_nodes/props", kite::common_property_manager_id)
{
    click_radius_ = holder_.get_int("click_radius", 15);
    const Obstacle* picture = ridge_ ? ridge_->obstacle().get() : nullptr;
    // The centre is the middle of the drawn image, offset included: an obstacle at x 100 with an
    // image offset of -10 and a width of 60 gives 100 - 10 + 30 = 120.
    if (picture && picture->image()) {
        const Kite::Image& image = *picture->image();
        centre_ = math::Point2<int>(picture->position().x + picture->image_offset().x + image.GetWidth() / 2,
                                    picture->position().y + picture->image_offset().y + image.GetHeight() / 2);
    } else if (picture) {
        // A ridge without a picture is still clicked where it lies on the field, not near the window's corner.
        centre_ = math::Point2<int>(picture->position().x + picture->dimensions().width / 2,
                                    picture->position().y + picture->dimensions().height / 2);
    }
}

bool ShopRidgeNode::hit(const math::Point2<int>& point) const
{
    const double dx = point.x - centre_.x;
    const double dy = point.y - centre_.y;
    // The cast drops the fraction and the bound is strict: with radius 15, offsets 9 and 11 give
    // 14 and hit, 9 and 12 give 15 and miss.
    return static_cast<int>(std::sqrt(dx * dx + dy * dy)) < click_radius_;
}

void ShopRidgeNode::draw_ridge(Kite::Graphics* g)
{
    Obstacle* picture = ridge_ ? ridge_->obstacle().get() : nullptr;
    if (!picture)
        return;
    if (installed_ || hovered_) {
        picture->draw(g);
        return;
    }
    if (!picture->image())
        return;
    // A ridge neither installed nor hovered is drawn as a ghost, at alpha 153 of 255 or 60%.
    // Colour and colorize flag are put back because later drawing shares g.
    const Kite::Color old_color = g->GetColor();
    const bool old_colorize = g->GetColorizeImages();
    g->SetColor(Kite::Color(255, 255, 255, 153));
    g->SetColorizeImages(true);
    g->DrawImage(picture->image().get(), picture->position().x + picture->image_offset().x,
                 picture->position().y + picture->image_offset().y);
    g->SetColor(old_color);
    g->SetColorizeImages(old_colorize);
}

void ShopRidgeNode::draw_vegetation(Kite::Graphics* g)
{
    if (ridge_ && ridge_->vegetation())
        ridge_->vegetation()->draw(g);
}

bool ShopRidgeNode::update(float dt)
{
    (void)dt;
    return false;
}

BuyVegetationControlInputHandler::BuyVegetationControlInputHandler(kite::Control* balloon)
    : Tooltip(std::string(), kite::common_property_manager_id), balloon_(balloon)
{
}

BuyVegetationControlInputHandler::~BuyVegetationControlInputHandler() = default;

kite::EventFilterResult BuyVegetationControlInputHandler::wants_event(const kite::events::Event& event)
{
    (void)event;
    // Accepts every event, so that on_event sees presses wherever they land.
    return true;
}

kite::EventHandleResult BuyVegetationControlInputHandler::on_event(const kite::events::Event& event)
{
    // A press the seedlings list took (a purchase, the blink of one the money does not cover) is no press outside.
    if (dynamic_cast<const kite::SelectPressEvent*>(&event) != nullptr && !event.is_handled()) {
        clicked_ = true;
        return true;
    }
    return false;
}

} // namespace oxlin::brackenfold
