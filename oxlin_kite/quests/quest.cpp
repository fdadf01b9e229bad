/*
 * Runs quests whose conditions and actions are named elements. Quest::update() enables a quest
 * once its steps' dialogs have their text and its conditions hold, and SubQuest::run_actions()
 * carries out a step's actions. Names known here are handled first, and others go to QuestsEvents.
 * A step reaches its siblings through its quest, and a quest finds other quests through its owner.
 * Each write() and its read() must keep the same field order.
 */
#include "oxlin_kite/quests/quest.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "oxlin/io/stream.h"
#include "oxlin_kite/quests/quests.h"
#include "oxlin/utils/ansi_text.h"
#include "oxlin/utils/plain_names.h"

namespace oxlin::kite::quests {

namespace {

// Fails the stream itself, so the good() checks after it stop the reading. A stream that has
// already failed is left alone, as the name read from it means nothing.
void fail_unless_plain(io::IStream& stream, const std::string& name, bool may_be_empty)
{
    if (stream.good() && !(may_be_empty && name.empty()) && !is_plain_name(name))
        stream.add_state(io::state_failed);
}

void write_quest_flag(io::OStream& stream, bool flag) { stream.write_pod(static_cast<std::uint8_t>(flag ? 1 : 0)); }

} // namespace

void QuestsEvents::on_quest_enabled(Quest*) {}

void QuestsEvents::on_sub_quest_enabled(SubQuest*) {}

void QuestsEvents::on_sub_quest_disabled(SubQuest*) {}

void QuestsEvents::on_action(const QuestElement&) {}

bool QuestsEvents::check_condition(const QuestElement&) { return false; }

bool SubQuest::lacks_text() const { return dialog_ && dialog_->first_entry_lacks_text(); }

void SubQuest::run_actions(QuestsEvents& events)
{
    // A copy: the game's actions may change the quest while the list runs.
    const QuestElements actions = actions_;
    for (const QuestElement& action : actions)
        if (!apply_builtin_action(events, action))
            events.on_action(action);
}

// Returns whether the name is built in, not whether the action worked: with an attribute missing
// or a step not found it still returns true, so the action is not passed on to the game.
bool SubQuest::apply_builtin_action(QuestsEvents& events, const QuestElement& action)
{
    const std::string& name = action.name;
    const auto named_step = [this](const std::string& step_name) -> SubQuest* {
        return owner_ ? owner_->find_sub_quest(step_name) : nullptr;
    };
    std::string value;
    if (name == "enable_sub_quest") {
        if (action.get_string("name", value))
            if (SubQuest* step = named_step(value))
                events.on_sub_quest_enabled(step);
        return true;
    }
    if (name == "disable_sub_quest") {
        // An empty name, unlike a missing one, means this step itself.
        if (action.get_string("name", value))
            if (SubQuest* step = value.empty() ? this : named_step(value))
                events.on_sub_quest_disabled(step);
        return true;
    }
    // The next step is enabled before this one is disabled. This one is disabled even when the
    // name leads to no step, but not when the attribute is missing.
    if (name == "next_sub_quest" || name == "open_next_sub_quest") {
        if (action.get_string("name", value)) {
            if (SubQuest* step = named_step(value)) {
                events.on_sub_quest_enabled(step);
                if (name == "open_next_sub_quest")
                    step->opened_ = true;
            }
            events.on_sub_quest_disabled(this);
        }
        return true;
    }
    if (name == "set_detail") {
        if (action.get_string("text", value) && owner_)
            owner_->set_detail(ansi_to_wstring(value));
        return true;
    }
    // Only "done" also disables the step; a status other than "done" and "none" changes nothing.
    if (name == "set_quest_status") {
        if (action.get_string("status", value) && owner_) {
            if (value == "done") {
                owner_->set_status(QuestStatus::done);
                events.on_sub_quest_disabled(this);
            } else if (value == "none") {
                owner_->set_status(QuestStatus::none);
            }
        }
        return true;
    }
    return false;
}

void SubQuest::write(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    io::write_chars(stream, name_);
    io::write_wchars(stream, header_);
    io::write_chars(stream, holder_);
    write_elements(stream, actions_);
    write_quest_flag(stream, dialog_ != nullptr);
    if (dialog_)
        dialog_->write(stream);
}

void SubQuest::read(io::IStream& stream)
{
    std::uint32_t version = 0;
    stream.read_pod(version);
    io::read_string(stream, name_);
    fail_unless_plain(stream, name_, false);
    io::read_wstring(stream, header_);
    io::read_string(stream, holder_);
    fail_unless_plain(stream, holder_, true);
    read_elements(stream, actions_);
    // The old dialog is dropped first, and the new one is attached only when it was read whole, so
    // a failed read leaves the step without a dialog.
    dialog_.reset();
    std::uint8_t has_dialog = 0;
    if (!stream.read_pod(has_dialog).good() || has_dialog == 0)
        return;
    QuestDialogPtr dialog = boost::make_shared<QuestDialog>();
    dialog->read(stream, this);
    if (stream.good())
        dialog_ = dialog;
}

// The name is taken out of its old place and put at the end of both lists, so it does not stand
// twice: adding a to [a, b] gives [b, a]. update() empties only the pending list.
void Quest::add_enabled_sub_quest(const std::string& name)
{
    for (std::vector<std::string>* list : {&initial_sub_quests_, &pending_sub_quests_}) {
        list->erase(std::remove(list->begin(), list->end(), name), list->end());
        list->push_back(name);
    }
}

SubQuest* Quest::find_sub_quest(const std::string& name) const
{
    const auto it = sub_quests_.find(name);
    return it == sub_quests_.end() ? nullptr : it->second.get();
}

// Enables the quest once; later calls return at once. The pending steps are enabled after the
// quest itself, in list order, and names without a step are passed over.
void Quest::update(QuestsEvents& events)
{
    if (enabled_)
        return;
    for (const auto& [name, step] : sub_quests_)
        if (step && step->lacks_text())
            return;
    // Conditions with side effects (a day delay) must only be asked once every condition before them holds.
    for (const QuestElement& condition : enable_conditions_) {
        bool result = false;
        if (!check_builtin_condition(condition, result))
            result = events.check_condition(condition);
        if (!result)
            return;
    }
    events.on_quest_enabled(this);
    const std::vector<std::string> pending = pending_sub_quests_;
    for (const std::string& name : pending)
        if (SubQuest* step = find_sub_quest(name))
            events.on_sub_quest_enabled(step);
    pending_sub_quests_.clear();
    enabled_ = true;
}

// The return value says whether the condition is built in, and result holds its answer. A missing
// attribute, an unknown quest or an unknown status gives false, so the quest waits.
bool Quest::check_builtin_condition(const QuestElement& condition, bool& result) const
{
    if (condition.name != "quest_status")
        return false;
    result = false;
    std::string name;
    std::string status;
    if (!owner_ || !condition.get_string("name", name) || !condition.get_string("status", status))
        return true;
    const Quest* quest = owner_->find(name);
    if (!quest)
        return true;
    if (status == "done")
        result = quest->status() == QuestStatus::done;
    else if (status == "none")
        result = quest->status() == QuestStatus::none;
    return true;
}

void Quest::take_state(const Quest& old)
{
    status_ = old.status_;
    enabled_ = old.enabled_;
    // The note is progress too: it is saved and only "set_detail" sets it, so a reload must not empty it.
    detail_ = old.detail_;
    // Steps still pending carry over only while both quests start from the same list of steps;
    // otherwise this quest keeps its own pending list.
    if (initial_sub_quests_ == old.initial_sub_quests_)
        pending_sub_quests_ = old.pending_sub_quests_;
}

void Quest::write(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0});
    io::write_chars(stream, name_);
    io::write_wchars(stream, header_);
    io::write_wchars(stream, detail_);
    write_quest_flag(stream, enabled_);
    stream.write_pod(static_cast<std::uint32_t>(status_));
    write_elements(stream, enable_conditions_);
    io::write_string_vector(stream, initial_sub_quests_);
    io::write_string_vector(stream, pending_sub_quests_);
    // Null steps are not written, so they must not be counted either, or read() would expect too
    // many.
    std::uint32_t count = 0;
    for (const auto& [name, step] : sub_quests_)
        count += step ? 1 : 0;
    stream.write_pod(count);
    for (const auto& [name, step] : sub_quests_) {
        if (!stream.good())
            return;
        if (step)
            step->write(stream);
    }
}

void Quest::read(io::IStream& stream)
{
    std::uint32_t version = 0;
    stream.read_pod(version);
    io::read_string(stream, name_);
    fail_unless_plain(stream, name_, false);
    io::read_wstring(stream, header_);
    io::read_wstring(stream, detail_);
    std::uint8_t enabled = 0;
    stream.read_pod(enabled);
    enabled_ = enabled != 0;
    std::uint32_t status = 0;
    stream.read_pod(status);
    status_ = static_cast<QuestStatus>(status);
    read_elements(stream, enable_conditions_);
    io::read_string_vector(stream, initial_sub_quests_);
    io::read_string_vector(stream, pending_sub_quests_);
    sub_quests_.clear();
    std::uint32_t count = 0;
    if (!stream.read_pod(count).good())
        return;
    // The step on which the stream fails is dropped, while those read before it stay. Steps are
    // stored under their names, so of two with the same name the later one remains.
    for (std::uint32_t i = 0; i < count && stream.good(); ++i) {
        SubQuestPtr step = boost::make_shared<SubQuest>(this);
        step->read(stream);
        if (stream.good())
            sub_quests_[step->name()] = step;
    }
}

} // namespace oxlin::kite::quests
