#pragma once
// An obstacle: a rectangle of the farm field that walkers go round, usually with a picture over it (a tree, a
// fence, the place of a storage, the well, the picture of a ridge).
//
// The obstacle never marks the walkable grid itself: whoever places or removes it (the farm, a ridge) marks and
// unmarks its rectangle, so that one obstacle can be shown, hidden and moved without the grid's counters drifting.
// Its picture is the skin's image "root/obstacles/" + kind name, looked up again whenever the name changes or the
// obstacle is loaded; a kind without an image still blocks its rectangle and draws nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "game/items/visual_object.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Image;
}

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class Obstacle : public VisualObject {
public:
    // Empty, for loading: no rectangle, no name, no picture.
    Obstacle();
    Obstacle(const math::Point2<int>& position, const math::Dimensions2<int>& dimensions, const std::string& name,
             const math::Point2<int>& image_offset);

    // The bottom reference of the rectangle plus the draw priority offset.
    std::int32_t depth() const override;
    // The picture at position + image offset; nothing without one.
    void draw(Kite::Graphics* graphics) override;

    const math::Point2<int>& position() const { return position_; }
    const math::Dimensions2<int>& dimensions() const { return dimensions_; }
    std::int32_t draw_priority_offset() const { return draw_priority_offset_; }
    const std::string& name() const { return name_; }
    const math::Point2<int>& image_offset() const { return image_offset_; }
    const std::shared_ptr<Kite::Image>& image() const { return image_; }

    // The caller re-marks the grid around a change of rectangle.
    void set_position(const math::Point2<int>& position) { position_ = position; }
    void set_dimensions(const math::Dimensions2<int>& dimensions) { dimensions_ = dimensions; }
    void set_image_offset(const math::Point2<int>& offset) { image_offset_ = offset; }
    void set_draw_priority_offset(std::int32_t offset) { draw_priority_offset_ = offset; }
    // A new kind: the picture is looked up again.
    void set_image(const std::string& name);

    // Same rectangle and draw priority; names and pictures are not compared.
    bool equals(const Obstacle& other) const;

    // The record: i32 version 0, position, dimensions, draw priority offset, name, image offset. The picture is not
    // saved; loading looks it up again from the name.
    void save(io::OStream& stream) const;
    void load(io::IStream& stream);

private:
    void look_up_image();

    math::Point2<int> position_;
    math::Dimensions2<int> dimensions_;
    std::int32_t draw_priority_offset_ = 0;
    std::string name_;
    math::Point2<int> image_offset_;
    std::shared_ptr<Kite::Image> image_;
};

} // namespace oxlin::brackenfold
