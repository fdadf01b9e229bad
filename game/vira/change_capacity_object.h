#pragma once
// The fill picture of one storage unit (a box or a barrel): the unit's own picture behind, and in front of it the
// content picture cut by the mask, its top row sitting on a fill line that rises with the fill. The content slides
// up as the fill grows (its lowest rows are cut off) while the mask stays fixed to the unit. The picture is rebuilt
// only when the fill really changes.
#include <cstdint>
#include <memory>

#include "appframework/image/memory_image.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Graphics;
class Image;
} // namespace Kite

namespace oxlin::brackenfold {

class ChangeCapacityObject {
public:
    // Private copies of the content and the mask; fill 0 at (0, 0).
    ChangeCapacityObject(const std::shared_ptr<Kite::Image>& back_picture, Kite::Image* content, Kite::Image* mask,
                         std::int32_t progress_height);
    ChangeCapacityObject(const ChangeCapacityObject&) = delete;
    ChangeCapacityObject& operator=(const ChangeCapacityObject&) = delete;

    // Nothing for the present value; otherwise clamped to [0, 1] and rebuilt.
    void set_fill(float fill);
    float fill() const { return fill_; }
    const math::Point2<int>& position() const { return position_; }
    void set_position(const math::Point2<int>& position) { position_ = position; }
    // The mask's size.
    const math::Dimensions2<int>& size() const { return picture_size_; }
    std::int32_t progress_height() const { return progress_height_; }

    // The back picture, then the fill picture, at the position.
    void draw(Kite::Graphics* graphics);

    // The content's size, 32-bit ARGB.
    Kite::MemoryImage& fill_picture() { return fill_picture_; }
    // How often the fill picture was built.
    int rebuilds() const { return rebuilds_; }

private:
    void rebuild();

    std::shared_ptr<Kite::Image> back_picture_;
    Kite::MemoryImage content_image_;
    Kite::MemoryImage mask_image_;
    std::int32_t progress_height_;
    float fill_ = 0.0f;
    math::Point2<int> position_;
    math::Dimensions2<int> picture_size_;
    Kite::MemoryImage fill_picture_;
    int rebuilds_ = 0;
};

} // namespace oxlin::brackenfold
