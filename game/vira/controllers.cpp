/*
 * Runs the farm's short effects: the list functions update, draw, save and load controllers of any
 * kind, and three kinds are defined here. The two falls share a two-point path and an accelerating
 * mover, while the gathered product follows a curve with a clock of its own. An effect ends by
 * calling finish(); from then on it is no longer drawn by the list, and the next walk erases it.
 * Records nest, each class writing its own version before the base record, and loading any of the
 * three kinds ends in finish().
 */
#include "game/vira/controllers.h"

#include <boost/make_shared.hpp>

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/items/item_record.h"
#include "game/items/product.h"
#include "game/items/quest_item.h"
#include "game/services/field_geometry.h"
#include "game/vira/storages.h"
#include "game/vira/vira.h"
#include "oxlin/core/log.h"
#include "oxlin/io/boost_registry.h"
#include "oxlin/io/factory.h"
#include "oxlin/io/stream.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"

OX_FACTORY_NAME(oxlin::brackenfold::DropProductController, "class oxlin::brackenfold::DropProductController")
OX_FACTORY_NAME(oxlin::brackenfold::DropBugItemController, "class oxlin::brackenfold::DropBugItemController")
OX_FACTORY_NAME(oxlin::brackenfold::GatherProductEffectController,
                "class oxlin::brackenfold::GatherProductEffectController")

namespace oxlin::brackenfold {

namespace {

// Factory objects at namespace scope, constructed with the names given above; a further controller
// kind that is to be saved in the list needs both a name and a factory.
oxlin::Factory<DropProductController, 2> drop_product_factory(oxlin::factory_name<DropProductController>());
oxlin::Factory<DropBugItemController, 2> drop_bug_item_factory(oxlin::factory_name<DropBugItemController>());
oxlin::Factory<GatherProductEffectController, 2>
    gather_effect_factory(oxlin::factory_name<GatherProductEffectController>());

// The spelling is part of the lookup key; changed here alone, it would name a different node and
// the settings would fall back to the defaults in read_settings().
const char* const gather_settings_path = "root/common/gether_product_effect";
// Every fall starts at this speed and gains this much per second.
const float drop_start_speed = 500.0f;
const float drop_acceleration = 100.0f;

// Fills the path before starting the mover. The mover was bound to this path when it was
// constructed, which is why path_ is declared ahead of mover_ in both falling classes and why
// neither can be copied.
void start_two_point_path(kite::PositionsPath& path, kite::PositionsPathMover& mover, const math::Point2<int>& from,
                          const math::Point2<int>& to)
{
    path.add_position(from);
    path.add_position(to);
    mover.set_speed(drop_start_speed);
    mover.start(false);
}

// One step of a fall; false once the mover has arrived (or has no path).
const float* step_fall(kite::PositionsPathMover& mover, float dt)
{
    // The speed rises before the move, so a first step of 0.1 seconds runs at 510 rather than 500
    // and covers about 51 pixels.
    mover.set_speed(mover.speed() + dt * drop_acceleration);
    mover.update(dt);
    return mover.current_position();
}

} // namespace

void Controller::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    records::write_flag(stream, finished_);
}

// Must read exactly what save() wrote, since the derived loads go on in the same stream right
// after this record.
void Controller::load(io::IStream& stream)
{
    stream.read_pod<std::uint32_t>();
    finished_ = records::read_flag(stream);
}

void update_controllers(ControllerList& controllers, float dt)
{
    for (auto it = controllers.begin(); it != controllers.end();) {
        // Null entries are erased along with the finished ones. A controller that finishes during
        // its update below stays in the list until the next walk.
        if (!*it || (*it)->is_finished()) {
            it = controllers.erase(it);
            continue;
        }
        // The list's own reference keeps the controller alive through its update.
        const ControllerPtr controller = *it;
        controller->update(dt);
        // Stepping on only after the update is sound with a std::list: entries added meanwhile
        // leave the iterator valid, and those appended at the end are still reached in this walk.
        ++it;
    }
}

void draw_controllers(const ControllerList& controllers, Kite::Graphics* graphics)
{
    for (const ControllerPtr& controller : controllers)
        if (controller && !controller->is_finished())
            controller->draw(graphics);
}

void write_controllers(io::OStream& stream, const ControllerList& controllers)
{
    stream.write_pod(std::uint32_t{0});
    // The count covers every entry, null and finished ones included, because the loop below writes
    // a record for each of them.
    stream.write_pod(static_cast<std::uint32_t>(controllers.size()));
    for (const ControllerPtr& controller : controllers)
        io::write_shared_ptr(stream, controller);
}

void read_controllers(io::IStream& stream, ControllerList& controllers)
{
    stream.read_pod<std::uint32_t>();
    // Cleared before the count is read, so a bad count leaves an empty list rather than the old
    // one.
    controllers.clear();
    std::uint32_t count = 0;
    if (!io::read_count(stream, count))
        return;
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        ControllerPtr controller;
        io::read_shared_ptr(stream, controller);
        // Null records are skipped, so the list can end up shorter than the count. After a stream
        // failure the controllers read so far stay in the list.
        if (stream.good() && controller)
            controllers.push_back(controller);
    }
}

// ---- falling products ---------------------------------------------------------------------------------------------

DropProductController::DropProductController() : mover_(path_) {}

DropProductController::DropProductController(const math::Point2<int>& from, const math::Point2<int>& to)
    : position_(as_floats(from)), target_(to), mover_(path_)
{
    start_two_point_path(path_, mover_, from, to);
}

void DropProductController::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    Controller::save(stream);
    records::write_point(stream, target_);
}

// The path is not saved, so a fall cannot be resumed; the product is put at its target, and
// finish() overrides whatever flag the base record held.
void DropProductController::load(io::IStream& stream)
{
    stream.read_pod<std::uint32_t>();
    Controller::load(stream);
    target_ = records::read_point(stream);
    position_ = as_floats(target_);
    finish();
}

void DropProductController::update(float dt)
{
    // A controller made by the default constructor has an empty path. It has to leave here,
    // because the position returned by step_fall() is read without a null check.
    if (is_finished() || path_.is_empty())
        return;
    const float* point = step_fall(mover_, dt);
    position_ = math::Vector2<float>(point[0], point[1]);
    if (mover_.is_finished())
        finish();
}

// ---- quest items thrown out by bugs -------------------------------------------------------------------------------

DropBugItemController::DropBugItemController() : mover_(path_) {}

DropBugItemController::DropBugItemController(const math::Point2<int>& from, const math::Point2<int>& to,
                                             const boost::shared_ptr<QuestItem>& item)
    : position_(from), target_(to), item_(item), mover_(path_)
{
    start_two_point_path(path_, mover_, from, to);
    // Puts the item at the start point at once, so that it does not stand elsewhere until the
    // first update.
    if (item_)
        item_->set_position(position_);
}

void DropBugItemController::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    Controller::save(stream);
    records::write_point(stream, position_);
    records::write_point(stream, target_);
    io::write_shared_ptr(stream, item_);
}

void DropBugItemController::load(io::IStream& stream)
{
    stream.read_pod<std::uint32_t>();
    Controller::load(stream);
    position_ = records::read_point(stream);
    target_ = records::read_point(stream);
    io::read_shared_ptr(stream, item_);
    // The saved position is read only to keep the stream in step and is then replaced: an item
    // saved at (100, 40) on its way to (100, 90) loads at (100, 90).
    position_ = target_;
    if (item_)
        item_->set_position(position_);
    finish();
}

void DropBugItemController::update(float dt)
{
    if (is_finished() || path_.is_empty())
        return;
    const float* point = step_fall(mover_, dt);
    // Rounded to the nearest pixel, 10.4 to 10 and 10.6 to 11. The mover keeps its own position,
    // so the rounding does not add up over the steps.
    position_ = math::Point2<int>(static_cast<int>(point[0] + 0.5f), static_cast<int>(point[1] + 0.5f));
    if (item_)
        item_->set_position(position_);
    if (mover_.is_finished())
        finish();
}

// ---- gathered products flying into the box ------------------------------------------------------------------------

GatherProductEffectController::GatherProductEffectController() { read_settings(); }

GatherProductEffectController::GatherProductEffectController(const math::Point2<int>& start,
                                                             const boost::shared_ptr<Product>& product, Vira* vira)
    : start_(start), target_(start), product_(product), vira_(vira)
{
    // The target starts out equal to the start, which covers both a null farm and one without an
    // installed box. Otherwise it is the middle of the last box: a slot at (300, 200) and a box of
    // 80 by 60 give (340, 230).
    if (vira_) {
        const ProductStorage& boxes = vira_->product_storage();
        if (boxes.installed_index() >= 0) {
            const math::Dimensions2<int> size = boxes.last_box_size();
            target_ =
                boxes.slot_position(boxes.installed_index()) + math::Vector2<int>(size.width / 2, size.height / 2);
        }
    }
    curve_.set_start(as_floats(start_));
    curve_.set_end(as_floats(target_));
    // The settings are read between setting the end points and rebuild(), so the curve is rebuilt
    // with both in place.
    read_settings();
    curve_.rebuild();
    if (product_)
        image_ = product_->image(product_->name());
}

void GatherProductEffectController::read_settings()
{
    // One holder serves every gather effect.
    kite::PropertyManagerSelecter* selecter = kite::property_manager_selecter();
    // The shared holder is preferred; a holder of its own is made only when there is no selecter
    // or it returns none. The values are copied out here, so a later change of the properties
    // reaches only flights created afterwards.
    boost::shared_ptr<kite::KitePropertyHolder> holder;
    if (selecter)
        holder = selecter->holder(gather_settings_path, kite::common_property_manager_id);
    if (!holder)
        holder = boost::make_shared<kite::KitePropertyHolder>(gather_settings_path, kite::common_property_manager_id);
    curve_.set_curve_height(holder->get_float("curve", 85.0f));
    curve_.set_duration(holder->get_float("time", 0.75f));
    curve_.set_bias(holder->get_float("bias", 0.0f));
    curve_.set_tension(holder->get_float("tens", 0.0f));
    curve_.set_continuity(holder->get_float("cont", 0.0f));
    accel_ = holder->get_float("accel", 0.298f);
    speed_ = holder->get_float("start_speed", 0.1f);
    min_alpha_ = holder->get_float("min_alpha", 0.0f);
    min_scale_ = holder->get_float("min_scale", 0.0f);
}

void GatherProductEffectController::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    Controller::save(stream);
}

// Neither product, end points nor farm are in the record, so a loaded flight has nothing to
// continue with.
void GatherProductEffectController::load(io::IStream& stream)
{
    stream.read_pod<std::uint32_t>();
    Controller::load(stream);
    finish();
}

void GatherProductEffectController::update(float dt)
{
    info_log << dt << std::endl;
    if (is_finished())
        return;
    // Without a picture the flight ends at its first update, and the box's fill is not refreshed.
    if (!image_) {
        finish();
        return;
    }
    // The speed scales the time handed to the curve. With the default settings a first step of 0.5
    // seconds raises it from 0.1 to 0.249, and the curve advances by 0.1245.
    speed_ = dt * accel_ + speed_;
    curve_.advance(dt * speed_);
    if (curve_.is_at_end()) {
        // The farm is held by a plain pointer and not owned, so it must outlive the flight.
        if (vira_)
            vira_->product_storage().update_fill();
        finish();
    }
}

void GatherProductEffectController::draw(Kite::Graphics* graphics)
{
    if (!image_ || !graphics)
        return;
    const math::Vector2<float> p = curve_.current_point();
    // Centres the picture on the rounded curve point: at (340.2, 230.7) a picture of 32 by 32 is
    // drawn from (324, 215).
    graphics->DrawImage(image_.get(), static_cast<int>(p.x + 0.5f) - image_->GetWidth() / 2,
                        static_cast<int>(p.y + 0.5f) - image_->GetHeight() / 2);
}

} // namespace oxlin::brackenfold
