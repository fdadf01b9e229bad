/*
 * Builds the home menu's buttons and logo on the screen's root control and hands each press to a
 * handler, which works through the session or the shared screen system. Overlays lie above the
 * menu, and their outcome is read from the session in on_activated: it drops the overlays opened
 * earlier, then either shows the current user's name, closing a game if an exit was requested, or
 * asks for a user. The background picture is fetched when first needed and let go when the menu is
 * hidden.
 */
#include "game/screens/front/main_menu_screen.h"

#include <string>

#include "appframework/image/image.h"
#include "game/session/background_patches_downloader.h"
#include "game/services/resource_manager.h"
#include "game/screens/common/game_application.h"
#include "game/screens/common/session_screens.h"
#include "game/screens/front/credits_screen.h"
#include "game/screens/front/high_scores_screen.h"
#include "game/screens/front/options_screen.h"
#include "game/screens/front/user_screens.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin/utils/ansi_text.h"
#include "oxlin/utils/path_utils.h"
#include "platform/win32.h"

namespace oxlin::brackenfold {

namespace {

const char* const main_menu_skin = "root/main_menu";
const char* const menu_style = "root/button_styles/menu";

} // namespace

MainMenuScreen::MainMenuScreen(GameSession* session)
    : BFBasicScreen(screens_of(session), main_menu_skin), session_(session)
{
    // A std::string, so that names can be appended: "/adventure" gives "root/main_menu/adventure",
    // the entry that button is built from.
    const std::string path = main_menu_skin;
    kite::ScreenControl& root = control();
    adventure_ = std::make_unique<kite::StringButton>(root, path + "/adventure", menu_style, nullptr);
    options_ = std::make_unique<kite::StringButton>(root, path + "/options", menu_style, nullptr);
    highscores_ = std::make_unique<kite::StringButton>(root, path + "/highscores", menu_style, nullptr);
    exit_ = std::make_unique<kite::StringButton>(root, path + "/exit", menu_style, nullptr);
    version_ = std::make_unique<kite::StringButton>(root, path + "/version", "root/button_styles/version", nullptr);
    logoff_ = std::make_unique<kite::StringButton>(root, path + "/logoff", "root/button_styles/normal", nullptr);
    logo_ = std::make_unique<kite::StaticImage>(root, path + "/logo", kite::lang_property_manager_id);

    BackgroundPatchesDownloader::start_if_enabled(session_);

    logo_->set_image(ResourceManager::instance().get_image("main_menu", "data/main_menu/logo"));

    // The labels come from entries under "root/button", not from the menu's own path. The handlers
    // capture this, so the buttons must not outlive the screen that owns them.
    const kite::Skin& skin = kite::get_skin();
    adventure_->set_on_pressed([this] { on_adventure(); });
    adventure_->set_text(skin.get_text("root/button/game_adventure/@label"));
    options_->set_on_pressed([this] { on_options(); });
    options_->set_text(skin.get_text("root/button/options/@label"));
    exit_->set_on_pressed([this] { on_exit(); });
    exit_->set_text(skin.get_text("root/button/menu_exit/@label"));
    highscores_->set_on_pressed([this] { on_highscores(); });
    highscores_->set_text(skin.get_text("root/button/menu_highscores/@label"));
    version_->set_text(ansi_to_wstring(GameApplication::product_version));
    version_->set_on_pressed([this] { on_version(); });
    // No text is set here: on_activated writes it, since it contains the current user's name.
    logoff_->set_on_pressed([this] { on_logoff(); });

    if (kite::App* app = session_->app())
        root.set_dimensions(math::Dimensions2<int>(app->Width(), app->Height()));
}

MainMenuScreen::~MainMenuScreen()
{
    // The controls go in reverse order of their creation, while the base part, whose root control
    // they were built on, still exists.
    logo_.reset();
    logoff_.reset();
    version_.reset();
    exit_.reset();
    highscores_.reset();
    options_.reset();
    adventure_.reset();
}

void MainMenuScreen::on_activated()
{
    BFBasicScreen::on_activated();
    // With the menu on top again, the overlays it opened are finished and its references to them
    // can go.
    select_user_screen_.reset();
    options_screen_.reset();
    high_scores_screen_.reset();
    if (session_->has_user()) {
        kite::PlaceholderMap<wchar_t> placeholders;
        placeholders.set(L"%name%", ansi_to_wstring(session_->user()->name()));
        const kite::Skin& skin = kite::get_skin();
        // Two texts make one label of two lines; the user's name replaces %name% in both.
        const std::wstring label = skin.get_formatted_text("root/main_change_user/@text", placeholders) + L"\n" +
                                   skin.get_formatted_text("root/main_change_user/@text2", placeholders);
        logoff_->set_visible(true);
        logoff_->set_text(label);
        // The request is cleared before the game is closed, so that a further activation finds it
        // already handled.
        if (session_->is_exit_requested()) {
            session_->set_exit_requested(false);
            session_->close_game();
        }
    } else {
        // Without a user the menu covers itself with the selection. If that closes with still no
        // user chosen, the menu is activated again and opens a new one.
        select_user_screen_ = std::make_shared<SelectUserScreen>(session_, true);
        if (screens::ScreenSystem* system = screens::Screen::screen_system())
            system->push_overlay(select_user_screen_);
        logoff_->set_visible(false);
    }
}

void MainMenuScreen::on_hidden()
{
    BFBasicScreen::on_hidden();
    // Both references are dropped, the control's and the menu's own, so that the hidden menu does
    // not hold the picture. on_background then finds none and fetches it again.
    control().set_background_image(nullptr);
    background_.reset();
}

void MainMenuScreen::on_draw(Kite::Graphics* g) { BFBasicScreen::on_draw(g); }

void MainMenuScreen::on_background(Kite::Graphics*)
{
    // A picture already in place is kept, so the skin is asked once per showing and not at every
    // call.
    if (control().background_image())
        return;
    background_ = kite::get_skin().image_by_path("data/main_menu/main_menu_background");
    control().set_background_image(background_);
}

void MainMenuScreen::on_adventure() { session_->start_game("adventure"); }

void MainMenuScreen::on_options()
{
    options_screen_ = std::make_shared<OptionsScreen>(session_);
    if (screens::ScreenSystem* system = screens::Screen::screen_system())
        system->push_overlay(options_screen_);
}

void MainMenuScreen::on_highscores()
{
    high_scores_screen_ = std::make_shared<HighScoresScreen>(session_->app(), "adventure", -1, HighScores::Entry());
    if (screens::ScreenSystem* system = screens::Screen::screen_system())
        system->push_overlay(high_scores_screen_);
}

void MainMenuScreen::on_version() { show_credits(session_); }

void MainMenuScreen::on_exit()
{
    // Pops whatever is on top, which is the menu itself when its own button was pressed.
    if (screens::ScreenSystem* system = screens::Screen::screen_system())
        system->pop_top();
}

void MainMenuScreen::on_logoff()
{
    // Saving comes first, while the session still has its current user; the next call takes the
    // user away. The button gets its new text in on_activated.
    session_->save();
    session_->select_user(boost::shared_ptr<User>());
    select_user_screen_ = std::make_shared<SelectUserScreen>(session_, false);
    if (screens::ScreenSystem* system = screens::Screen::screen_system())
        system->push_overlay(select_user_screen_);
}

void MainMenuScreen::open_website()
{
    const std::string file = "website.url";
    if (Kite::FileExists(file))
        ShellExecuteA(nullptr, "", file.c_str(), "", "", SW_SHOWNORMAL);
}

} // namespace oxlin::brackenfold
