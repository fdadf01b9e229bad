// The quest manager's state record inside the town record.
#include <cstdint>
#include <map>
#include <vector>

#include "game/towns/quest_manager.h"
#include "oxlin/io/stream.h"

namespace oxlin::brackenfold {

using kite::quests::Quest;
using kite::quests::SubQuest;

namespace {

// load tests this only for being above zero: a version 0 record ends before the snapshot. The
// snapshot carries its own version, so the two layouts can change separately.
constexpr std::uint32_t record_version = 1;
constexpr std::uint32_t snapshot_version = 1;

void write_u8(io::OStream& stream, bool value) { stream.write_pod(static_cast<std::uint8_t>(value ? 1 : 0)); }
// Negative values pass through the unsigned form unchanged: -1 is written as 4294967295 and
// read_i32 turns it back into -1.
void write_signed(io::OStream& stream, std::int32_t value) { stream.write_pod(static_cast<std::uint32_t>(value)); }

bool read_u8(io::IStream& stream)
{
    std::uint8_t value = 0;
    stream.read_pod(value);
    // Any non-zero byte counts as true, though write_u8 writes only 0 or 1.
    return value != 0;
}

std::int32_t read_i32(io::IStream& stream)
{
    std::uint32_t value = 0;
    stream.read_pod(value);
    return static_cast<std::int32_t>(value);
}

// A u32 list count; false when it could not be read (the stream has failed then).
bool read_list_count(io::IStream& stream, std::uint32_t& count)
{
    count = 0;
    return io::read_count(stream, count) && stream.good();
}

// The fields carry no tags, so their order and widths must match read_snapshot exactly.
void write_snapshot(io::OStream& stream, const QuestStateSnapshot& s)
{
    stream.write_pod(snapshot_version);
    write_u8(stream, s.stored);
    for (const std::int32_t value : {s.barrels, s.max_barrels, s.boxes, s.max_boxes})
        write_signed(stream, value);
    for (const bool flag : {s.has_well, s.buy_well_enabled, s.buy_water_enabled, s.manual_work_enabled})
        write_u8(stream, flag);
    for (const std::int32_t value : {s.money, s.installed_ridges, s.total_ridges})
        write_signed(stream, value);
    io::write_chars(stream, s.pests_key);
    io::write_string_vector(stream, s.reserved_names);
    write_u8(stream, s.has_helper);
    // No count is written for the two location arrays; their length of four is part of the layout.
    for (const bool flag : s.vira_enabled)
        write_u8(stream, flag);
    for (const bool flag : s.town_enabled)
        write_u8(stream, flag);
}

void read_snapshot(io::IStream& stream, QuestStateSnapshot& s)
{
    // Starting from defaults keeps values of an earlier snapshot out of fields that this record
    // does not contain.
    s = QuestStateSnapshot();
    const std::uint32_t version = stream.read_pod<std::uint32_t>();
    s.stored = read_u8(stream);
    s.barrels = read_i32(stream);
    s.max_barrels = read_i32(stream);
    s.boxes = read_i32(stream);
    s.max_boxes = read_i32(stream);
    s.has_well = read_u8(stream);
    s.buy_well_enabled = read_u8(stream);
    // A version 0 snapshot has no bytes for these two flags. Reading them anyway would shift every
    // later field, so they keep their default of false.
    if (version > 0) {
        s.buy_water_enabled = read_u8(stream);
        s.manual_work_enabled = read_u8(stream);
    }
    s.money = read_i32(stream);
    s.installed_ridges = read_i32(stream);
    s.total_ridges = read_i32(stream);
    io::read_string(stream, s.pests_key);
    io::read_string_vector(stream, s.reserved_names);
    s.has_helper = read_u8(stream);
    for (bool& flag : s.vira_enabled)
        flag = read_u8(stream);
    for (bool& flag : s.town_enabled)
        flag = read_u8(stream);
}

} // namespace

// Writes active holders, offered steps, day delays, journal, news flag, seen answers and snapshot,
// in the order load reads them. Steps are stored by name, since pointers mean nothing in a later
// run.
void QuestManager::save(io::OStream& stream) const
{
    stream.write_pod(record_version);
    // A filler word that load reads and discards; it has to stay for the positions after it to
    // match.
    stream.write_pod(std::uint32_t{0});
    io::write_string_range(stream, active_holders_.begin(), active_holders_.end(),
                           static_cast<std::uint32_t>(active_holders_.size()));

    stream.write_pod(static_cast<std::uint32_t>(holders_.size()));
    for (const auto& [holder, steps] : holders_) {
        // The set is ordered by quest name and then step name, so the groups come out ascending.
        std::map<std::string, std::vector<std::string>> by_quest;
        // Steps a/1, a/2 and b/1 become two groups, a with [1, 2] and b with [1]. A step without
        // an owner has no quest name to be found by and is left out; the group count is taken
        // afterwards, so it still matches what follows.
        for (const SubQuest* step : steps)
            if (step && step->owner())
                by_quest[step->owner()->name()].push_back(step->name());
        io::write_chars(stream, holder);
        stream.write_pod(static_cast<std::uint32_t>(by_quest.size()));
        for (const auto& [quest, names] : by_quest) {
            io::write_chars(stream, quest);
            io::write_string_vector(stream, names);
        }
    }

    stream.write_pod(static_cast<std::uint32_t>(day_delays_.size()));
    for (const auto& [id, day] : day_delays_) {
        io::write_chars(stream, id);
        write_signed(stream, day);
    }
    io::write_string_vector(stream, journal_);
    write_u8(stream, news_);

    stream.write_pod(static_cast<std::uint32_t>(seen_answers_.size()));
    for (const auto& [quest, steps] : seen_answers_) {
        io::write_chars(stream, quest);
        stream.write_pod(static_cast<std::uint32_t>(steps.size()));
        for (const auto& [step, seen] : steps) {
            io::write_chars(stream, step);
            // One more filler word, here for each step; load skips it in the same place.
            stream.write_pod(std::uint32_t{0});
            io::write_chars(stream, seen.step_name);
            stream.write_pod(static_cast<std::uint32_t>(seen.active.size()));
            for (const bool value : seen.active)
                write_u8(stream, value);
        }
    }
    write_snapshot(stream, snapshot_);
}

// Clears everything but town_, which load still needs to look up quests.
void QuestManager::reset()
{
    journal_.clear();
    active_holders_.clear();
    snapshot_ = QuestStateSnapshot();
    seen_answers_.clear();
    news_ = false;
    holders_.clear();
    day_delays_.clear();
}

// The town's quests must already be in place, because saved names are resolved against them. A
// failing stream ends the load early: what was read up to then stays, and the rest keeps the empty
// state set by reset.
void QuestManager::load(io::IStream& stream)
{
    reset();

    const std::uint32_t version = stream.read_pod<std::uint32_t>();
    stream.read_pod<std::uint32_t>();
    // The saved active holders are only read past: the offered steps below rebuild them, so that a holder
    // whose steps no longer resolve is dropped.
    std::vector<std::string> saved_active;
    io::read_string_vector(stream, saved_active);

    std::uint32_t holder_count = 0;
    if (!read_list_count(stream, holder_count))
        return;
    // The stream is tested on each pass, so a damaged count of, say, four billion ends with the
    // data instead of running to the count.
    for (std::uint32_t h = 0; h < holder_count && stream.good(); ++h) {
        std::string saved_holder;
        io::read_string(stream, saved_holder);
        std::uint32_t quest_count = 0;
        if (!read_list_count(stream, quest_count))
            return;
        for (std::uint32_t q = 0; q < quest_count && stream.good(); ++q) {
            std::string quest_name;
            std::vector<std::string> step_names;
            io::read_string(stream, quest_name);
            io::read_string_vector(stream, step_names);
            // Tested before any step is offered, so a list of names cut short is not used.
            if (!stream.good())
                return;
            const Quest* quest = quests().find(quest_name);
            // The names of this quest have already been read, so skipping it leaves the stream at
            // the next group.
            if (!quest)
                continue;
            for (const std::string& name : step_names)
                // Filed under the step's own holder: the saved name is only how the record grouped it.
                if (SubQuest* step = quest->find_sub_quest(name))
                    offer(step);
        }
    }

    std::uint32_t delay_count = 0;
    if (!read_list_count(stream, delay_count))
        return;
    for (std::uint32_t i = 0; i < delay_count && stream.good(); ++i) {
        std::string id;
        io::read_string(stream, id);
        const std::int32_t day = read_i32(stream);
        // An entry is stored only when both the id and the day were read, so no delay starts from
        // a made-up day.
        if (stream.good())
            day_delays_[id] = day;
    }
    io::read_string_vector(stream, journal_);
    news_ = read_u8(stream);

    std::uint32_t seen_quests = 0;
    if (!read_list_count(stream, seen_quests))
        return;
    for (std::uint32_t q = 0; q < seen_quests && stream.good(); ++q) {
        std::string quest;
        io::read_string(stream, quest);
        std::uint32_t step_count = 0;
        if (!read_list_count(stream, step_count))
            return;
        for (std::uint32_t s = 0; s < step_count && stream.good(); ++s) {
            std::string step;
            AnswerStates seen;
            io::read_string(stream, step);
            stream.read_pod<std::uint32_t>();
            io::read_string(stream, seen.step_name);
            std::uint32_t values = 0;
            if (!read_list_count(stream, values))
                return;
            // Values are appended one at a time rather than reserving space from the count, so a
            // damaged count cannot ask for a huge allocation.
            for (std::uint32_t v = 0; v < values && stream.good(); ++v)
                seen.active.push_back(read_u8(stream));
            // Only a completely read state is kept; a partial list of answers would look like a
            // change in has_news.
            if (stream.good())
                seen_answers_[quest][step] = std::move(seen);
        }
    }
    // Without this part the snapshot stays as reset left it, not stored, and restore_state then
    // takes its branch for a missing snapshot.
    if (version > 0)
        read_snapshot(stream, snapshot_);
}

} // namespace oxlin::brackenfold
