/*
 * Keeps an obstacle's rectangle, name and picture offset, draws its picture and stores the record.
 * The named constructor, set_image and load each finish with look_up_image, which ties the picture
 * to the current name. Sums of coordinates go through add_wrapping, since loaded values can be
 * anything an int32 holds.
 */
#include "game/vira/obstacle.h"

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/skins/missing_lookups.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

namespace {

const char* const obstacle_images = "root/obstacles/";

// Sums in the stored 32-bit width, wrapping instead of overflowing.
std::int32_t add_wrapping(std::int32_t a, std::int32_t b)
{
    // Unsigned sums wrap by definition, where signed overflow would be undefined: 2147483647 + 1
    // becomes -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

} // namespace

Obstacle::Obstacle() = default;

Obstacle::Obstacle(const math::Point2<int>& position, const math::Dimensions2<int>& dimensions, const std::string& name,
                   const math::Point2<int>& image_offset)
    : position_(position), dimensions_(dimensions), name_(name), image_offset_(image_offset)
{
    look_up_image();
}

// A y of 300 with an offset of -20 gives a depth of 280.
std::int32_t Obstacle::depth() const { return add_wrapping(position_.y, draw_priority_offset_); }

void Obstacle::draw(Kite::Graphics* graphics)
{
    if (!image_ || !graphics)
        return;
    graphics->DrawImage(image_, add_wrapping(position_.x, image_offset_.x), add_wrapping(position_.y, image_offset_.y));
}

void Obstacle::set_image(const std::string& name)
{
    name_ = name;
    look_up_image();
}

bool Obstacle::equals(const Obstacle& other) const
{
    // The image offset is left out as well, so two obstacles that differ only there are equal.
    return position_ == other.position_ && dimensions_ == other.dimensions_ &&
           draw_priority_offset_ == other.draw_priority_offset_;
}

void Obstacle::look_up_image()
{
    // Dropped first, so that an empty name does not keep the picture of the former one.
    image_.reset();
    if (name_.empty())
        return;
    // A kind without a picture still blocks its rectangle; the data set that names one is told of it.
    image_ = kite::get_skin().find_image(obstacle_images + name_);
    if (!image_)
        kite::note_missing_lookup("image", obstacle_images + name_);
}

void Obstacle::save(io::OStream& stream) const
{
    // The fields carry no tags: load must read them in this order and width.
    stream.write_pod(std::int32_t{0});
    stream.write_pod(std::int32_t{position_.x}).write_pod(std::int32_t{position_.y});
    stream.write_pod(std::int32_t{dimensions_.width}).write_pod(std::int32_t{dimensions_.height});
    stream.write_pod(draw_priority_offset_);
    io::write_chars(stream, name_);
    stream.write_pod(std::int32_t{image_offset_.x}).write_pod(std::int32_t{image_offset_.y});
}

void Obstacle::load(io::IStream& stream)
{
    stream.read_pod<std::int32_t>(); // every version so far has the same fields
    stream.read_pod(position_.x).read_pod(position_.y);
    stream.read_pod(dimensions_.width).read_pod(dimensions_.height);
    stream.read_pod(draw_priority_offset_);
    io::read_string(stream, name_);
    stream.read_pod(image_offset_.x).read_pod(image_offset_.y);
    // Has to follow the reading of name_, from which the picture is found.
    look_up_image();
}

} // namespace oxlin::brackenfold
