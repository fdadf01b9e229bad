/*
 * Maps animation time into a controller's window, reads and writes controller records, and keeps
 * the lists through which objects own and drive controllers. Lists hold shared pointers, while a
 * controller points back at its object with a raw pointer that owns nothing. That pointer is
 * neither saved nor copied by the copy constructor: add_controller sets it, and update sets it
 * again before each call, which covers controllers that came from a stream. Loading must consume
 * fields in exactly the order saving wrote them, and objects a record cannot own go through
 * refuse_object.
 */
#include "animation/keys/controller.h"

#include <cmath>
#include <iterator>

#include "oxlin/core/log.h"

namespace oxlin::g {

namespace {

LogChannel animation_error_log("animation", log_error, 0);

// Markers sit at the top of the 16-bit range, so the low half of a 32-bit flag of 0 or 1 stays
// below them and load can tell the forms apart.
constexpr std::uint16_t record_old = 0xFF00;
constexpr std::uint16_t record_enabled = 0xFF01;
constexpr std::uint16_t key_record_current = 0xFF02;

// Whether the cycle number f is odd, as a 32-bit conversion gives it: outside the int32 range the conversion
// yields 0x80000000, which is even, so such (and NaN) cycles count as even.
bool odd_cycle(float f)
{
    // Written as a negated range test so that NaN, which fails every comparison, also returns
    // here. The upper bound is exclusive because 2147483648 itself does not fit an int32.
    if (!(f >= -2147483648.0f && f < 2147483648.0f))
        return false;
    // The low bit works for negative cycles too: -1 & 1 is 1, so the cycle just before the window
    // counts as odd.
    return (static_cast<std::int32_t>(f) & 1) != 0;
}

} // namespace

namespace controller_detail {

void refuse_object(io::IStream& stream, bool made, const char* what)
{
    animation_error_log << "Invalid animation record: " << what << "." << std::endl;
    try {
        // Setting the state may throw, so the new object is discarded on both paths, and only
        // after the stream is marked failed.
        stream.add_state(io::state_failed);
    } catch (...) {
        if (made)
            stream.discard_last_object();
        throw;
    }
    if (made)
        stream.discard_last_object();
}

} // namespace controller_detail

Controller::Controller(const Controller& other)
    : io::Object(other), target_(nullptr), enabled_(other.enabled_), finished_(other.finished_),
      loop_mode_(other.loop_mode_), start_time_(other.start_time_), end_time_(other.end_time_),
      time_offset_(other.time_offset_), speed_(other.speed_), local_time_(other.local_time_)
{
}

void Controller::save(io::OStream& stream) const
{
    stream.write_pod(key_record_current);
    stream.write_pod(static_cast<std::uint8_t>(enabled_ ? 1 : 0));
    stream.write_pod(static_cast<std::uint8_t>(finished_ ? 1 : 0));
    stream.save_object(nullptr, factory_name<Controller>());
    stream.write_pod(loop_mode_);
    stream.write_pod(start_time_).write_pod(end_time_).write_pod(time_offset_).write_pod(speed_);
}

void Controller::load(io::IStream& stream)
{
    target_ = nullptr;
    std::uint16_t marker = 0;
    stream.read_pod(marker);
    // A flag of 1 is stored as the bytes 01 00 00 00, so the marker reads as 1. Both bytes go back
    // so that the 32-bit read below starts at the flag's first byte.
    if (marker < record_old) {
        // The oldest records start with a 32-bit enabled flag.
        stream.unget(2);
        marker = record_old;
    }
    if (marker == record_old) {
        std::int32_t enabled = enabled_ ? 1 : 0;
        stream.read_pod(enabled);
        enabled_ = enabled != 0;
    } else {
        std::uint8_t enabled = enabled_ ? 1 : 0;
        stream.read_pod(enabled);
        enabled_ = enabled != 0;
        if (marker == record_enabled) {
            finished_ = false;
        } else {
            std::uint8_t finished = finished_ ? 1 : 0;
            stream.read_pod(finished);
            finished_ = finished != 0;
        }
    }

    // The record keeps a reference that nothing uses; an object it brings has no owner.
    if (stream.good()) {
        // Read for every form, since the reference lies before the loop mode and skipping it would
        // shift all later fields.
        io::Object* unused = stream.load_object();
        if (unused && stream.last_object_new())
            controller_detail::refuse_object(stream, true, "a controller record holds an object");
    }
    // The old form ends here; loop mode, window, offset and speed keep the values they had before
    // the load.
    if (marker == record_old)
        return;
    stream.read_pod(loop_mode_);
    stream.read_pod(start_time_).read_pod(end_time_).read_pod(time_offset_).read_pod(speed_);
}

float Controller::get_local_time(float t)
{
    if (!enabled_)
        return local_time_;
    float local = t * speed_ + time_offset_;
    local_time_ = local;

    // An endless window has no finite period to divide by, so it is clamped whatever the loop
    // mode.
    if (loop_mode_ == 0 || end_time_ == infinity) {
        if (local < start_time_)
            local = start_time_;
        if (local > end_time_)
            local = end_time_;
        local_time_ = local;
        return local;
    }

    const float period = end_time_ - start_time_;
    // Also catches a NaN period; an empty or reversed window always answers its start.
    if (!(period > 0)) {
        local_time_ = start_time_;
        return local_time_;
    }
    // With a window of 2 to 6 and local 9, u is 1.75, f is 1 and frac is 0.75: looping gives 5,
    // ping-pong gives 3. Floor, unlike truncation, keeps frac non-negative before the start: local
    // 1 gives f -1 and frac 0.75.
    const float u = (local - start_time_) / period;
    const float f = std::floor(u);
    const float frac = u - f;
    const float result = loop_mode_ == 1 || !odd_cycle(f) ? start_time_ + frac * period : end_time_ - frac * period;
    local_time_ = result;
    return result;
}

void ControlledObjMixin::remove_controller(Controller* c)
{
    for (auto it = controllers_.begin(); it != controllers_.end(); ++it)
        if (it->get() == c) {
            controllers_.erase(it);
            return;
        }
}

ControlledObj::ControlledObj(const ControlledObj& other) : io::Object(other), ControlledObjMixin()
{
    copy_controllers(other);
}

ControlledObj& ControlledObj::operator=(const ControlledObj& other)
{
    if (this != &other) {
        io::Object::operator=(other);
        // The swap empties the list, so the copies don't append to the old entries, which are
        // released when this block ends.
        ControllerList previous;
        previous.swap(controllers_);
        copy_controllers(other);
    }
    return *this;
}

void ControlledObj::copy_controllers(const ControlledObj& other)
{
    for (const boost::shared_ptr<Controller>& entry : other.controllers_) {
        if (!entry) {
            controllers_.push_back(entry);
            continue;
        }
        // A controller this copy operation has copied already belongs to that copy's list: a second entry would
        // own it twice, so it is left out.
        if (CloneContext* running = CloneContext::current())
            if (running->find(dynamic_cast<const void*>(entry.get())))
                continue;
        // During copy construction this virtual call reaches ControlledObj's own add_controller,
        // even when a derived object is being built.
        add_controller(boost::shared_ptr<Controller>(clone(entry.get())));
    }
}

void ControlledObj::save(io::OStream& stream) const
{
    if (controllers_.size() > std::numeric_limits<std::uint32_t>::max() - 2) {
        stream.add_state(io::state_failed);
        return;
    }
    stream.write_pod(static_cast<std::uint32_t>(controllers_.size()));
    for (const boost::shared_ptr<Controller>& entry : controllers_) {
        if (!stream.good())
            break;
        const char* name = entry ? type_name_of(*entry) : factory_name<Controller>();
        stream.save_object(entry.get(), name ? name : "");
    }
}

void ControlledObj::load(io::IStream& stream)
{
    std::uint32_t count = 0;
    if (!io::read_count(stream, count))
        return;
    // One entry at a time: a count from a file reserves nothing.
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        io::Object* object = stream.load_object();
        // Asked right after load_object, because the answer concerns the stream's latest object.
        const bool made = stream.last_object_new();
        if (!object) {
            if (stream.good())
                controllers_.push_back(boost::shared_ptr<Controller>());
            continue;
        }
        Controller* controller = dynamic_cast<Controller*>(object);
        if (!controller) {
            controller_detail::refuse_object(stream, made, "a controller list holds an object that is no controller");
            break;
        }
        // A back-reference names a controller that already has its entry; a second one would own it twice.
        if (!made)
            continue;
        controllers_.push_back(boost::shared_ptr<Controller>(controller));
    }
}

std::size_t ControlledObj::add_controller(boost::shared_ptr<Controller> c)
{
    if (c)
        c->set_target(this);
    controllers_.push_back(std::move(c));
    return controllers_.size() - 1;
}

void ControlledObj::update(float t)
{
    for (auto it = controllers_.begin(); it != controllers_.end();) {
        // Taken before the update, because erasing an entry invalidates only its own iterator in a
        // std::list.
        auto next = std::next(it);
        if (*it) {
            // Tested before the update, so a controller that finishes during its update stays
            // listed until the next call.
            if ((*it)->finished()) {
                controllers_.erase(it);
            } else {
                // Held for the call, so that a controller that removes itself lives until it returns.
                const boost::shared_ptr<Controller> controller = *it;
                controller->set_target(this);
                controller->update(t);
            }
        }
        it = next;
    }
}

} // namespace oxlin::g
