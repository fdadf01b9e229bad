/*
 * Plays a quest step's conversation through a chain of pages, each turning one dialog entry into a
 * picture, text and buttons. Playing a page makes the dialog call back on_phrase or on_question,
 * which replace the previous entry's controls; turning a page or giving an answer changes the
 * index or the current page and plays again. Replaced buttons pass to the screen, which holds them
 * until its next calculation because a press may still be running inside one. The dialog, its
 * answers and the quest events are held by plain pointer, so they must outlive the screen. Every
 * way out goes through finish().
 */
#include "game/screens/town/quest_dialog_screen.h"

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/services/resource_manager.h"
#include "game/screens/common/session_screens.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin_kite/quests/quest.h"
#include "oxlin_kite/sound/sound_api.h"
#include "oxlin/utils/plain_names.h"

namespace oxlin::brackenfold {

namespace {

const std::string quest_dialog_skin = "root/quest_dialog";
const std::string style_path = "root/button_styles/normal";
// The answers are buttons on the dialog's paper, each with the picture of "answer": light words on it.
const std::string answer_style_path = "root/button_styles/answer";

// T is named by the caller, not deduced, so the updater's argument type, such as a const
// reference, matches the property getter it is handed to.
template <class T, class F>
properties::UpdaterPtr follow(F f)
{
    return properties::make_property_value_updater<T>(boost::function<void(T)>(f));
}

} // namespace

// The page only builds and binds its controls here. Its creator must call play() and then
// update_page_buttons() before the page has an entry and correct turning buttons.
QuestDialogScreen::DialogPage::DialogPage(QuestDialogScreen* screen, const kite::quests::QuestDialog* dialog, int index,
                                          DialogPage* parent)
    : parent_(parent), screen_(screen), dialog_(dialog), index_(index),
      text_(std::make_unique<kite::TextSpotProp>(&screen->control(), quest_dialog_skin + "/text", "common",
                                                 kite::lang_property_manager_id, kite::lang_property_manager_id)),
      next_(screen->control(), quest_dialog_skin + "/next", kite::lang_property_manager_id),
      previous_(screen->control(), quest_dialog_skin + "/prev", kite::lang_property_manager_id)
{
    text_->spot()->set_rect_alignment_hor(1);
    talker_holder_ = std::make_unique<kite::PropertySpotHolder>(
        &talker_, &screen->control(), quest_dialog_skin + "/talker", false, kite::lang_property_manager_id);
    next_holder_ = std::make_unique<kite::PropertyControlHolder>(&next_, quest_dialog_skin + "/next",
                                                                 kite::lang_property_manager_id);
    previous_holder_ = std::make_unique<kite::PropertyControlHolder>(&previous_, quest_dialog_skin + "/prev",
                                                                     kite::lang_property_manager_id);
    page_holder_ = std::make_unique<kite::KitePropertyHolder>(quest_dialog_skin, kite::lang_property_manager_id);
    next_.set_on_pressed([this] { next_page(); });
    previous_.set_on_pressed([this] { previous_page(); });
    // The returned value is the starting position, and the updater overwrites it on later layout
    // edits. Answers already on screen keep their place until a question is played again, since
    // only on_question reads this point.
    buttons_down_line_ = page_holder_->get_position(
        "buttons_down_line", math::Point2<int>(0, 0),
        follow<const math::Point2<int>&>([this](const math::Point2<int>& p) { buttons_down_line_ = p; }));
}

// The holders were given pointers to the talker picture and the turning buttons, and the answer
// styles capture raw button pointers, so all holders are released before what they point to.
QuestDialogScreen::DialogPage::~DialogPage()
{
    page_holder_.reset();
    previous_holder_.reset();
    next_holder_.reset();
    talker_holder_.reset();
    style_holders_.clear();
    buttons_.clear();
    child_.reset();
}

void QuestDialogScreen::DialogPage::show_talker(const std::string& talker)
{
    // Only a plain name becomes part of a path; anything else shows no picture, as a missing file does.
    std::shared_ptr<Kite::Image> picture;
    if (is_plain_name(talker))
        picture = ResourceManager::instance().get_image("quests", "data/game/towns/quests/talkers/" + talker);
    // A null picture is set on purpose: it replaces the previous entry's talker, and the zero size
    // goes with it.
    talker_.set_image(picture);
    talker_.set_dimensions(picture ? math::Dimensions2<int>(picture->GetWidth(), picture->GetHeight())
                                   : math::Dimensions2<int>(0, 0));
}

// Each button is moved to the screen first, which leaves empty pointers in buttons_ for the final
// clear. The style holders can go after that because the retired buttons they refer to are still
// alive.
void QuestDialogScreen::DialogPage::clear_entry()
{
    for (auto& button : buttons_)
        screen_->retire(std::move(button));
    style_holders_.clear();
    buttons_.clear();
}

void QuestDialogScreen::DialogPage::on_phrase(const kite::quests::QuestDialogPhrase* phrase)
{
    show_talker(phrase->talker);
    text_->spot()->set_text(phrase->text);
    clear_entry();
    auto ok = std::make_shared<kite::StringButton>(screen_->control(), quest_dialog_skin + "/ok", style_path, nullptr);
    QuestDialogScreen* screen = screen_;
    ok->set_on_pressed([screen] { screen->finish(); });
    ok->set_text(kite::get_skin().get_text("root/button/ok/@label"));
    // The OK button is made for every phrase but shown only on the last entry: with 3 entries,
    // index 2 gives 2 + 1 == 3. A single-entry dialog shows it at once.
    ok->set_visible(static_cast<std::size_t>(index_) + 1 == dialog_->size());
    buttons_.push_back(ok);
}

// Conditions are tested each time the entry is played, so replaying a question after actions have
// run can give a different set of answers. Skipped answers take no space in the layout.
void QuestDialogScreen::DialogPage::on_question(const kite::quests::QuestDialogQuestion* question)
{
    show_talker(question->talker());
    text_->spot()->set_text(question->text());
    clear_entry();
    int total_height = 0;
    for (std::size_t i = 0; i < question->answer_count(); ++i) {
        const kite::quests::QuestDialogAnswer* answer = question->answer(i).get();
        if (answer == nullptr || !answer->is_active(screen_->events()))
            continue;
        // A layout without the answers' own style keeps giving them the dialog's button style. The button reads
        // its style once; the holder kept beside it follows the style's later edits into it.
        auto holder = std::make_shared<kite::KitePropertyHolder>(answer_style_path, kite::lang_property_manager_id);
        // The font entry serves as the probe for whether the layout defines the answers' own style
        // at all; colours are not checked separately.
        const bool own_style = !holder->get_string("normal_font", "").empty();
        if (!own_style)
            holder = std::make_shared<kite::KitePropertyHolder>(style_path, kite::lang_property_manager_id);
        auto button = std::make_shared<kite::StringButton>(screen_->control(), quest_dialog_skin + "/answer",
                                                           own_style ? answer_style_path : style_path, nullptr);
        kite::StringButton* b = button.get();
        const Kite::Color white(255, 255, 255);
        // The returned colour is ignored, as the button has already read its style; only the
        // updater matters. It holds a raw button pointer, which is why the holder must never
        // outlive the button. One active colour feeds both states 1 and 2.
        holder->get_color("normal_color", white, follow<const Kite::Color&>([b](const Kite::Color& c) {
                              b->set_state_color(0, c);
                              b->mark_dirty();
                          }));
        holder->get_color("active_color", white, follow<const Kite::Color&>([b](const Kite::Color& c) {
                              b->set_state_color(1, c);
                              b->set_state_color(2, c);
                              b->mark_dirty();
                          }));
        holder->get_color("disabled_color", white, follow<const Kite::Color&>([b](const Kite::Color& c) {
                              b->set_state_color(3, c);
                              b->mark_dirty();
                          }));
        style_holders_.push_back(holder);
        button->set_text(answer->text());
        total_height += button->dimensions().height;
        button->set_on_pressed([this, answer] { on_answer(answer); });
        buttons_.push_back(button);
    }
    // Answers are stacked downwards and centred on the line's x. With the line at y 500 and two
    // answers 40 high, the first is placed at 500 - 80 = 420 and the second at 420 + 40 + 25 =
    // 485.
    int top = buttons_down_line_.y - total_height;
    for (const auto& button : buttons_) {
        const math::Dimensions2<int> size = button->dimensions();
        button->set_position(math::Point2<int>(buttons_down_line_.x - size.width / 2, top));
        top += size.height + 25;
    }
}

// The enabled states are what keep index_ in range, since next_page and previous_page check
// nothing themselves. With 3 entries, index 0 disables the previous button and index 2 the next
// one. A single entry hides both.
void QuestDialogScreen::DialogPage::update_page_buttons()
{
    const int count = static_cast<int>(dialog_->size());
    if (count == 1) {
        next_.hide();
        previous_.hide();
    }
    previous_.set_enabled(index_ > 0);
    next_.set_enabled(index_ + 1 < count);
}

void QuestDialogScreen::DialogPage::play()
{
    // A negative index would turn into a huge unsigned one in the cast, so it is stopped here.
    if (index_ >= 0)
        dialog_->play(*this, static_cast<unsigned>(index_));
}

void QuestDialogScreen::DialogPage::next_page()
{
    kite::play_sound("data/sounds/turn-page", false, true);
    // The index moves before play(), because on_phrase reads it to decide whether the OK button
    // shows.
    ++index_;
    play();
    update_page_buttons();
}

void QuestDialogScreen::DialogPage::previous_page()
{
    kite::play_sound("data/sounds/turn-page", false, true);
    --index_;
    play();
    update_page_buttons();
}

// The page keeps its index and controls while hidden, so a follow-up's final answer can bring it
// back at the same question.
void QuestDialogScreen::DialogPage::hide_page()
{
    next_.hide();
    previous_.hide();
    text_->spot()->hide();
    talker_.hide();
    for (const auto& button : buttons_)
        button->hide();
}

void QuestDialogScreen::DialogPage::show_page()
{
    // The page buttons stay hidden: a page that has been returned to turns no more pages.
    update_page_buttons();
    text_->spot()->set_visible(true);
    talker_.set_visible(true);
    for (const auto& button : buttons_)
        button->set_visible(true);
}

// Walks down the chain of follow-ups from this page, so a call on the root covers them all.
// Buttons are not drawn here; they are built on the screen's control.
void QuestDialogScreen::DialogPage::draw_pages(Kite::Graphics* g)
{
    for (DialogPage* page = this; page != nullptr; page = page->child_.get()) {
        page->talker_.draw(g);
        page->text_->spot()->draw(g);
    }
}

// The actions run first, so a question replayed below tests its answers against their results.
// Then there are three cases: a non-empty follow-up opens on a new child page, a final answer on
// the root finishes the step, and a final answer deeper down returns to the parent, which replays
// its current entry.
void QuestDialogScreen::DialogPage::on_answer(const kite::quests::QuestDialogAnswer* answer)
{
    answer->run_actions(screen_->events());
    DialogPage* next = nullptr;
    const kite::quests::QuestDialogPtr& follow_up = answer->dialog();
    if (follow_up && follow_up->size() > 0) {
        hide_page();
        // A child from an earlier follow-up is destroyed by the assignment below, so its buttons
        // are handed to the screen before that.
        if (child_)
            child_->clear_entry();
        child_ = std::make_shared<DialogPage>(screen_, follow_up.get(), 0, this);
        next = child_.get();
    } else if (parent_ == nullptr) {
        screen_->finish();
        return;
    } else {
        hide_page();
        parent_->show_page();
        // The parent keeps this page as its child for now. Dropping it here would destroy the page
        // whose method is still running.
        next = parent_;
    }
    next->play();
    next->update_page_buttons();
}

// The sub quest must not be null, as its dialog is read at once. With no dialog or an empty one
// root_page_ stays null, and root_page() must not be called then.
QuestDialogScreen::QuestDialogScreen(kite::App* app, kite::quests::SubQuest* sub_quest,
                                     kite::quests::QuestsEvents* events)
    : BFBasicScreen(screens_of(app), quest_dialog_skin), events_(events), sub_quest_(sub_quest),
      dialog_(sub_quest->dialog().get()), effect_(std::make_unique<FaderPushScreenEffect>(this, app, 0.25f))
{
    if (dialog_ != nullptr && dialog_->size() > 0) {
        root_page_ = std::make_shared<DialogPage>(this, dialog_, 0, nullptr);
        root_page_->play();
        root_page_->update_page_buttons();
    }
    dialog_roll_ = ResourceManager::instance().get_image("common", "data/main_menu/dialog_roll");
    if (app != nullptr)
        control().set_dimensions(math::Dimensions2<int>(app->Width(), app->Height()));
}

// The pages' controls are built on the base class's control, so they are released here while it
// still exists.
QuestDialogScreen::~QuestDialogScreen()
{
    effect_.reset();
    dialog_roll_.reset();
    root_page_.reset();
    retired_.clear();
}

// Detaching takes the button off the dialog at once, while the stored pointer keeps the object
// alive for the press that may still be running in it.
void QuestDialogScreen::retire(std::shared_ptr<kite::BasicButton> button)
{
    button->detach();
    retired_.push_back(std::move(button));
}

void QuestDialogScreen::on_activated() { BFBasicScreen::on_activated(); }

void QuestDialogScreen::on_calculate()
{
    retired_.clear();
    BFBasicScreen::on_calculate();
    // This cannot happen in the constructor: the overlay is not on the screen stack yet, and
    // finish() pops whichever screen is on top.
    if (!root_page_ && !finished_)
        finish();
}

void QuestDialogScreen::on_draw(Kite::Graphics* g)
{
    // The paper goes down first so that the talker and text land on it. It is centred: a roll 800
    // wide on a control 1024 wide starts at x 112.
    if (dialog_roll_) {
        const math::Dimensions2<int> size = control().dimensions();
        g->DrawImage(dialog_roll_.get(), (size.width - dialog_roll_->GetWidth()) / 2,
                     (size.height - dialog_roll_->GetHeight()) / 2);
    }
    if (root_page_)
        root_page_->draw_pages(g);
}

// The screen keeps ownership, so the effect is valid only while the screen lives.
kite::PushScreenEffect* QuestDialogScreen::show_effect() { return effect_.get(); }

void QuestDialogScreen::finish()
{
    // Once: a second press in the same pass would run the step's actions again and pop the screen below.
    if (finished_)
        return;
    // Set before the actions run, so a call that comes back here from one of them returns at once.
    // Without a screen system the actions still run and nothing is popped.
    finished_ = true;
    sub_quest_->run_actions(*events_);
    if (screen_system() != nullptr)
        screen_system()->pop_top();
}

} // namespace oxlin::brackenfold
