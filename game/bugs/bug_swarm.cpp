// The farm's bugs: a new bug of the arriver, each frame of the bugs, and the bugs' stages of the cursor and the
// click.
#include "game/bugs/bug_swarm.h"

#include <cmath>
#include <exception>
#include <memory>
#include <string>

#include <boost/make_shared.hpp>

#include "game/bugs/bug.h"
#include "game/items/farm_game.h"
#include "game/items/weapon.h"
#include "game/vira/game_events.h"
#include "platform/win32/ui.h"

namespace oxlin::brackenfold {

namespace {

bool within(const Bug& bug, const math::Point2<int>& point)
{
    const math::Point2<float> at = bug.position();
    const float dx = static_cast<float>(point.x) - at.x;
    const float dy = static_cast<float>(point.y) - at.y;
    return std::sqrt(dx * dx + dy * dy) < static_cast<float>(bug.click_radius());
}

// Every farm has its bugs from the moment it is made.
const bool g_bug_swarm_registered = [] {
    FarmBugs::maker() = [](Vira* farm) -> std::unique_ptr<FarmBugs> { return std::make_unique<BugSwarm>(farm); };
    return true;
}();

} // namespace

BugSwarm::BugSwarm(Vira* farm) : farm_(farm), arriver_(farm) {}

BugSwarm::~BugSwarm() = default;

void BugSwarm::load_waves() { arriver_.load(); }

void BugSwarm::update_bugs(float dt)
{
    update_bugs_in_turn(bugs_, [dt](Bug& bug) { bug.update(dt); });
}

void BugSwarm::update_waves(float dt) { arriver_.update(dt); }

void BugSwarm::end_day()
{
    bugs_.clear();
    arriver_.reset();
}

void BugSwarm::add_bug(const std::string& kind, const math::Point2<int>& point)
{
    try {
        // The bug and its count in one block: the frame's pass over the bugs holds each one while it updates.
        const auto bug = boost::make_shared<Bug>(kind, static_cast<float>(point.x), static_cast<float>(point.y), farm_);
        bug->init();
        bugs_.push_back(bug);
    } catch (...) {
        // The day goes on without the bug; the message box never blocks a headless run.
        const std::string text = "Can't init bug: " + kind;
        MessageBoxA(nullptr, text.c_str(), "Error", MB_ICONINFORMATION);
    }
}

bool BugSwarm::bug_cursor_at(const math::Point2<int>& point, bool& hint_shown)
{
    // The bug that came last lies on top.
    for (auto it = bugs_.rbegin(); it != bugs_.rend(); ++it) {
        Bug& bug = **it;
        if (!within(bug, point))
            continue;
        if (!hint_shown) {
            hint_shown = true;
            bug.show_tutorial_hint();
        }
        return true;
    }
    return false;
}

bool BugSwarm::hit_bugs_at(const math::Point2<int>& point, FarmGame& game)
{
    const float weapon = game.weapon() ? game.weapon()->attack() : 0.0f;
    bool hit = false;
    // A hit may drop items and raise events; the list is walked over a copy so the bugs stay put meanwhile.
    const std::list<boost::shared_ptr<Bug>> bugs = bugs_;
    for (const auto& bug : bugs) {
        if (!within(*bug, point))
            continue;
        hit = true;
        const float damage = game.skill_factor("attack") * game.skill_factor("attack_specific_" + bug->name()) * weapon;
        bug->hit(damage);
        if (bug->is_dead()) {
            game.events().bug_die(bug.get());
            game.add_experience(bug->exp());
        }
    }
    return hit;
}

void BugSwarm::write_waves(io::OStream& stream) const { BugArriver::save(stream, arriver_); }

void BugSwarm::read_waves(io::IStream& stream) { BugArriver::load_state(stream, arriver_); }

void BugSwarm::write_bugs(io::OStream& stream) const { brackenfold::write_bugs(stream, bugs_); }

void BugSwarm::read_bugs(io::IStream& stream) { brackenfold::read_bugs(stream, farm_, bugs_); }

} // namespace oxlin::brackenfold
