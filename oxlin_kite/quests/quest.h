#pragma once
// A quest and its steps. A quest is enabled once its conditions hold; its steps are offered by town characters
// (their holders) and move the story on through their actions. Which steps are offered at a time is not kept here:
// the implementer of QuestsEvents records the enable and disable calls. Conditions and actions the framework does
// not know itself go to QuestsEvents, so the framework knows nothing of the game.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "oxlin_kite/quests/quest_dialog.h"
#include "oxlin_kite/quests/quest_element.h"

namespace oxlin::kite::quests {

class Quest;
class Quests;

enum class QuestStatus : std::uint32_t { none = 0, done = 1 };

class QuestsEvents {
public:
    virtual ~QuestsEvents() = default;
    // The quest's enable conditions have passed.
    virtual void on_quest_enabled(Quest* quest);
    // The step is now offered by its holder.
    virtual void on_sub_quest_enabled(SubQuest* sub_quest);
    // The step is no longer offered.
    virtual void on_sub_quest_disabled(SubQuest* sub_quest);
    // An action the framework does not carry out itself.
    virtual void on_action(const QuestElement& action);
    // A condition the framework does not answer itself; false in the base.
    virtual bool check_condition(const QuestElement& condition);
};

class SubQuest {
public:
    explicit SubQuest(Quest* owner = nullptr, const std::string& name = std::string()) : owner_(owner), name_(name) {}

    Quest* owner() const { return owner_; }
    void set_owner(Quest* owner) { owner_ = owner; }
    const std::string& name() const { return name_; }
    const std::wstring& header() const { return header_; }
    void set_header(const std::wstring& header) { header_ = header; }
    const std::string& holder() const { return holder_; }
    void set_holder(const std::string& holder) { holder_ = holder; }
    // Set on the step that "open_next_sub_quest" enables; never cleared, never saved.
    bool opened() const { return opened_; }
    const QuestDialogPtr& dialog() const { return dialog_; }
    void set_dialog(const QuestDialogPtr& dialog) { dialog_ = dialog; }
    QuestElements& actions() { return actions_; }
    const QuestElements& actions() const { return actions_; }

    // A dialog whose first entry has no text: the language document has none for the step.
    bool lacks_text() const;
    // Every action in order; the built-in ones here, the others to QuestsEvents::on_action.
    void run_actions(QuestsEvents& events);
    // Carries out one action with this step as the current step when it is built in; false otherwise.
    bool apply_builtin_action(QuestsEvents& events, const QuestElement& action);

    // The record: u32 version 0, name, header, holder, actions, the dialog flag and dialog. Reading fails the
    // stream for a name or holder that is not a plain name.
    void write(io::OStream& stream) const;
    void read(io::IStream& stream);

private:
    Quest* owner_;
    std::string name_;
    std::wstring header_;
    std::string holder_;
    bool opened_ = false;
    QuestDialogPtr dialog_;
    QuestElements actions_;
};

using SubQuestPtr = boost::shared_ptr<SubQuest>;

class Quest {
public:
    using SubQuestMap = std::map<std::string, SubQuestPtr>;

    explicit Quest(Quests* owner = nullptr, const std::string& name = std::string()) : owner_(owner), name_(name) {}

    Quests* owner() const { return owner_; }
    void set_owner(Quests* owner) { owner_ = owner; }
    const std::string& name() const { return name_; }
    const std::wstring& header() const { return header_; }
    void set_header(const std::wstring& header) { header_ = header; }
    // The progress note; empty until "set_detail" sets it.
    const std::wstring& detail() const { return detail_; }
    void set_detail(const std::wstring& detail) { detail_ = detail; }
    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled) { enabled_ = enabled; }
    QuestStatus status() const { return status_; }
    void set_status(QuestStatus status) { status_ = status; }

    QuestElements& enable_conditions() { return enable_conditions_; }
    const QuestElements& enable_conditions() const { return enable_conditions_; }
    SubQuestMap& sub_quests() { return sub_quests_; }
    const SubQuestMap& sub_quests() const { return sub_quests_; }
    const std::vector<std::string>& initial_sub_quests() const { return initial_sub_quests_; }
    const std::vector<std::string>& pending_sub_quests() const { return pending_sub_quests_; }
    // Names the step in both lists: removed wherever it stands, then appended, so each name stands once, at the
    // place of its last mention.
    void add_enabled_sub_quest(const std::string& name);

    SubQuest* find_sub_quest(const std::string& name) const;

    // The enable step: once all conditions hold (and no step lacks text), the quest is enabled and its pending
    // steps are offered in order.
    void update(QuestsEvents& events);
    // True when the condition is built in, with its answer in result.
    bool check_builtin_condition(const QuestElement& condition, bool& result) const;
    // Takes the progress of the quest of the same name that this one replaces: status, enabled and detail, and
    // the pending steps when both initial lists are equal.
    void take_state(const Quest& old);

    // The record; reading fails the stream for a quest or step name that is not a plain name.
    void write(io::OStream& stream) const;
    void read(io::IStream& stream);

private:
    Quests* owner_;
    std::string name_;
    std::wstring header_;
    std::wstring detail_;
    bool enabled_ = false;
    QuestStatus status_ = QuestStatus::none;
    QuestElements enable_conditions_;
    SubQuestMap sub_quests_;
    std::vector<std::string> initial_sub_quests_;
    std::vector<std::string> pending_sub_quests_;
};

using QuestPtr = boost::shared_ptr<Quest>;

} // namespace oxlin::kite::quests
