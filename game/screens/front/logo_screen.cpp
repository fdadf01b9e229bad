/*
 * Shows the start-up logos in a fixed order, then replaces them with the loading screen. The
 * pushed logo screen is also held in a file-level pointer, dropped on its deactivation or on
 * release. Callers borrow that pointer, null when nothing is held.
 */
#include "game/screens/front/logo_screen.h"

#include <memory>
#include <string>
#include <vector>

#include "appframework/image/image.h"
#include "game/screens/front/loading_screen.h"
#include "game/session/game_session.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/screens/logo_fader_screen.h"
#include "oxlin_kite/gui/screens/screen_stack.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

namespace {

class LogoScreen : public kite::LogoFaderScreen {
public:
    explicit LogoScreen(GameSession* session);
    ~LogoScreen() override;

    void on_deactivated() override;
};

std::shared_ptr<LogoScreen> current_logo_screen;

LogoScreen::LogoScreen(GameSession* session)
{
    // The session is captured as a bare pointer, so it must outlive this screen's callback.
    set_on_finished([session] { pop_and_show_loading_screen(session); });
    static const char* const logo_paths[] = {"root/logo/publisher_large", "root/logo/publisher2_large",
                                             "root/logo/developer_large"};
    std::vector<std::shared_ptr<Kite::Image>> images;
    const kite::Skin& skin = kite::get_skin();
    kite::App* app = session->app();
    for (const char* path : logo_paths) {
        std::string file;
        // A path the skin lacks adds no entry: with two of three defined, at most two logos show.
        if (skin.try_get_string(path, "path", file) && app != nullptr)
            images.push_back(app->GetImageByPath(file, true));
    }
    for (const auto& image : images)
        if (image)
            add_image_logo(image);
}

LogoScreen::~LogoScreen() = default;

void LogoScreen::on_deactivated()
{
    kite::LogoFaderScreen::on_deactivated();
    // The base call comes first because this reset may destroy the object; a different held screen
    // stays.
    if (current_logo_screen.get() == this)
        current_logo_screen.reset();
}

} // namespace

void show_logo_screen(GameSession* session)
{
    auto screen = std::make_shared<LogoScreen>(session);
    session->screen_system()->push(screen);
    current_logo_screen = screen;
}

void release_logo_screen() { current_logo_screen.reset(); }

kite::LogoFaderScreen* logo_screen() { return current_logo_screen.get(); }

} // namespace oxlin::brackenfold
