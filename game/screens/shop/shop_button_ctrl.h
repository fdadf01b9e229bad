#pragma once
// A group of shop buttons over the farm picture that follows the ridge under the mouse: a move fades the group out,
// jumps to the new place and fades it in again. While it fades, a snapshot of the group is drawn translucent and
// the buttons themselves are hidden, so they cannot be pressed half way.
#include <memory>

#include "game/screens/common/controls_holder.h"

namespace Kite {
class MemoryImage;
}

namespace oxlin::brackenfold {

class ShopButtonCtrl : public ControlsHolder {
public:
    ShopButtonCtrl();
    ~ShopButtonCtrl() override;

    void on_draw(Kite::Graphics* g) override;

    // Advances the fade; nothing while no movement runs.
    void update(float dt);
    // Starts the fade toward the place; nothing when the place is the present target.
    void move_to(const math::Point2<int>& position);

    const math::Point2<int>& target() const { return target_; }
    float alpha() const { return alpha_; }
    bool is_fading() const { return snapshot_ != nullptr || snapshot_pending_; }

private:
    math::Point2<int> target_;
    float alpha_ = 1.0f;
    float fade_speed_ = 8.0f;
    bool snapshot_pending_ = false;
    std::unique_ptr<Kite::MemoryImage> snapshot_;
};

} // namespace oxlin::brackenfold
