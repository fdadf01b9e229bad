#pragma once
// The player's helper: a small creature that a quest gives the game, who walks the farm field on its own, gathers
// products, waters hungry plants and fights bugs. Its brain chooses the tasks; the creature walks the task's path
// node by node, holds one registration on the farm's grid (the node it walks to next, or the one under it), shows
// its walking or standing animation by facing, and draws the task's icon above itself. The player can whistle to
// it (it drops its task) and click it (it works harder for a few seconds).
//
// The settings follow "root/common/helper" of the language property file; the animations are those of the kind
// "helper" of the bug table, through the helper's own image caches. Only the position, the facing and the grid id
// are saved; everything else starts afresh after loading.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/helper/helper_brain.h"
#include "game/vira/farm_helper.h"
#include "game/vira/way_map.h"
#include "game/services/game_clock.h"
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

class BugAnimationSelecter;
class Vira;

namespace testing {
struct HelperAccess;
}

class Helper : public FarmHelper {
public:
    using Spots = std::vector<boost::shared_ptr<kite::AnimationSpot>>;

    // Off any farm, at (0, 0) facing right, with a fresh brain; the settings and animations are read.
    Helper();
    ~Helper() override;
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // Onto the farm at a random free node, leaving the farm it stands on first.
    void enter_vira(Vira* vira);
    // Onto the farm where the helper stands (after loading). A registration on another farm is given back there.
    void set_vira(Vira* vira);
    // Gives the grid registration back, drops the task and forgets the farm.
    void leave_vira();
    // The start of a day: the registration given back (the id kept), the task dropped.
    void on_new_day() override;
    // Up to twenty random nodes tried; at the first free one the helper stands there. Otherwise nothing changes.
    void relocate();

    // One frame on the farm (the farm calls it; the field view only draws).
    void update(float dt) override;
    // Below everything near its y: (int)y + 10000.
    std::int32_t depth() const override;
    void draw(Kite::Graphics* graphics) override;

    // The whistle and the click, which the farm applies only while they are ready.
    bool whistle_ready() const override;
    void whistle() override;
    bool click_ready() const override;
    void click() override;
    std::int32_t click_radius() const override { return click_radius_; }
    bool click_boost_active() const;

    Vira* vira() const { return vira_; }
    HelperBrain& brain() { return brain_; }
    const HelperBrain& brain() const { return brain_; }
    const math::Vector2<float>& position() const override { return position_; }
    std::int32_t direction() const { return direction_; }
    std::int32_t cell_id() const { return cell_id_; }
    std::int32_t speed() const { return speed_; }
    std::int32_t radius() const { return radius_; }
    float attack_range() const { return attack_range_; }
    float start_skill_prob() const { return start_skill_prob_; }
    float per_level_skill_prob() const { return per_level_skill_prob_; }
    const math::Vector2<int>& icon_offset() const { return icon_offset_; }
    // The path of the current task, null without one (the field view's debug drawing).
    const WayMap::Path* current_path() const;

    bool attack_ready() const { return attack_timer_ <= 0.0f; }
    void restart_attack_timer() { attack_timer_ = attack_period_; }
    // Twice the attack during the click boost.
    float attack_power() const;
    // Every code but 8 (the same point), which keeps the facing.
    void set_direction(std::int32_t code);
    // The registration given back; the id is kept.
    void release_cell();
    // Registers the node walked to next, or the one under the helper while it stands.
    void occupy_cell();

    // Version 0, x, y, the grid id, the facing.
    void save(io::OStream& stream) const;
    // Into a helper made with the constructor. The saved grid id named a registration of the grid the game was
    // saved with; this grid never made it, so the helper starts without one. The first update moves it off a
    // blocked node.
    void load(io::IStream& stream);

    void load_animations();
    void load_animation_set(const std::string& name, Spots& spots);
    BugAnimationSelecter& animation_selecter(const std::string& name);
    // The spot on show: walking while the task has a path to walk, else standing; null before the animations.
    kite::AnimationSpot* current_spot() const;

private:
    friend struct testing::HelperAccess;

    bool walking() const;
    void step(float dt);
    void place_spot(kite::AnimationSpot& spot) const;
    void read_settings();

    Vira* vira_ = nullptr;
    HelperBrain brain_;
    GameStopwatch click_stopwatch_;
    GameStopwatch last_whistle_stopwatch_;
    GameStopwatch boost_stopwatch_;
    std::int32_t speed_ = 100;
    std::int32_t radius_ = 25;
    float attack_ = 1.0f;
    float attack_period_ = 0.5f;
    float attack_range_ = 75.0f;
    float start_skill_prob_ = 0.1f;
    float per_level_skill_prob_ = 0.1f;
    float attack_timer_ = 0.0f;
    math::Vector2<int> icon_offset_{3, -47};
    math::Vector2<float> position_{0.0f, 0.0f};
    std::int32_t direction_ = 1;
    std::int32_t cell_id_ = -1;
    Spots move_spots_;
    Spots stand_spots_;
    std::int32_t click_radius_ = 25;
    std::map<std::string, boost::shared_ptr<BugAnimationSelecter>> animation_selecters_;
    std::unique_ptr<kite::KitePropertyHolder> properties_;
    bool recheck_cell_ = false;
    // The registration id of the file the helper was loaded from: it names nothing on the rebuilt grid.
    std::int32_t loaded_cell_id_ = -1;
};

} // namespace oxlin::brackenfold
