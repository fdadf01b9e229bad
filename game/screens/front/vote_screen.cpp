/*
 * Builds a dialog from one picture, a text and two picture buttons, all loaded from a single
 * resource group. The buttons call the same handlers as Enter and Escape, so mouse and keyboard
 * take one path. Both handlers pop the top screen, and voting then shows a message box.
 */
#include "game/screens/front/vote_screen.h"

#include "appframework/app/kite_app_base.h"
#include "appframework/image/image.h"
#include "game/services/resource_manager.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "platform/win32.h"

namespace oxlin::brackenfold {

namespace {

const char* const vote_skin = "root/screens/vote_screen";
const char* const group = "main_menu";

int show_tablet_message(const char* text) { return MessageBoxA(nullptr, text, "ipad", MB_OK); }

} // namespace

VoteScreen::VoteScreen(kite::ScreenSystem* screen_system) : BFBasicScreen(screen_system, vote_skin)
{
    const std::string path = vote_skin;
    vote_ = std::make_unique<kite::ImagePushButton>(control(), path + "/vote");
    close_ = std::make_unique<kite::ImagePushButton>(control(), path + "/close");
    text_ = std::make_unique<kite::TextSpotProp>(&control(), path + "/text", "");
    // The effect is given a pointer to this screen, which owns it; show_effect only lends it out.
    effect_ = std::make_unique<FaderPushScreenEffect>(this, Kite::GetKiteApp(), 0.25f);

    const std::shared_ptr<Kite::Image> background =
        ResourceManager::instance().get_image(group, "data/ipad/vote_screen/vote_screen");
    control().set_background_image(background);
    // The dialog takes the size of its picture. With neither a picture nor an app, the size the
    // base class gave it stays.
    if (background)
        control().set_dimensions(math::Dimensions2<int>(background->GetWidth(), background->GetHeight()));
    else if (Kite::KiteAppBase* app = Kite::GetKiteApp())
        // Without its picture the screen keeps the window's size.
        control().set_dimensions(math::Dimensions2<int>(app->Width(), app->Height()));

    set_button_images(*vote_, group, "data/ipad/vote_screen/vote");
    set_button_images(*close_, group, "data/ipad/vote_screen/close");
    vote_->set_on_pressed([this] { on_enter(); });
    close_->set_on_pressed([this] { on_escape(); });
    text_->spot()->set_text(kite::get_skin().get_text("root/vote_screen/@text"));
}

// The effect points at this screen, so it goes before the buttons and the text.
VoteScreen::~VoteScreen() { effect_.reset(); }

void VoteScreen::on_escape()
{
    if (screen_system() != nullptr)
        screen_system()->pop_top();
}

void VoteScreen::on_enter()
{
    // The box blocks until it is dismissed, so the screen is popped first. Nothing after the pop
    // uses a member, so the order holds even if the pop gives up the last reference to the screen.
    on_escape();
    show_vote_message();
}

// Draws only the text, which is not left to the base class; the picture was handed to the control
// in the constructor.
void VoteScreen::on_draw(Kite::Graphics* g) { text_->spot()->draw(g); }

kite::PushScreenEffect* VoteScreen::show_effect() { return effect_.get(); }

int show_support_message() { return show_tablet_message("This is support"); }
int show_vote_message() { return show_tablet_message("This is vote"); }
int show_news_message() { return show_tablet_message("This is news"); }
int show_news_message_2() { return show_tablet_message("This is news"); }
int show_tell_a_friend_message() { return show_tablet_message("This is tell a friend"); }

} // namespace oxlin::brackenfold
