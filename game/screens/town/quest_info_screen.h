#pragma once
// The overlay of a town's quest journal: one line per enabled quest that carries a progress note, reading the
// quest's header, a colon and the note; finished quests are dark green, the others dark brown ink. The lines are
// built once, when the overlay is made, one under the other from the skin's point "root/quest_info_screen/lines"
// (the page's corner when the skin has none). Escape, Enter or its close button closes it.
//
// Main thread only.
#include <list>
#include <memory>
#include <string>

#include "game/screens/common/bf_basic_screen.h"

namespace oxlin::kite {
class App;
class StringButton;
class StringSpot;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class QuestManager;

// header + ": " + detail.
std::wstring join_header_and_note(const std::wstring& header, const std::wstring& detail);
// The journal would show at least one line: the town shows its journal button only then.
bool journal_has_lines(QuestManager& quest_manager);

class QuestInfoScreen : public BFBasicScreen {
public:
    // Throws the skin's error when "root/quests/font" names no font.
    QuestInfoScreen(kite::App* app, QuestManager* quest_manager);
    ~QuestInfoScreen() override;

    void on_escape() override;
    void on_enter() override;
    void on_draw(Kite::Graphics* g) override;
    kite::PushScreenEffect* show_effect() override;

    void build_lines();
    const std::list<std::shared_ptr<kite::StringSpot>>& lines() const { return lines_; }
    // A player who does not know the keys closes the journal with it.
    kite::StringButton& close_button() const { return *close_; }

private:
    QuestManager* quest_manager_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
    std::list<std::shared_ptr<kite::StringSpot>> lines_;
    std::unique_ptr<kite::StringButton> close_;
};

} // namespace oxlin::brackenfold
