#include "game/screens/farm/well_control.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "appframework/image/image.h"
#include "game/vira/item_creator.h"
#include "game/items/water.h"
#include "game/screens/farm/hud_images.h"
#include "game/session/game.h"
#include "game/vira/change_capacity_object.h"
#include "game/vira/ridge_rectangle_holder.h"
#include "game/vira/vira.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/screens/events.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin_kite/sound/sound_api.h"

namespace oxlin::brackenfold {

WellControl::WellControl(Vira* farm, const std::string& name, std::int32_t delay, std::int32_t fill_time,
                         std::int32_t water_capacity, std::int32_t pail_height)
    : farm_(farm), name_(name), delay_(delay), fill_time_(fill_time), water_capacity_(water_capacity),
      pail_height_(pail_height)
{
    build_picture();
}

WellControl::WellControl(Vira* farm) : farm_(farm) {}

WellControl::~WellControl()
{
    picture_.reset();
    holder_.reset();
}

float WellControl::fill() const
{
    // A well that cannot fill counts as full rather than dividing by zero.
    if (fill_time_ <= 0)
        return 1.0f;
    return level_ / static_cast<float>(fill_time_);
}

void WellControl::build_picture()
{
    const auto mask = skin_image("root/" + name_ + "/mask");
    const auto water = skin_image("root/" + name_ + "/water");
    const auto pail = skin_image("root/" + name_ + "/pail");
    picture_ = std::make_unique<ChangeCapacityObject>(pail, water.get(), mask.get(), pail_height_);
    set_input_mask_from_image(skin_image("root/" + name_ + "/pail").get());
    picture_->set_fill(fill());
}

std::shared_ptr<RidgeRectangleHolder> WellControl::layout_holder(const std::string& path, const std::string& location)
{
    if (holder_ && holder_->path() == path)
        return holder_;
    const math::Point2<int> origin(0, 0);
    const math::Dimensions2<int> size(50, 50);
    holder_ = std::make_shared<RidgeRectangleHolder>(path, origin, size, location);
    using properties::make_property_value_updater;
    set_position(holder_->get_position("position", origin,
                                       make_property_value_updater<const math::Point2<int>&>(
                                           [this](const math::Point2<int>& p) { set_position(p); })));
    set_dimensions(holder_->get_dimensions("dimensions", size,
                                           make_property_value_updater<const math::Dimensions2<int>&>(
                                               [this](const math::Dimensions2<int>& d) { set_dimensions(d); })));
    return holder_;
}

void WellControl::advance(float step)
{
    if (picture_)
        picture_->set_position(position());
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

void WellControl::fill_up()
{
    level_ = static_cast<float>(fill_time_);
    delay_left_ = 0.0f;
    if (picture_)
        picture_->set_fill(fill());
}

std::int32_t WellControl::pails_available() const
{
    return static_cast<std::int32_t>(fill() * static_cast<float>(water_capacity_) + 0.5f);
}

std::int32_t WellControl::depth() const { return position().y + 50; }

void WellControl::draw(Kite::Graphics* graphics)
{
    if (!picture_)
        return;
    picture_->set_position(position());
    picture_->draw(graphics);
}

kite::EventFilterResult WellControl::wants_event(const kite::events::Event& event)
{
    return kite::EventFilterResult(dynamic_cast<const kite::SelectPressEvent*>(&event) != nullptr ||
                                   dynamic_cast<const kite::CursorEvent*>(&event) != nullptr);
}

kite::EventHandleResult WellControl::on_event(const kite::events::Event& event)
{
    if (event.is_handled())
        return kite::EventHandleResult(false);
    const auto* cursor = dynamic_cast<const kite::CursorEvent*>(&event);
    if (cursor == nullptr)
        return kite::EventHandleResult(false);
    const bool over = hit_test(cursor->position());
    if (over && pails_available() > 0) {
        if (!hovering_)
            widget()->ShowFinger(true);
        hovering_ = true;
    } else if (hovering_) {
        widget()->ShowFinger(false);
        hovering_ = false;
    }
    if (dynamic_cast<const kite::SelectPressEvent*>(&event) != nullptr && over && pails_available() > 0)
        pour();
    return kite::EventHandleResult(false);
}

void WellControl::pour()
{
    Game* game = farm_ != nullptr ? farm_->game() : nullptr;
    if (game == nullptr)
        return;
    const Water water;
    InventoryManager* stock = game->inventory_manager(&water);
    const std::int32_t stored = stock != nullptr ? stock->count(&water) : 0;
    const std::int32_t n = std::min(pails_available(), farm_->water_capacity() - stored);
    if (n <= 0)
        return;
    for (std::int32_t i = 0; i < n; ++i)
        game->add_item(game->item_creator().create("water"));
    level_ = 0.0f;
    delay_left_ = static_cast<float>(delay_);
    if (picture_)
        picture_->set_fill(0.0f);
    farm_->water_storage().update_fill();
    kite::play_sound("data/sounds/well_use", false, true);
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
    std::uint32_t bits = 0;
    stream.read_pod(bits);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

void write_well_control(io::OStream& stream, const WellControl& well)
{
    stream.write_pod(std::uint32_t{0});
    io::write_chars(stream, well.name_);
    stream.write_pod(well.delay_);
    stream.write_pod(well.fill_time_);
    stream.write_pod(well.water_capacity_);
    stream.write_pod(well.pail_height_);
    write_float(stream, well.delay_left_);
    write_float(stream, well.level_);
}

void read_well_control(io::IStream& stream, WellControl& well)
{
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
