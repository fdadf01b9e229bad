/*
 * Tracks which characters offer which quest steps and decides whether the player has something new
 * to look at. Enabling a step files it under its holder in two collections kept in step, and
 * disabling it takes it out of both. Steps whose text is missing are weeded out when holders are
 * queried, and their quests are then finished. News comes either from a newly offered step or from
 * comparing the current answers with those recorded by the last mark_seen.
 */
#include "game/towns/quest_manager.h"

#include <utility>

#include "game/towns/town_game.h"
#include "game/towns/town.h"
#include "game/vira/vira.h"
#include "oxlin/io/stream.h"

namespace oxlin::brackenfold {

using kite::quests::Quest;
using kite::quests::QuestDialog;
using kite::quests::QuestDialogQuestion;
using kite::quests::Quests;
using kite::quests::QuestStatus;
using kite::quests::SubQuest;

namespace {

const std::string& quest_name_of(const SubQuest* step)
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    return step && step->owner() ? step->owner()->name() : none;
}

// The question of a conversation that is exactly one question; null otherwise.
const QuestDialogQuestion* single_question(const SubQuest& step)
{
    const QuestDialog* dialog = step.dialog().get();
    if (!dialog || dialog->size() != 1 || dialog->phrase(0))
        return nullptr;
    return dialog->question(0).get();
}

// Accepts null and steps without an owner, so callers can pass whatever the set holds.
void finish_quest_of(SubQuest* step)
{
    if (step && step->owner())
        step->owner()->set_status(QuestStatus::done);
}

} // namespace

// Two steps with equal quest and step names count as the same element, so a set keeps just the
// first of them and erases by name, not by address. The names are read from the steps on each
// comparison, so a step must stay alive while it is in a set.
bool StepOrder::operator()(const SubQuest* a, const SubQuest* b) const
{
    const int by_quest = quest_name_of(a).compare(quest_name_of(b));
    if (by_quest != 0)
        return by_quest < 0;
    const std::string& name_a = a ? a->name() : quest_name_of(nullptr);
    const std::string& name_b = b ? b->name() : quest_name_of(nullptr);
    return name_a < name_b;
}

QuestManager::QuestManager(Town* town) : town_(town) {}

TownGame* QuestManager::game() const { return town_ ? town_->town_game() : nullptr; }

Vira* QuestManager::vira() const
{
    // Without a current location there is no farm to act on; asking the game for one would make a farm of no
    // location.
    TownGame* g = game();
    return g && !g->location_name().empty() ? g->current_vira().get() : nullptr;
}

// Needs a town; update tests for one before calling this.
Quests& QuestManager::quests() { return town_->quests(); }

void QuestManager::on_quest_enabled(Quest* quest)
{
    if (quest)
        journal_.push_back(quest->name());
}

void QuestManager::on_sub_quest_enabled(SubQuest* sub_quest)
{
    if (!sub_quest)
        return;
    // A step without text returns before offer, so it raises no news.
    if (sub_quest->lacks_text()) {
        finish_quest_of(sub_quest);
        return;
    }
    offer(sub_quest);
    news_ = true;
}

// Expects a non-null step. Both collections change together here; on_sub_quest_disabled undoes
// both.
void QuestManager::offer(SubQuest* step)
{
    holders_[step->holder()].insert(step);
    active_holders_.insert(step->holder());
}

void QuestManager::on_sub_quest_disabled(SubQuest* sub_quest)
{
    if (!sub_quest)
        return;
    // Found through the step's current holder, which must be the one it was offered under.
    const auto it = holders_.find(sub_quest->holder());
    if (it == holders_.end())
        return;
    it->second.erase(sub_quest);
    if (it->second.empty()) {
        // Must come before holders_.erase(it), which destroys the key that it->first refers to.
        active_holders_.erase(it->first);
        holders_.erase(it);
    }
}

void QuestManager::update()
{
    if (town_)
        quests().update(*this);
}

std::set<std::string> QuestManager::available_quests()
{
    for (auto it = active_holders_.begin(); it != active_holders_.end();) {
        // holder_quests drops an emptied holder from holders_ but leaves active_holders_ alone, so
        // this loop brings the second collection back in line.
        if (holder_quests(*it))
            ++it;
        else
            it = active_holders_.erase(it);
    }
    return active_holders_;
}

bool QuestManager::holder_quests(const std::string& holder, StepSet* out)
{
    const auto it = holders_.find(holder);
    if (it == holders_.end())
        return false;
    StepSet& steps = it->second;
    for (auto step = steps.begin(); step != steps.end();) {
        if (*step && !(*step)->lacks_text()) {
            ++step;
            continue;
        }
        // The quest is finished before the step is erased, while the iterator is still valid.
        finish_quest_of(*step);
        step = steps.erase(step);
    }
    if (!steps.empty()) {
        if (out)
            *out = steps;
        return true;
    }
    holders_.erase(it);
    return false;
}

bool QuestManager::holder_has_opened(const std::string& holder) const
{
    const auto it = holders_.find(holder);
    if (it == holders_.end())
        return false;
    for (const SubQuest* step : it->second)
        if (step && step->opened())
            return true;
    return false;
}

AnswerStates QuestManager::capture(SubQuest& step)
{
    AnswerStates states;
    states.step_name = step.name();
    if (const QuestDialogQuestion* question = single_question(step))
        for (const auto& answer : question->answers())
            states.active.push_back(answer && answer->is_active(*this));
    return states;
}

void QuestManager::mark_seen()
{
    // Rebuilt from nothing, so steps no longer offered stop being compared.
    seen_answers_.clear();
    news_ = false;
    for (const auto& [holder, steps] : holders_)
        for (SubQuest* step : steps)
            if (step)
                seen_answers_[quest_name_of(step)][step->name()] = capture(*step);
}

bool QuestManager::changed_since(SubQuest& step, const AnswerStates& seen)
{
    if (step.name() != seen.step_name)
        return true;
    const QuestDialogQuestion* question = single_question(step);
    // The equal counts make every index in the loop below valid for both lists.
    if (!question || question->answer_count() != seen.active.size())
        return true;
    for (std::size_t i = 0; i < seen.active.size(); ++i) {
        const auto& answer = question->answer(i);
        // Only an answer that has become active is news. With seen {true, false}, now {false,
        // false} gives no change from this loop, while {true, true} does.
        if (!seen.active[i] && answer && answer->is_active(*this))
            return true;
    }
    return false;
}

bool QuestManager::has_news()
{
    if (news_)
        return true;
    for (const auto& [quest_name, steps] : seen_answers_) {
        const Quest* quest = quests().find(quest_name);
        if (!quest)
            return true;
        for (const auto& [step_name, seen] : steps) {
            SubQuest* step = quest->find_sub_quest(step_name);
            if (!step || changed_since(*step, seen))
                return true;
        }
    }
    return false;
}

} // namespace oxlin::brackenfold
