#pragma once
// The overlay in which a town character talks to the player: it plays one quest step's conversation page by page.
// A page shows the talker's picture, the entry's text and the buttons to turn through the entries; a phrase
// dialog ends with an OK button on its last page, a question shows one button per answer whose conditions hold.
// An answer with a follow-up conversation opens it on a new page below; the follow-up's final answer brings the
// asking page back, its answers tested again. OK on any page, or a final answer on the root page, runs the step's
// actions and closes the overlay. Escape does nothing here.
//
// A step without a conversation, or with an empty one, has nothing to show and no way out: it finishes in the
// overlay's first calculation instead, so that its actions still run.
//
// Main thread only.
#include <memory>
#include <vector>

#include "game/screens/common/bf_basic_screen.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/image_spot.h"
#include "oxlin_kite/quests/quest_dialog.h"
#include "oxlin/utils/math.h"

namespace Kite {
class Image;
} // namespace Kite

namespace oxlin::kite {
class App;
class BasicButton;
class KitePropertyHolder;
class PropertyControlHolder;
class PropertySpotHolder;
class TextSpotProp;
namespace quests {
class QuestsEvents;
class SubQuest;
} // namespace quests
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class QuestDialogScreen : public BFBasicScreen {
public:
    class DialogPage : public kite::quests::QuestDialogEvents {
    public:
        DialogPage(QuestDialogScreen* screen, const kite::quests::QuestDialog* dialog, int index, DialogPage* parent);
        ~DialogPage() override;

        void on_phrase(const kite::quests::QuestDialogPhrase* phrase) override;
        void on_question(const kite::quests::QuestDialogQuestion* question) override;

        void update_page_buttons();
        void next_page();
        void previous_page();
        void hide_page();
        void show_page();
        // The talker and then the text of this page and of every follow-up page below it.
        void draw_pages(Kite::Graphics* g);
        void on_answer(const kite::quests::QuestDialogAnswer* answer);
        // Shows the entry at the index (nothing past the end).
        void play();

        DialogPage* parent() const { return parent_; }
        DialogPage* child() const { return child_.get(); }
        int index() const { return index_; }
        const kite::ImageSpot& talker() const { return talker_; }
        kite::TextSpotProp& text() const { return *text_; }
        const std::vector<std::shared_ptr<kite::BasicButton>>& buttons() const { return buttons_; }
        kite::ImagePushButton& next_button() { return next_; }
        kite::ImagePushButton& previous_button() { return previous_; }
        const math::Point2<int>& buttons_down_line() const { return buttons_down_line_; }

    private:
        void show_talker(const std::string& talker);
        void clear_entry();

        DialogPage* parent_;
        std::shared_ptr<DialogPage> child_;
        QuestDialogScreen* screen_;
        const kite::quests::QuestDialog* dialog_;
        int index_;
        kite::ImageSpot talker_;
        std::unique_ptr<kite::TextSpotProp> text_;
        std::vector<std::shared_ptr<kite::BasicButton>> buttons_;
        // Each answer's style, following its edits into the button (cleared before the buttons).
        std::vector<std::shared_ptr<kite::KitePropertyHolder>> style_holders_;
        kite::ImagePushButton next_;
        kite::ImagePushButton previous_;
        math::Point2<int> buttons_down_line_{0, 0};
        std::unique_ptr<kite::PropertySpotHolder> talker_holder_;
        std::unique_ptr<kite::PropertyControlHolder> next_holder_;
        std::unique_ptr<kite::PropertyControlHolder> previous_holder_;
        std::unique_ptr<kite::KitePropertyHolder> page_holder_;
    };

    QuestDialogScreen(kite::App* app, kite::quests::SubQuest* sub_quest, kite::quests::QuestsEvents* events);
    ~QuestDialogScreen() override;

    void on_activated() override;
    // Finishes a step that has nothing to show.
    void on_calculate() override;
    void on_draw(Kite::Graphics* g) override;
    kite::PushScreenEffect* show_effect() override;

    // Runs the step's actions and closes the overlay.
    void finish();

    DialogPage& root_page() const { return *root_page_; }
    kite::quests::QuestsEvents& events() const { return *events_; }
    kite::quests::SubQuest& sub_quest() const { return *sub_quest_; }
    const std::shared_ptr<Kite::Image>& dialog_roll() const { return dialog_roll_; }
    bool is_finished() const { return finished_; }
    // The buttons of a replaced entry are kept until the next calculation: the press that replaced them is still
    // running in one of them.
    void retire(std::shared_ptr<kite::BasicButton> button);

private:
    kite::quests::QuestsEvents* events_;
    kite::quests::SubQuest* sub_quest_;
    const kite::quests::QuestDialog* dialog_;
    std::shared_ptr<DialogPage> root_page_;
    std::shared_ptr<Kite::Image> dialog_roll_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
    std::vector<std::shared_ptr<kite::BasicButton>> retired_;
    bool finished_ = false;
};

} // namespace oxlin::brackenfold
