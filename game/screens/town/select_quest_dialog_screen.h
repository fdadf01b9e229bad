#pragma once
// The choice among a town character's quest steps: one button per step, labelled with the step's header, then a
// return button, in one gapless column centred on a skin point over the dialog parchment. A press stores the
// choice (null for return) and closes the overlay; the town screen reads it at its next activation. Escape does
// nothing here.
//
// SelectActionScreen is the generic form: an overlay with a list of skinned action buttons, closed by Escape.
//
// Main thread only.
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/common/bf_basic_screen.h"
#include "game/towns/quest_manager.h"

namespace oxlin::kite {
class App;
class StringButton;
class StringPushButton;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class GameSession;

class SelectQuestDialogScreen : public BFBasicScreen {
public:
    // The steps in the order of the holder's set.
    SelectQuestDialogScreen(kite::App* app, const StepSet& sub_quests);
    ~SelectQuestDialogScreen() override;

    kite::PushScreenEffect* show_effect() override;

    // Stores the choice (null for return) and closes the overlay.
    void select(const kite::quests::SubQuest* sub_quest);
    const kite::quests::SubQuest* selected_sub_quest() const { return selected_; }
    // The step buttons in order, then the return button.
    const std::vector<std::shared_ptr<kite::StringButton>>& buttons() const { return buttons_; }

private:
    const kite::quests::SubQuest* selected_ = nullptr;
    std::vector<std::shared_ptr<kite::StringButton>> buttons_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
};

class SelectActionScreen : public BFBasicScreen {
public:
    SelectActionScreen(GameSession* session, const std::string& path);
    ~SelectActionScreen() override;

    // A button on the path, styled by "root/button/normal", labelled from path + "/text", placed from its skin.
    void add_action(const std::string& button_path, std::function<void()> action);

    void on_escape() override;
    kite::PushScreenEffect* show_effect() override;

    const std::list<std::shared_ptr<kite::StringPushButton>>& buttons() const { return buttons_; }

private:
    std::list<std::shared_ptr<kite::StringPushButton>> buttons_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
};

} // namespace oxlin::brackenfold
