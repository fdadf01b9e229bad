#pragma once
// Controllers and the objects that carry them.
//
// A Controller turns the animation's clock into its own local time (speed, offset, then clamp, loop or ping-pong
// over its window) and applies an animated value to its target, the object whose controller list updates it. A
// ControlledObj keeps that list of shared controllers: it saves, loads and copies it, and updates it at a time,
// dropping finished controllers on the way. Scene objects, materials, texture maps, morphs, cameras and fog all
// derive from ControlledObj.
//
// Every controller reaches its target through a dynamic_cast to the class it drives, so a controller attached to
// an object of another class does nothing instead of writing through a wrong pointer.
#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <list>

#include "oxlin/io/factory.h"
#include "oxlin/io/object.h"
#include "oxlin/io/stream.h"

namespace oxlin::g {

class ControlledObj;

class Controller : public io::Object {
public:
    static constexpr float infinity = std::numeric_limits<float>::infinity();

    Controller() = default;
    // Copies every field but the target, which the copy's owner sets.
    Controller(const Controller& other);
    // Copies every field, the target included (holders that keep controllers by value).
    Controller& operator=(const Controller& other) = default;
    ~Controller() override = default;

    // The controller record: u16 0xFF02, enabled, finished, a null reference, loop mode, window, offset, speed.
    void save(io::OStream& stream) const override;
    // Reads the forms 0xFF02 (and above), 0xFF01 (not finished) and 0xFF00 (enabled only); a record that starts
    // below 0xFF00 is the oldest form, a 32-bit enabled flag, read as 0xFF00. The target is null afterwards.
    void load(io::IStream& stream) override;
    // Evaluates the controller at animation time t and applies the result to the target.
    virtual void update(float t) = 0;
    // A reserved hook: every controller answers false.
    virtual bool flag_query() const { return false; }

    // Maps animation time to local time and remembers it; a disabled controller answers its last local time.
    float get_local_time(float t);

    void set_loop_mode(std::int32_t mode) { loop_mode_ = mode; }
    void set_start_time(float time) { start_time_ = time; }
    void set_end_time(float time) { end_time_ = time; }
    void set_time_offset(float offset) { time_offset_ = offset; }
    void set_speed(float speed) { speed_ = speed; }
    void set_enabled(bool enabled) { enabled_ = enabled; }
    void set_finished(bool finished) { finished_ = finished; }
    void set_target(ControlledObj* target) { target_ = target; }

    ControlledObj* target() const { return target_; }
    bool enabled() const { return enabled_; }
    bool finished() const { return finished_; }
    // 0 clamps, 1 loops, anything else ping-pongs.
    std::int32_t loop_mode() const { return loop_mode_; }
    float start_time() const { return start_time_; }
    // +infinity: the window has no end and is only clamped at its start.
    float end_time() const { return end_time_; }
    float time_offset() const { return time_offset_; }
    float speed() const { return speed_; }
    float local_time() const { return local_time_; }

private:
    ControlledObj* target_ = nullptr;
    bool enabled_ = true;
    bool finished_ = false;
    std::int32_t loop_mode_ = 1;
    float start_time_ = 0;
    float end_time_ = infinity;
    float time_offset_ = 0;
    float speed_ = 1;
    float local_time_ = 0;
};

// The list part of a controlled object.
class ControlledObjMixin {
public:
    using ControllerList = std::list<boost::shared_ptr<Controller>>;

    ControlledObjMixin() = default;
    ControlledObjMixin(const ControlledObjMixin&) = delete;
    ControlledObjMixin& operator=(const ControlledObjMixin&) = delete;
    virtual ~ControlledObjMixin() = default;

    // Erases the first entry holding c; nothing when none does.
    virtual void remove_controller(Controller* c);

    // In insertion order; entries may be null (a null reference read from a stream).
    const ControllerList& controllers() const { return controllers_; }

protected:
    ControllerList controllers_;
};

class ControlledObj : public io::Object, public ControlledObjMixin {
public:
    ControlledObj() = default;
    // The copy gets copies of the source's controllers (made by their factories), whose target is the copy.
    ControlledObj(const ControlledObj& other);
    // Replaces the controllers by copies of the other's, targeting this object.
    ControlledObj& operator=(const ControlledObj& other);
    ~ControlledObj() override = default;

    // The controller list record: a u32 count, then one object record per entry.
    void save(io::OStream& stream) const override;
    // Appends the entries of a controller list record to the controllers held.
    void load(io::IStream& stream) override;
    // Targets c at this object (when c is set) and appends it; answers the new entry's position.
    virtual std::size_t add_controller(boost::shared_ptr<Controller> c);
    // Updates each controller at t in order: null entries are skipped, finished ones erased without an update.
    virtual void update(float t);

private:
    void copy_controllers(const ControlledObj& other);
};

namespace controller_detail {
// Fails the stream for an object that a record read but nobody may own (of the wrong class, or where the record
// holds no object); a new such object is disposed at once, so nothing leaks and nothing is deleted twice.
void refuse_object(io::IStream& stream, bool made, const char* what);
} // namespace controller_detail

} // namespace oxlin::g

OX_FACTORY_NAME(oxlin::g::Controller, "class oxlin::g::Controller")
