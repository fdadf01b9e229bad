#include "game/screens/common/place_balloon.h"

#include "appframework/app/kite_app_base.h"
#include "oxlin/kite/gui/controls/tooltip.h"

namespace oxlin::brackenfold {

void place_balloon(kite::Tooltip& balloon, int x, int y, int offset)
{
    Kite::KiteAppBase* app = Kite::GetKiteApp();
    const int window_w = app != nullptr ? app->Width() : 800;
    const int window_h = app != nullptr ? app->Height() : 600;
    // Two flips at most: a flipped balloon never flips back, so this ends.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const math::Dimensions2<int> size = balloon.dimensions();
        const bool flipped_h = balloon.is_flipped_horizontally();
        const bool flipped_v = balloon.is_flipped_vertically();
        if (flipped_h || flipped_v) {
            const int px = flipped_h ? x - offset : x + offset - size.width;
            const int py = flipped_v ? y : y - size.height;
            balloon.set_position(math::Point2<int>(px, py));
            return;
        }
        math::Point2<int> position(x + offset - size.width, y - size.height);
        balloon.set_position(position);
        bool clamped_x = false;
        if (position.x + size.width > window_w) {
            position.x = window_w - size.width;
            clamped_x = true;
        }
        if (position.y + size.height > window_h) {
            position.y = window_h - size.height;
            balloon.set_position(position);
            return;
        }
        if (clamped_x) {
            balloon.set_position(position);
            return;
        }
        bool flipped = false;
        if (position.x < 0) {
            balloon.flip_horizontally();
            flipped = true;
        }
        if (position.y < 0) {
            balloon.flip_vertically();
            flipped = true;
        }
        if (!flipped)
            return;
    }
}

} // namespace oxlin::brackenfold
