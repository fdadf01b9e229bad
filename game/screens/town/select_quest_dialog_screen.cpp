/*
 * Builds two town overlays whose buttons are made in code and styled by the skin. The step chooser
 * turns a set of quest steps into a column of buttons, records the pressed one and takes itself
 * off the screen system; the town screen then picks up the recorded step when it is activated
 * again. The action overlay starts empty: its owner adds buttons one by one, each with its own
 * callback and its own place in the skin.
 */
#include "game/screens/town/select_quest_dialog_screen.h"

#include "game/services/resource_manager.h"
#include "game/screens/common/session_screens.h"
#include "game/session/game_session.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/property_tree.h"
#include "oxlin_kite/quests/quest.h"

namespace oxlin::brackenfold {

namespace {

const std::string select_path = "root/select_quest_screen";
// Between two buttons of the column: each errand reads, and is pressed, as a button of its own.
constexpr int button_gap = 8;

// Written through the button's property node, so that the button takes it as a property change.
void set_button_property(kite::StringButton& button, const std::string& name, const std::string& value)
{
    // A button without a property node, or a node without the named property, is left as it is:
    // nothing is created here.
    properties::Properties* node = button.holder().properties();
    if (node == nullptr)
        return;
    if (properties::Property* property = node->property(name))
        property->set_value(value);
}

} // namespace

SelectQuestDialogScreen::SelectQuestDialogScreen(kite::App* app, const StepSet& sub_quests)
    : BFBasicScreen(screens_of(app), select_path), effect_(std::make_unique<FaderPushScreenEffect>(this, app, 0.25f))
{
    const kite::Skin& skin = kite::get_skin();
    int total_height = 0;
    int c = 1;
    for (kite::quests::SubQuest* sub_quest : sub_quests) {
        auto button =
            std::make_shared<kite::StringButton>(control(), select_path + "/answer" + std::to_string(c++), "");
        set_button_property(*button, "button_style", skin.get_string(select_path, "buttons_styles", ""));
        set_button_property(*button, "align", skin.get_string(select_path, "align", ""));
        button->set_text(sub_quest->header());
        button->holder().set_dimensions(math::Dimensions2<int>(200, 30));
        // The callback keeps the bare step pointer, and so does selected_ after a press, so the
        // steps must outlive this overlay and the reading of its choice.
        button->set_on_pressed([this, sub_quest] { select(sub_quest); });
        buttons_.push_back(button);
        total_height += button->dimensions().height;
    }
    auto back = std::make_shared<kite::StringButton>(control(), select_path + "/return", "root/button/return/@label");
    back->set_on_pressed([this] { select(nullptr); });
    buttons_.push_back(back);

    const math::Point2<int> center = skin.get_position(select_path + "/center");
    // There is one gap fewer than there are buttons. With two steps and the return button, each 30
    // high, the column is 90 + 2 * 8 = 106 high and starts 53 above the centre.
    total_height += back->dimensions().height + button_gap * static_cast<int>(buttons_.size() - 1);
    int y = center.y - total_height / 2;
    for (const auto& button : buttons_) {
        const math::Dimensions2<int> size = button->dimensions();
        button->holder().set_position(math::Point2<int>(center.x - size.width / 2, y));
        y += size.height + button_gap;
    }
    control().set_background_image(ResourceManager::instance().get_image("common", "data/main_menu/dialog_roll"));
}

SelectQuestDialogScreen::~SelectQuestDialogScreen()
{
    effect_.reset();
    buttons_.clear();
}

kite::PushScreenEffect* SelectQuestDialogScreen::show_effect() { return effect_.get(); }

void SelectQuestDialogScreen::select(const kite::quests::SubQuest* sub_quest)
{
    // Stored before the pop, because closing the overlay lets the town become active and read the
    // choice.
    selected_ = sub_quest;
    if (screen_system() != nullptr)
        screen_system()->pop_top();
}

namespace {

// Through the application first, as the step selection is made from the town's dialogs.
kite::ScreenSystem* session_screens(GameSession* session)
{
    // A null session gives no screen system; the constructor below then also hands its effect a
    // null application.
    if (session == nullptr)
        return nullptr;
    if (kite::App* app = session->app())
        return screens_of(app);
    return dynamic_cast<kite::ScreenSystem*>(session->screen_system());
}

} // namespace

SelectActionScreen::SelectActionScreen(GameSession* session, const std::string& path)
    : BFBasicScreen(session_screens(session), path),
      effect_(std::make_unique<FaderPushScreenEffect>(this, session != nullptr ? session->app() : nullptr, 0.25f))
{
}

SelectActionScreen::~SelectActionScreen()
{
    effect_.reset();
    buttons_.clear();
}

// A press runs the given action and nothing more: an action that should also close the overlay has
// to do so itself.
void SelectActionScreen::add_action(const std::string& button_path, std::function<void()> action)
{
    auto button =
        std::make_shared<kite::StringPushButton>(control(), button_path, "root/button/normal", button_path + "/text");
    button->set_on_pressed(std::move(action));
    button->align_from_skin();
    buttons_.push_back(button);
}

void SelectActionScreen::on_escape()
{
    if (screen_system() != nullptr)
        screen_system()->pop_top();
}

kite::PushScreenEffect* SelectActionScreen::show_effect() { return effect_.get(); }

} // namespace oxlin::brackenfold
