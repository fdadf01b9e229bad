// The farm's side of its bugs: a new bug of the arriver, and the bug stages of the cursor and the click.
#include <cmath>
#include <exception>
#include <string>

#include "game/bugs/bug.h"
#include "game/items/weapon.h"
#include "game/items/farm_game.h"
#include "game/vira/game_events.h"
#include "game/vira/vira.h"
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

} // namespace

void Vira::add_bug(const std::string& kind, const math::Point2<int>& point)
{
    try {
        boost::shared_ptr<Bug> bug(new Bug(kind, static_cast<float>(point.x), static_cast<float>(point.y), this));
        bug->init();
        bugs_.push_back(bug);
    } catch (...) {
        // The day goes on without the bug; the message box never blocks a headless run.
        const std::string text = "Can't init bug: " + kind;
        MessageBoxA(nullptr, text.c_str(), "Error", MB_ICONINFORMATION);
    }
}

bool Vira::bug_cursor_at(const math::Point2<int>& point)
{
    if (!manual_work_enabled_)
        return false;
    // The bug that came last lies on top.
    for (auto it = bugs_.rbegin(); it != bugs_.rend(); ++it) {
        Bug& bug = **it;
        if (!within(bug, point))
            continue;
        if (!bug_hint_shown_) {
            bug_hint_shown_ = true;
            bug.show_tutorial_hint();
        }
        return true;
    }
    return false;
}

bool Vira::hit_bugs_at(const math::Point2<int>& point)
{
    if (!manual_work_enabled_ || bugs_.empty() || farm_game_ == nullptr)
        return false;
    const float weapon = farm_game_->weapon() ? farm_game_->weapon()->attack() : 0.0f;
    bool hit = false;
    // A hit may drop items and raise events; the list is walked over a copy so the bugs stay put meanwhile.
    const std::list<boost::shared_ptr<Bug>> bugs = bugs_;
    for (const auto& bug : bugs) {
        if (!within(*bug, point))
            continue;
        hit = true;
        const float damage =
            farm_game_->skill_factor("attack") * farm_game_->skill_factor("attack_specific_" + bug->name()) * weapon;
        bug->hit(damage);
        if (bug->is_dead()) {
            farm_game_->events().bug_die(bug.get());
            farm_game_->add_experience(bug->exp());
        }
    }
    return hit;
}

} // namespace oxlin::brackenfold
