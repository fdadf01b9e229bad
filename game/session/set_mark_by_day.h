#pragma once
// The game's marks set and cleared on a schedule of farm days. The schedule lives in the language properties:
// "root/set_mark_by_day/set" and "root/set_mark_by_day/reset" each name their marks in "marks" (separated by
// ';'), and each mark's node below them holds in "day" the first day from which the mark is set (or cleared). The
// schedule follows the properties live: a new "marks" text rebuilds it, a new "day" moves its mark. The game
// applies it after every day change and after loading; nothing of it is saved (the marks are the game's).
//
// Each mark's property holder dies with its mark, so no updater outlives the mark it moves.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace oxlin::kite {
class KitePropertyHolder;
}

namespace oxlin::brackenfold {

class Game;

class SetMarkByDay {
public:
    struct MarkData {
        std::string name;
        std::int32_t day = 0;
        boost::shared_ptr<kite::KitePropertyHolder> holder;
    };
    using MarkPtr = boost::shared_ptr<MarkData>;
    // Day -> its marks in the order they were filed.
    using Schedule = std::map<std::int32_t, std::vector<MarkPtr>>;

    // Binds both nodes of the language properties and reads the schedules.
    SetMarkByDay();
    ~SetMarkByDay();
    SetMarkByDay(const SetMarkByDay&) = delete;
    SetMarkByDay& operator=(const SetMarkByDay&) = delete;

    // Sets the marks due by the day, then clears those due by it; a mark set on exactly the day ends set, one
    // cleared on exactly the day ends cleared. Marks no schedule names are left alone.
    void apply(Game* game, std::int32_t day);

    // Rebuild one schedule from a "marks" text; a name that is not plain is skipped with a log line.
    void on_set_marks(const std::string& text);
    void on_reset_marks(const std::string& text);
    // Moves the mark to the new day in its schedule.
    void on_day_changed(std::int32_t day, MarkData* mark, Schedule* schedule);

    const Schedule& set_schedule() const { return set_schedule_; }
    const Schedule& clear_schedule() const { return clear_schedule_; }

private:
    void rebuild(const std::string& text, Schedule& schedule, const kite::KitePropertyHolder& holder);

    Schedule set_schedule_;
    Schedule clear_schedule_;
    std::unique_ptr<kite::KitePropertyHolder> set_holder_;
    std::unique_ptr<kite::KitePropertyHolder> clear_holder_;
};

} // namespace oxlin::brackenfold
