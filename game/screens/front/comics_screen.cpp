/*
 * Shows one full-window picture with a text and a button, and leaves by popping the screen stack.
 * The picture is fetched on demand: the background step loads it when the control has none, and
 * hiding the screen drops it, so a later showing loads it again.
 */
#include "game/screens/front/comics_screen.h"

#include "appframework/app/kite_app_base.h"
#include "game/screens/common/session_screens.h"
#include "game/session/game_session.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

namespace {

const char* const comics_skin = "root/first_comics";

} // namespace

ComicsScreen::ComicsScreen(GameSession* session) : BFBasicScreen(screens_of(session), comics_skin)
{
    const std::string path = comics_skin;
    continue_ = std::make_unique<kite::StringButton>(control(), path + "/ok", "root/button_styles/normal", nullptr);
    continue_->set_text(kite::get_skin().get_text("root/button/continue_game/@label"));
    continue_->set_on_pressed([this] { on_continue(); });
    description_ = std::make_unique<kite::StaticText>(control(), path + "/description");
    description_->set_text(kite::get_skin().get_text("root/first_comics/@description"));
    // The session's app is preferred, then the process-wide one; with neither, the control is
    // sized 800 by 600.
    Kite::KiteAppBase* app = session != nullptr && session->app() != nullptr ? session->app() : Kite::GetKiteApp();
    control().set_dimensions(app != nullptr ? math::Dimensions2<int>(app->Width(), app->Height())
                                            : math::Dimensions2<int>(800, 600));
}

ComicsScreen::~ComicsScreen() = default;

void ComicsScreen::on_continue()
{
    if (screen_system() != nullptr)
        screen_system()->pop_top();
}

void ComicsScreen::on_hidden()
{
    BFBasicScreen::on_hidden();
    // Both references have to go. on_background looks only at the control, so an image left there
    // would keep the next showing from filling picture_ again.
    control().set_background_image(nullptr);
    picture_.reset();
}

void ComicsScreen::on_escape() { on_continue(); }

void ComicsScreen::on_enter() { on_continue(); }

void ComicsScreen::on_background(Kite::Graphics*)
{
    // Loads once per showing, since later calls find the image set below.
    if (control().background_image())
        return;
    picture_ = kite::get_skin().image_by_path("data/main_menu/first_comics");
    control().set_background_image(picture_);
}

} // namespace oxlin::brackenfold
