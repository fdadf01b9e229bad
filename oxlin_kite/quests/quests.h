#pragma once
// The quest set of one town: read from the location's quest file, given its texts from the language document,
// updated by the town's quest manager and saved inside the saved game. A restored town reads its progress record
// first and then the quest file, which brings in changed quest definitions while keeping the progress.
//
// The loaders answer the problems they met, each a line "<path>:<line>: <text>" also written to the warning log,
// so that a maker sees why a quest never starts; a missing file is not a problem (a town may have no quests).
#include <map>
#include <string>
#include <vector>

#include "oxlin_kite/quests/quest.h"

namespace oxlin::kite::quests {

class Quests {
public:
    using QuestMap = std::map<std::string, QuestPtr>;

    Quests() = default;
    // Quests and steps point back at their set.
    Quests(const Quests&) = delete;
    Quests& operator=(const Quests&) = delete;

    // Merges the quest file into the set: each quest of the file replaces the one of its name, taking its
    // progress; quests the file does not name stay. A file that is not well-formed merges nothing.
    std::vector<std::string> load(const std::string& path);
    // The last load's syntax failure ("line <n>: <text>"), empty when its file read whole or was missing: the game
    // stops on its own data's failure, a maker's tool only reports it.
    const std::string& load_failure() const { return load_failure_; }
    // Puts the texts of the language document below prefix into the quests; absent texts stay. A document that
    // is not well-formed gives no texts.
    std::vector<std::string> apply_texts(const std::string& text_path, const std::string& prefix);

    // The enable step of every quest, in ascending name order.
    void update(QuestsEvents& events);
    Quest* find(const std::string& name) const;
    // No quest but "open_all_locations" is still open (status none with initial steps); true for an empty set.
    bool all_finished() const;

    const QuestMap& quests() const { return quests_; }
    // Files the quest under its name, owned by this set, replacing one of the same name.
    void insert(const QuestPtr& quest);

    // The progress record. A record that fails (truncated, or naming a quest, step, holder or talker that is not
    // a plain name) leaves the set empty: a tampered save is refused whole.
    void write(io::OStream& stream) const;
    void read(io::IStream& stream);

private:
    QuestMap quests_;
    std::string load_failure_;
};

} // namespace oxlin::kite::quests
