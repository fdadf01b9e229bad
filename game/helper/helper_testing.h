#pragma once
// Test hooks of the helper: its point, its attack timer, its spots and the flag that loading sets.
#include "game/helper/helper.h"
#include "game/helper/helper_target.h"

namespace oxlin::brackenfold::testing {

struct HelperAccess {
    static void set_position(Helper& helper, float x, float y) { helper.position_ = math::Vector2<float>(x, y); }
    static void set_direction_code(Helper& helper, std::int32_t code) { helper.direction_ = code; }
    static float attack_timer(const Helper& helper) { return helper.attack_timer_; }
    static void set_attack_timer(Helper& helper, float seconds) { helper.attack_timer_ = seconds; }
    static bool recheck_cell(const Helper& helper) { return helper.recheck_cell_; }
    static const Helper::Spots& move_spots(const Helper& helper) { return helper.move_spots_; }
    static const Helper::Spots& stand_spots(const Helper& helper) { return helper.stand_spots_; }
    static void step(Helper& helper, float dt) { helper.step(dt); }
    // Installs a task in the helper's brain (the brain owns it).
    static void set_target(Helper& helper, HelperTarget* target) { helper.brain_.target_.reset(target); }
};

} // namespace oxlin::brackenfold::testing
