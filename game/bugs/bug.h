#pragma once
// A bug: a pest of the farm field. Its kind (speed, strength, life, reward, footprint, the items it drops, the kind
// it turns into when killed, its animations) lives in the "bugs" table under "root/bugs/<kind>", so kinds are made
// and tuned in data. It walks to a planted ridge and eats the plant there, wanders while nothing grows, is hit by
// the player and the helper, and dies (dropping its items) or changes into its "reincorn" kind.
//
// Each bug owns its animation spots, five states by eight directions; the images under them are shared through the
// game's selecters. The farm advances every living bug once a frame and erases the dead ones first.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/bugs/bug_walker.h"
#include "game/items/serial_number.h"
#include "game/items/visual_object.h"
#include "oxlin/utils/math.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::kite {
class AnimationSpot;
class KitePropertyHolder;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class Vira;

namespace testing {
struct BugAccess;
}

class Bug : public VisualObject {
public:
    using Spots = std::vector<boost::shared_ptr<kite::AnimationSpot>>;

    // A fresh bug of the kind at the point, holding its node on the grid; nothing is read yet.
    Bug(const std::string& kind, float x, float y, Vira* vira);
    // Without a position or a square: for loading, and for loading a kind's animations alone.
    explicit Bug(Vira* vira);
    ~Bug() override;
    Bug(const Bug&) = delete;
    Bug& operator=(const Bug&) = delete;

    // The kind's values and animations; whatever fails there propagates.
    void init();
    // Becomes a fresh bug of the kind at the kind's full life.
    void set_kind(const std::string& kind);
    void load_config();
    void set_items(const std::string& text);
    void load_animations();
    void load_animation(const std::string& state, Spots& spots);

    // One frame: walking or eating, the animation on show, the change of kind, the delayed hint.
    void update(float dt) override;
    // Ask the cache for what the next update reads, in two steps: the bug's own state, then, once that has come
    // (a bug's update later), the spot on show and the next path node, which are found through it. Among
    // hundreds of bugs the state of the next ones has left the nearest cache by their turn; fetched while the bugs
    // before them update, it is there when it is read.
    void prefetch_state() const;
    void prefetch_parts() const;
    std::int32_t depth() const override;
    void draw(Kite::Graphics* graphics) override;
    // A blow of the player or the helper; at the killing blow the farm drops the bug's items unless it changes kind.
    void hit(float damage);
    bool is_dead() const;
    void show_tutorial_hint();

    void release_footprint() { walker_.release_footprint(); }
    void restore_footprint() { walker_.place_footprint(); }

    const std::string& name() const { return name_; }
    Vira* vira() const { return vira_; }
    // This bug among all made in this run, for what remembers it by identity (a kind change keeps it).
    Serial serial() const { return serial_.value(); }
    math::Point2<float> position() const { return math::Point2<float>(walker_.x(), walker_.y()); }
    std::int32_t speed() const { return speed_; }
    std::int32_t attack() const { return attack_; }
    std::int32_t obst_radius() const { return obst_radius_; }
    std::int32_t click_radius() const { return click_radius_; }
    std::int32_t exp() const { return exp_; }
    float life() const { return life_; }
    float max_life() const { return max_life_; }
    const std::string& reincorn() const { return reincorn_; }
    const std::vector<std::string>& items() const { return items_; }
    const WayMap::Path& path() const { return walker_.path(); }
    const BugWalker& walker() const { return walker_; }
    BugWalker& walker() { return walker_; }
    bool is_showing_hit() const { return show_hit_; }
    float hint_timer() const { return hint_timer_; }
    const Spots& animations(const std::string& state) const;
    // The spot on show: hit, changing, walking, eating or standing, at the facing; null before the animations.
    kite::AnimationSpot* current_spot() const;

    // Version 0, kind, life, then the walker's record.
    static void save(io::OStream& stream, const Bug& bug);
    // Into a bug made for loading: the kind's values and animations are bound again, the life stays as saved.
    static void load(io::IStream& stream, Bug& bug);

private:
    friend struct testing::BugAccess;

    enum SpotState { spots_move, spots_stand, spots_eat, spots_hit, spots_reincorn, spot_states };

    const Spots& current_animations() const;
    SpotState current_state() const;
    // The spot of the state at the walker's facing; null when the state has no spots.
    kite::AnimationSpot* spot_of(SpotState state) const;
    void place_spot(kite::AnimationSpot& spot) const;

    // What an update reads comes first, together: the state, the walker and where each state's spots lie.
    Vira* vira_;
    float life_ = 0.0f;
    float hint_timer_ = 3.0f;
    std::int32_t speed_ = 0;
    std::int32_t attack_ = 0;
    std::int32_t obst_radius_ = 1;
    bool show_hit_ = false;
    bool hit_pending_ = false;
    // The first of the eight spots of each state (move, stand, eat, hit, reincorn), which lie side by side (see
    // make_direction_spots); null while the state has none.
    kite::AnimationSpot* first_spots_[spot_states] = {};
    BugWalker walker_;
    float max_life_ = 0.0f;
    std::int32_t exp_ = 1;
    std::int32_t click_radius_ = 1;
    std::string name_;
    std::string reincorn_;
    std::vector<std::string> items_;
    Spots move_anims_;
    Spots stand_anims_;
    Spots eat_anims_;
    Spots hit_anims_;
    Spots reincorn_anims_;
    std::unique_ptr<kite::KitePropertyHolder> holder_;
    SerialNumber serial_;
};

// The frame's pass over the farm's bugs, in their order: a bug killed in the last frame leaves now, before it is
// shown again; every other is handed to `update` (which calls its Bug::update), kept alive through it, since an
// update may reach back into the farm. Meanwhile the state of the bugs after it is fetched (see
// Bug::prefetch_state): a bug two ahead, and the parts of the next one.
template <class Update>
void update_bugs_in_turn(std::list<boost::shared_ptr<Bug>>& bugs, Update&& update)
{
    const auto end = bugs.end();
    if (bugs.begin() != end)
        bugs.front()->prefetch_state();
    for (auto it = bugs.begin(); it != end;) {
        if ((*it)->is_dead()) {
            it = bugs.erase(it);
            continue;
        }
        const auto next = std::next(it);
        if (next != end) {
            (*next)->prefetch_parts();
            const auto after = std::next(next);
            if (after != end)
                (*after)->prefetch_state();
        }
        const boost::shared_ptr<Bug> bug = *it;
        update(*bug);
        ++it;
    }
}

// The farm's bugs in its saved form: a u32 count, then each bug's record.
void write_bugs(io::OStream& stream, const std::list<boost::shared_ptr<Bug>>& bugs);
// Empties the list, then reads each bug for the farm; stops at the stream's first failure.
void read_bugs(io::IStream& stream, Vira* vira, std::list<boost::shared_ptr<Bug>>& bugs);

} // namespace oxlin::brackenfold
