/*
 * Keeps two day-ordered schedules of marks in step with the properties and plays them onto a game.
 * A new list text goes through rebuild, which gives each mark its own holder, and that holder's
 * updater refiles the mark through on_day_changed. A mark's day field and the key it is filed
 * under must agree, because the old day is how the mark is found again.
 */
#include "game/session/set_mark_by_day.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "game/session/game.h"
#include "oxlin/core/log.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin/utils/plain_names.h"
#include "oxlin/utils/string_list.h"

namespace oxlin::brackenfold {

SetMarkByDay::SetMarkByDay()
{
    // Each holder is assigned before its updater is bound: the callback dereferences that pointer,
    // even if it runs inside get_string.
    set_holder_ = std::make_unique<kite::KitePropertyHolder>("root/set_mark_by_day/set", false);
    clear_holder_ = std::make_unique<kite::KitePropertyHolder>("root/set_mark_by_day/reset", false);
    set_holder_->get_string("marks", "",
                            properties::make_property_value_updater<const std::string&>(
                                [this](const std::string& text) { on_set_marks(text); }));
    clear_holder_->get_string("marks", "",
                              properties::make_property_value_updater<const std::string&>(
                                  [this](const std::string& text) { on_reset_marks(text); }));
}

// Left to themselves, the members would go in reverse order of declaration, both node holders
// first.
SetMarkByDay::~SetMarkByDay()
{
    // The marks' holders go before the nodes' holders they were made below.
    set_schedule_.clear();
    clear_schedule_.clear();
}

void SetMarkByDay::on_set_marks(const std::string& text) { rebuild(text, set_schedule_, *set_holder_); }

void SetMarkByDay::on_reset_marks(const std::string& text) { rebuild(text, clear_schedule_, *clear_holder_); }

void SetMarkByDay::rebuild(const std::string& text, Schedule& schedule, const kite::KitePropertyHolder& holder)
{
    std::vector<std::string> names;
    split_list(text, names);
    schedule.clear();
    for (const std::string& name : names) {
        // The name becomes part of a property path: "../x" or "a/b" would reach another node.
        if (!is_plain_name(name)) {
            warning_log << holder.path() << "/marks: the mark \"" << name << "\" is not a plain name; skipped"
                        << std::endl;
            continue;
        }
        auto mark = boost::make_shared<MarkData>();
        mark->name = name;
        mark->holder = boost::make_shared<kite::KitePropertyHolder>(holder.path() + "/" + name, false);
        // The updater takes a raw pointer because the mark owns the holder it is bound to; a
        // shared pointer would close a cycle and keep the mark alive.
        MarkData* raw = mark.get();
        Schedule* target = &schedule;
        mark->holder->get_int("day", 0, properties::make_property_value_updater<int>([this, raw, target](int day) {
                                  on_day_changed(day, raw, target);
                              }));
        // Filed only after get_int: an updater call made inside it finds the mark under no day and
        // just stores the day, which is the key here.
        schedule[mark->day].push_back(mark);
    }
}

void SetMarkByDay::on_day_changed(std::int32_t day, MarkData* mark, Schedule* schedule)
{
    // With a mark alone on day 3 and a new day 5, key 3 is found and erased with its emptied list,
    // and the mark goes to the end of day 5's list.
    const auto entry = schedule->find(mark->day);
    if (entry != schedule->end()) {
        auto& marks = entry->second;
        const auto it = std::find_if(marks.begin(), marks.end(), [mark](const MarkPtr& m) { return m.get() == mark; });
        if (it != marks.end()) {
            // Kept alive here: the property system is inside this mark's holder while it calls.
            const MarkPtr moving = *it;
            marks.erase(it);
            if (marks.empty())
                schedule->erase(entry);
            (*schedule)[day].push_back(moving);
        }
    }
    mark->day = day;
}

void SetMarkByDay::apply(Game* game, std::int32_t day)
{
    for (auto it = set_schedule_.begin(); it != set_schedule_.end() && it->first <= day; ++it)
        for (const MarkPtr& mark : it->second)
            game->set_mark(mark->name);
    for (auto it = clear_schedule_.begin(); it != clear_schedule_.end() && it->first <= day; ++it)
        for (const MarkPtr& mark : it->second)
            game->reset_mark(mark->name);
    // The day's own entries run again, so a mark cleared from day 3 and set from day 5 ends set on
    // day 5. With both on day 5 the clearing below comes last and wins.
    if (const auto it = set_schedule_.find(day); it != set_schedule_.end())
        for (const MarkPtr& mark : it->second)
            game->set_mark(mark->name);
    if (const auto it = clear_schedule_.find(day); it != clear_schedule_.end())
        for (const MarkPtr& mark : it->second)
            game->reset_mark(mark->name);
}

} // namespace oxlin::brackenfold
