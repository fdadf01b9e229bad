/*
 * Runs the helper that walks about a farm: the brain supplies a target with a path, step walks
 * that path within the frame's time, and the picture for the current state and facing follows the
 * position. While on a farm the helper registers a cell on the way map, and cell_id_ is valid only
 * for the grid that issued it, so changing farms has to go through the methods that give it back.
 * Whistle and click run on stopwatches, apart from the dt of update.
 */
#include "game/helper/helper.h"

#include <cmath>

#include <boost/make_shared.hpp>

#include "appframework/image/graphics.h"
#include "game/bugs/bug_animation_selecter.h"
#include "game/helper/helper_target.h"
#include "game/vira/direction.h"
#include "game/services/field_geometry.h"
#include "game/vira/vira.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/gui/controls/animation_spot.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin_kite/resources/animation_data.h"
#include "oxlin_kite/sound/sound_api.h"
#include "platform/win32/crt.h"

namespace oxlin::brackenfold {

namespace {

const char* const bugs_document = "bugs";
const char* const kind = "helper";

const std::uint64_t click_pause_ms = 15000;
const std::uint64_t whistle_pause_ms = 1000;
const std::uint64_t boost_ms = 5000;
// How far around a blocked first node a free one is looked for.
const int step_search = 5;
const int relocate_tries = 20;

} // namespace

Helper::Helper() : brain_(this)
{
    properties_ = std::make_unique<kite::KitePropertyHolder>("root/common/helper", false);
    load_animations();
    read_settings();
}

Helper::~Helper() = default;

void Helper::read_settings()
{
    kite::KitePropertyHolder& p = *properties_;
    p.get_int("speed", 100, properties::make_value_updater(&speed_));
    p.get_int("radius", 25, properties::make_value_updater(&radius_));
    p.get_float("attack", 1.0f, properties::make_value_updater(&attack_));
    p.get_float("attack_period", 0.5f, properties::make_value_updater(&attack_period_));
    p.get_float("attack_range", 75.0f, properties::make_value_updater(&attack_range_));
    p.get_float("start_skill_prob", 0.1f, properties::make_value_updater(&start_skill_prob_));
    p.get_float("per_level_skill_prob", 0.1f, properties::make_value_updater(&per_level_skill_prob_));
    p.get_offset("icon_offset", math::Vector2<int>(3, -47), properties::make_value_updater(&icon_offset_));
    p.get_int("click_radius", 25, properties::make_value_updater(&click_radius_));
}

void Helper::enter_vira(Vira* vira)
{
    // The registration belongs to the grid it was made on: a helper still standing on a farm leaves it first.
    if (vira_ != nullptr)
        leave_vira();
    vira_ = vira;
    relocate();
}

// Unlike enter_vira, this keeps the position and the brain's state. The cell is given back only
// when the farm really changes, and before vira_ is overwritten, because the id has to go to the
// old farm's grid.
void Helper::set_vira(Vira* vira)
{
    if (vira_ != nullptr && vira_ != vira && cell_id_ != -1) {
        vira_->way_map().release_object(cell_id_);
        cell_id_ = -1;
    }
    vira_ = vira;
}

void Helper::leave_vira()
{
    if (vira_ == nullptr)
        return;
    vira_->way_map().release_object(cell_id_);
    cell_id_ = -1;
    brain_.reset();
    vira_ = nullptr;
}

void Helper::on_new_day()
{
    if (vira_ != nullptr)
        vira_->way_map().release_object(cell_id_);
    brain_.reset();
}

// Tries up to 20 random nodes; if none is free, the position and the cell stay as they were. The
// size test keeps the remainders from dividing by zero.
void Helper::relocate()
{
    if (vira_ == nullptr)
        return;
    const WayMap& map = vira_->way_map();
    if (map.size_x() <= 0 || map.size_y() <= 0)
        return;
    for (int i = 0; i < relocate_tries; ++i) {
        const int column = rand() % map.size_x();
        const int row = rand() % map.size_y();
        if (!map.is_free(column, row))
            continue;
        position_ = as_floats(map.node_position(column, row));
        occupy_cell();
        if (kite::AnimationSpot* spot = current_spot()) {
            // Placing the picture at once keeps a draw before the next update from showing it at
            // the old position.
            spot->update(0.0f);
            place_spot(*spot);
        }
        return;
    }
}

bool Helper::walking() const
{
    const HelperTarget* target = brain_.target();
    return target != nullptr && !target->path().empty();
}

const WayMap::Path* Helper::current_path() const
{
    const HelperTarget* target = brain_.target();
    return target != nullptr ? &target->path() : nullptr;
}

void Helper::update(float dt)
{
    if (recheck_cell_ && vira_ != nullptr) {
        const WayMap& map = vira_->way_map();
        if (!map.is_free(map.node_at(static_cast<int>(position_.x), static_cast<int>(position_.y))))
            relocate();
    }
    recheck_cell_ = false;
    if (attack_timer_ > 0.0f)
        attack_timer_ -= dt;
    if (vira_ != nullptr) {
        // The brain goes first, so a path it sets is walked in the same frame; the picture is
        // chosen last and so matches the state after the step.
        brain_.update(dt);
        if (walking())
            step(dt);
    }
    if (kite::AnimationSpot* spot = current_spot()) {
        spot->update(dt);
        place_spot(*spot);
    }
}

// Needs a farm and a non-empty path, which update checks. Each way out ends in occupy_cell,
// because the cell is given up at the start.
void Helper::step(float dt)
{
    WayMap::Path& path = brain_.target()->path();
    WayMap& map = vira_->way_map();
    const math::Vector2<float> goal = as_floats(map.node_position(path.back().x, path.back().y));
    // occupy_cell puts a walking helper's cell on path.front(), so without this release the
    // is_free test below would find the helper blocked by itself.
    map.release_object(cell_id_);

    float f = brain_.target()->speed_factor();
    // The boost is added, not multiplied: with speed_ 100 and dt 0.02, a factor of 1.0 gives 2
    // pixels, and 1.5 gives 3.
    if (click_boost_active())
        f += 0.5f;
    float step = static_cast<float>(speed_) * f * dt;

    if (!map.is_free(path.front())) {
        WayMap::NodeIndex found;
        // With no free node near enough the path is dropped and the helper stands; the target
        // itself stays with the brain.
        if (!WayMap::nearest_free_node(map, path.front(), step_search, found)) {
            path.clear();
            occupy_cell();
            return;
        }
        path.pop_front();
        path.push_front(found);
    }

    // Spends the step node by node. With 10 to go and the node 4 away, 6 remain; if the next is 12
    // away, the helper covers half of dx and dy. When step equals d it lands on the node but keeps
    // it in the path, so the next frame starts with d at 0, where the division has to be skipped.
    for (;;) {
        const math::Vector2<float> point = as_floats(map.node_position(path.front().x, path.front().y));
        const float dx = point.x - position_.x;
        const float dy = point.y - position_.y;
        const float d = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
        if (step <= d) {
            if (d != 0.0f) {
                position_.x += dx * step / d;
                position_.y += dy * step / d;
            }
            occupy_cell();
            return;
        }
        step -= d;
        position_ = point;
        const WayMap::NodeIndex passed = path.front();
        path.pop_front();
        if (path.empty()) {
            position_ = goal;
            occupy_cell();
            return;
        }
        set_direction(
            direction_to(math::Point2<int>(passed.x, passed.y), math::Point2<int>(path.front().x, path.front().y)));
        if (!map.is_free(path.front())) {
            path.clear();
            occupy_cell();
            return;
        }
    }
}

// A walking helper claims the node ahead of it, a standing one its own rounded position. The path
// must therefore be up to date before the call.
void Helper::occupy_cell()
{
    if (vira_ == nullptr)
        return;
    WayMap& map = vira_->way_map();
    if (cell_id_ != -1)
        map.release_object(cell_id_);
    if (walking()) {
        const WayMap::NodeIndex& next = brain_.target()->path().front();
        cell_id_ = map.add_object(map.node_position(next.x, next.y), radius_);
    } else {
        cell_id_ = map.add_object(
            math::Point2<int>(static_cast<int>(position_.x + 0.5f), static_cast<int>(position_.y + 0.5f)), radius_);
    }
}

void Helper::release_cell()
{
    if (vira_ != nullptr && cell_id_ != -1)
        vira_->way_map().release_object(cell_id_);
}

void Helper::set_direction(std::int32_t code)
{
    if (code != 8)
        direction_ = code;
}

float Helper::attack_power() const { return click_boost_active() ? attack_ * 2.0f : attack_; }

bool Helper::whistle_ready() const { return last_whistle_stopwatch_.elapsed_ms() > whistle_pause_ms; }

// Restarts the pause without testing it, so a caller that wants the pause kept asks whistle_ready
// first.
void Helper::whistle()
{
    last_whistle_stopwatch_.start();
    kite::play_sound("data/sounds/whistle_to_helper", false, true);
    brain_.whistle();
}

bool Helper::click_ready() const { return click_stopwatch_.elapsed_ms() > click_pause_ms; }

// Two stopwatches start together: for the first 5 seconds the helper is faster and hits twice as
// hard, and click_ready turns true again only after 15, which leaves 10 seconds without the boost.
void Helper::click()
{
    click_stopwatch_.start();
    kite::play_sound("data/sounds/helper_click", false, true);
    boost_stopwatch_.start();
}

bool Helper::click_boost_active() const { return boost_stopwatch_.elapsed_ms() < boost_ms; }

// A larger y gives a larger depth: 250.7 becomes 10250.
std::int32_t Helper::depth() const { return static_cast<std::int32_t>(position_.y) + 10000; }

kite::AnimationSpot* Helper::current_spot() const
{
    const Spots& spots = walking() ? move_spots_ : stand_spots_;
    const auto d = static_cast<std::size_t>(direction_);
    // A negative direction turns into a huge index and fails this test too; callers have to expect
    // null.
    return d < spots.size() ? spots[d].get() : nullptr;
}

void Helper::place_spot(kite::AnimationSpot& spot) const
{
    // position_ is the middle of the picture: a frame 64 wide at x 100 starts at 68.
    const math::Dimensions2<int> size = frame_size(spot);
    spot.set_position_f(position_.x - static_cast<float>(size.width / 2),
                        position_.y - static_cast<float>(size.height / 2));
}

void Helper::draw(Kite::Graphics* graphics)
{
    if (kite::AnimationSpot* spot = current_spot()) {
        // The left-facing slots hold the right-facing pictures.
        spot->set_mirrored(direction_ == 0 || direction_ == 4 || direction_ == 6);
        spot->draw(graphics);
    }
    HelperTarget* target = brain_.target();
    if (target == nullptr || graphics == nullptr)
        return;
    // Drawn after the spot, so it lies on top. With the offset (3, -47), a helper at (100.6,
    // 200.2) has its icon at (104, 153).
    if (const std::shared_ptr<Kite::Image> icon = target->icon())
        graphics->DrawImage(icon, static_cast<int>(position_.x + 0.5f) + icon_offset_.x,
                            static_cast<int>(position_.y + 0.5f) + icon_offset_.y);
}

void Helper::save(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    stream.write_pod(position_.x);
    stream.write_pod(position_.y);
    // A helper not yet updated since it was loaded writes back the id its file held, so that a game read and saved
    // again gives the same file.
    stream.write_pod(std::int32_t{cell_id_ == -1 && recheck_cell_ ? loaded_cell_id_ : cell_id_});
    stream.write_pod(std::int32_t{direction_});
}

void Helper::load(io::IStream& stream)
{
    stream.read_pod<std::uint32_t>();
    float x = 0.0f;
    float y = 0.0f;
    std::int32_t saved_cell = -1;
    std::int32_t direction = 1;
    io::read_coordinate(stream, x);
    io::read_coordinate(stream, y);
    stream.read_pod(saved_cell);
    stream.read_pod(direction);
    // Everything is read into locals first, so a stream that failed leaves the helper as it was.
    if (!stream.good())
        return;
    position_ = math::Vector2<float>(x, y);
    cell_id_ = -1;
    loaded_cell_id_ = saved_cell;
    // A facing outside the eight codes would choose no picture.
    if (direction >= 0 && direction < 8)
        direction_ = direction;
    // The next update moves the helper if its node is taken on the present grid. The farm must be
    // set before that update, as the flag is cleared either way.
    recheck_cell_ = true;
    // Comes after position_ is set, because the new spots are placed by it.
    load_animations();
}

void Helper::load_animations()
{
    load_animation_set("move", move_spots_);
    load_animation_set("stand", stand_spots_);
}

BugAnimationSelecter& Helper::animation_selecter(const std::string& name)
{
    // A new name first gets a null entry, filled below, so each state has one selecter that later
    // calls share.
    boost::shared_ptr<BugAnimationSelecter>& selecter = animation_selecters_[name];
    if (!selecter)
        selecter = boost::make_shared<BugAnimationSelecter>(name);
    return *selecter;
}

// The folder falls back to the kind's own name. A repeated call, such as the one from load, gets
// the stored images and only makes new spots over them.
void Helper::load_animation_set(const std::string& name, Spots& spots)
{
    const std::string kind_path = std::string("root/bugs/") + kind;
    kite::KitePropertyHolder kind_holder(kind_path, bugs_document);
    const std::string folder = kind_holder.get_string("folder", kind);
    const BugAnimationSelecter::Images& images = animation_selecter(name).animations(kind, folder);

    spots = make_direction_spots(kind, name, images, [this](kite::AnimationSpot& spot) { place_spot(spot); });
}

} // namespace oxlin::brackenfold
