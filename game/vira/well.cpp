/*
 * Keeps a level that grows by the frame step after a rest, and turns it into a picture fill, a
 * count of pails and a save record. The level, the fill time and the remaining rest are the shared
 * state: advance, fill_up and empty_out change them and then push the new share to the picture.
 * The place on the field arrives separately, from layout properties, and is copied to the picture
 * when the well advances or draws. Loading checks a whole record before it touches the well.
 */
#include "game/vira/well.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "appframework/image/image.h"
#include "game/vira/change_capacity_object.h"
#include "game/vira/ridge_rectangle_holder.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

Well::Well(Vira* farm, const std::string& name, std::int32_t delay, std::int32_t fill_time, std::int32_t water_capacity,
           std::int32_t pail_height)
    : farm_(farm), name_(name), delay_(delay), fill_time_(fill_time), water_capacity_(water_capacity),
      pail_height_(pail_height)
{
    // Must come after the fields are set, since it reads the name, the pail height and the fill
    // share.
    build_picture();
}

Well::Well(Vira* farm) : farm_(farm) {}

// Defined here, where ChangeCapacityObject is a complete type, as the unique_ptr needs to delete
// it.
Well::~Well()
{
    picture_.reset();
    holder_.reset();
}

float Well::fill() const
{
    // A well that cannot fill counts as full rather than dividing by zero.
    if (fill_time_ <= 0)
        return 1.0f;
    return level_ / static_cast<float>(fill_time_);
}

void Well::build_picture()
{
    kite::Skin& skin = kite::get_skin();
    const auto mask = skin.image("root/" + name_ + "/mask");
    const auto water = skin.image("root/" + name_ + "/water");
    const auto pail = skin.image("root/" + name_ + "/pail");
    picture_ = std::make_unique<ChangeCapacityObject>(pail, water.get(), mask.get(), pail_height_);
    picture_->set_fill(fill());
}

void Well::set_position(const math::Point2<int>& position)
{
    // Stored before the callback runs, so a listener that reads the position back sees the new
    // one.
    position_ = position;
    moved();
}

void Well::set_dimensions(const math::Dimensions2<int>& dimensions)
{
    dimensions_ = dimensions;
    moved();
}

void Well::moved()
{
    if (on_moved_)
        on_moved_();
}

std::shared_ptr<RidgeRectangleHolder> Well::layout_holder(const std::string& path, const std::string& location)
{
    // With an unchanged path the location argument is ignored and the earlier bindings stay in
    // use.
    if (holder_ && holder_->path() == path)
        return holder_;
    const math::Point2<int> origin(0, 0);
    const math::Dimensions2<int> size(50, 50);
    holder_ = std::make_shared<RidgeRectangleHolder>(path, origin, size, location);
    using properties::make_property_value_updater;
    // The value returned now is applied at once, the updater handles later changes. The move
    // callback therefore runs twice here, the first time with the old dimensions.
    set_position(holder_->get_position("position", origin,
                                       make_property_value_updater<const math::Point2<int>&>(
                                           [this](const math::Point2<int>& p) { set_position(p); })));
    set_dimensions(holder_->get_dimensions("dimensions", size,
                                           make_property_value_updater<const math::Dimensions2<int>&>(
                                               [this](const math::Dimensions2<int>& d) { set_dimensions(d); })));
    return holder_;
}

void Well::advance(float step)
{
    if (picture_)
        picture_->set_position(position_);
    // The frame that ends the rest adds no water, and its surplus is dropped: a rest of 0.5 with a
    // step of 0.75 ends at -0.25, and filling starts with the next frame.
    if (delay_left_ > 0.0f) {
        delay_left_ -= step;
        return;
    }
    level_ += step;
    if (level_ > static_cast<float>(fill_time_))
        level_ = static_cast<float>(fill_time_);
    if (picture_)
        picture_->set_fill(fill());
}

void Well::fill_up()
{
    level_ = static_cast<float>(fill_time_);
    delay_left_ = 0.0f;
    if (picture_)
        picture_->set_fill(fill());
}

std::int32_t Well::pails_available() const
{
    // Adding 0.5 before the cut rounds to nearest: level 45 of 60 with capacity 10 gives 7.5 +
    // 0.5, so 8 pails.
    return static_cast<std::int32_t>(fill() * static_cast<float>(water_capacity_) + 0.5f);
}

void Well::empty_out()
{
    level_ = 0.0f;
    delay_left_ = static_cast<float>(delay_);
    if (picture_)
        picture_->set_fill(0.0f);
}

std::int32_t Well::depth() const { return position_.y + 50; }

void Well::draw(Kite::Graphics* graphics)
{
    if (!picture_)
        return;
    // Repeated here because the position may have changed since the last advance.
    picture_->set_position(position_);
    picture_->draw(graphics);
}

namespace {

void write_float(io::OStream& stream, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    stream.write_pod(bits);
}

float read_float(io::IStream& stream)
{
    float value = 0.0f;
    io::read_amount(stream, value);
    return value;
}

} // namespace

void write_well(io::OStream& stream, const Well& well)
{
    // read_well takes the fields in exactly this order. The place is not written, as it comes from
    // the layout.
    stream.write_pod(std::uint32_t{0});
    io::write_chars(stream, well.name_);
    stream.write_pod(well.delay_);
    stream.write_pod(well.fill_time_);
    stream.write_pod(well.water_capacity_);
    stream.write_pod(well.pail_height_);
    write_float(stream, well.delay_left_);
    write_float(stream, well.level_);
}

void read_well(io::IStream& stream, Well& well)
{
    // Everything goes into locals first, so a short or rejected record leaves the well unchanged.
    std::uint32_t reserved = 0;
    stream.read_pod(reserved);
    std::string name;
    io::read_string(stream, name);
    std::int32_t delay = 0, fill_time = 0, water_capacity = 0, pail_height = 0;
    stream.read_pod(delay);
    stream.read_pod(fill_time);
    stream.read_pod(water_capacity);
    stream.read_pod(pail_height);
    const float delay_left = read_float(stream);
    float level = read_float(stream);
    if (!stream.good())
        return;
    // A saved well that no well could have written would divide by zero or never refill.
    if (fill_time <= 0 || delay < 0 || water_capacity < 0 || pail_height < 0 || !std::isfinite(delay_left) ||
        !std::isfinite(level)) {
        stream.add_state(io::state_failed);
        return;
    }
    // The fill time is above 0 here, so the bounds are in order: level 75 with fill time 60
    // becomes 60. A negative rest is accepted, since advance can leave one.
    level = std::clamp(level, 0.0f, static_cast<float>(fill_time));
    well.name_ = name;
    well.delay_ = delay;
    well.fill_time_ = fill_time;
    well.water_capacity_ = water_capacity;
    well.pail_height_ = pail_height;
    well.delay_left_ = delay_left;
    well.level_ = level;
    well.build_picture();
}

} // namespace oxlin::brackenfold
