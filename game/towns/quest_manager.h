#pragma once
// The game's side of a town's quests. The quest framework asks it the conditions it does not know (items held,
// days passed, marks, empty ridges) and hands it the actions it does not carry out (money, items, marks, farms and
// towns, the helper, plants, the well, barrels, boxes, ridges); it records which character (holder) offers which
// steps, the journal of enabled quests, whether the town has news, the first days of day delays and one snapshot
// of the farm for quests that change the farm and later put it back. The town owns one and saves it after its
// quest progress; the town, map and quest screens ask it what to show.
//
// A holder's steps are kept in (quest name, step name) order, so that saves repeat byte for byte and a screen
// that lists them keeps one order.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "oxlin_kite/quests/quests.h"

namespace oxlin::io {
class IStream;
class OStream;
} // namespace oxlin::io

namespace oxlin::brackenfold {

class TownGame;
class Town;
class Vira;

struct QuestStateSnapshot {
    bool stored = false;
    std::int32_t barrels = 0;
    std::int32_t max_barrels = 0;
    std::int32_t boxes = 0;
    std::int32_t max_boxes = 0;
    bool has_well = false;
    bool buy_well_enabled = false;
    bool buy_water_enabled = false;
    bool manual_work_enabled = false;
    std::int32_t money = 0;
    std::int32_t installed_ridges = 0;
    std::int32_t total_ridges = 0;
    std::string pests_key;
    // Kept with the record; nothing reads it.
    std::vector<std::string> reserved_names;
    bool has_helper = false;
    // "location_1" to "location_4".
    std::array<bool, 4> vira_enabled{};
    std::array<bool, 4> town_enabled{};

    bool operator==(const QuestStateSnapshot&) const = default;
};

// What the player last saw of one offered step: its name and, when its conversation is one question, which
// answers were offered.
struct AnswerStates {
    std::string step_name;
    std::vector<bool> active;

    bool operator==(const AnswerStates&) const = default;
};

// Steps by quest name, then step name.
struct StepOrder {
    bool operator()(const kite::quests::SubQuest* a, const kite::quests::SubQuest* b) const;
};
using StepSet = std::set<kite::quests::SubQuest*, StepOrder>;

class QuestManager : public kite::quests::QuestsEvents {
public:
    using SeenAnswers = std::map<std::string, std::map<std::string, AnswerStates>>;

    explicit QuestManager(Town* town);
    QuestManager(const QuestManager&) = delete;
    QuestManager& operator=(const QuestManager&) = delete;

    void on_quest_enabled(kite::quests::Quest* quest) override;
    // A step without text is not offered: its quest is done instead.
    void on_sub_quest_enabled(kite::quests::SubQuest* sub_quest) override;
    void on_sub_quest_disabled(kite::quests::SubQuest* sub_quest) override;
    void on_action(const kite::quests::QuestElement& action) override;
    bool check_condition(const kite::quests::QuestElement& condition) override;

    // Enables the quests whose conditions hold and offers their steps.
    void update();
    // The holders that still offer a step (holders whose steps all lack text are dropped on the way).
    std::set<std::string> available_quests();
    // Whether the holder offers a step, with the steps copied into out when given; steps that lack text are
    // dropped first and finish their quests.
    bool holder_quests(const std::string& holder, StepSet* out = nullptr);
    // Some step the holder offers was opened by "open_next_sub_quest".
    bool holder_has_opened(const std::string& holder) const;
    // A step was offered since mark_seen, or something the player saw has changed since.
    bool has_news();
    void mark_seen();

    kite::quests::Quests& quests();
    const std::vector<std::string>& journal() const { return journal_; }
    const std::set<std::string>& active_holders() const { return active_holders_; }
    const std::map<std::string, StepSet>& holders() const { return holders_; }
    const std::map<std::string, std::int32_t>& day_delays() const { return day_delays_; }
    const SeenAnswers& seen_answers() const { return seen_answers_; }
    const QuestStateSnapshot& snapshot() const { return snapshot_; }

    // The farm's storages, well, flags, ridges and pests key, the money, the helper and the open locations.
    void store_state();
    // Puts the stored snapshot back (locations opened since stay open); with none stored, opens the whole game.
    void restore_state();

    // Back to the state of a new town: nothing offered, seen, delayed or stored.
    void reset();
    // The state record (version 1) after the town's quest progress. Reading rebuilds the offered steps against
    // the town's quests as they stand; names that resolve to no step are dropped.
    void save(io::OStream& stream) const;
    void load(io::IStream& stream);

private:
    TownGame* game() const;
    Vira* vira() const;
    AnswerStates capture(kite::quests::SubQuest& step);
    bool changed_since(kite::quests::SubQuest& step, const AnswerStates& seen);
    void offer(kite::quests::SubQuest* step);

    Town* town_;
    std::vector<std::string> journal_;
    std::set<std::string> active_holders_;
    QuestStateSnapshot snapshot_;
    SeenAnswers seen_answers_;
    bool news_ = false;
    std::map<std::string, StepSet> holders_;
    std::map<std::string, std::int32_t> day_delays_;
};

} // namespace oxlin::brackenfold
