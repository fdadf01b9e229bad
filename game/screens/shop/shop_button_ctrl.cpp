/*
 * Moves a button group by fading a picture of it: move_to sets the target and a falling alpha, and
 * update does the rest. At alpha 0 the group jumps, the sign of the speed turns and a new picture
 * is requested; at 1 the picture is dropped and the real buttons return.
 */
#include "game/screens/shop/shop_button_ctrl.h"

#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"

namespace oxlin::brackenfold {

ShopButtonCtrl::ShopButtonCtrl() = default;

ShopButtonCtrl::~ShopButtonCtrl() { snapshot_.reset(); }

void ShopButtonCtrl::move_to(const math::Point2<int>& position)
{
    if (position == target_)
        return;
    // Only a rising fade is turned round. A move during the fade-out changes just the target, and
    // one during the fade-in falls from the alpha reached.
    if (fade_speed_ > 0)
        fade_speed_ = -fade_speed_;
    target_ = position;
    if (!snapshot_)
        snapshot_pending_ = true;
}

void ShopButtonCtrl::update(float dt)
{
    if (!snapshot_ && !snapshot_pending_)
        return;
    if (snapshot_pending_) {
        snapshot_pending_ = false;
        // The children are hidden from the previous picture, so they must be shown while the new
        // one is drawn.
        set_children_visible(true);
        snapshot_ = std::make_unique<Kite::MemoryImage>();
        const math::Dimensions2<int> size = dimensions();
        snapshot_->Create(size.width, size.height);
        snapshot_->Clear();
        {
            Kite::Graphics g(snapshot_.get());
            draw_at(g, 0, 0);
        }
        set_children_visible(false);
    }
    alpha_ += fade_speed_ * dt;
    if (alpha_ <= 0) {
        alpha_ = 0;
        fade_speed_ = -fade_speed_;
        set_position(target_);
        snapshot_pending_ = true;
    } else if (alpha_ >= 1) {
        alpha_ = 1;
        snapshot_.reset();
        set_children_visible(true);
    }
}

void ShopButtonCtrl::on_draw(Kite::Graphics* g)
{
    if (!snapshot_) {
        ControlsHolder::on_draw(g);
        return;
    }
    const Kite::Color old_color = g->GetColor();
    const bool old_colorize = g->GetColorizeImages();
    g->SetColor(Kite::Color(255, 255, 255, static_cast<int>(alpha_ * 255.0f)));
    g->SetColorizeImages(true);
    g->DrawImage(snapshot_.get(), 0, 0);
    g->SetColor(old_color);
    g->SetColorizeImages(old_colorize);
}

} // namespace oxlin::brackenfold
