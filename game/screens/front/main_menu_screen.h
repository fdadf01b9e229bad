#pragma once
// The game's home screen, at the bottom of the screen stack for the whole run: adventure, options, high scores,
// exit, the version (which leads to the credits) and the log-off button with the current user's name. Whenever it
// becomes the top screen without a current user it opens the user selection over itself; when it comes back
// from a game the player left through the in-game menu, it closes (and so saves) that game.
#include <memory>

#include "game/screens/common/bf_basic_screen.h"

namespace Kite {
class Image;
}

namespace oxlin::kite {
class StaticImage;
class StringButton;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class GameSession;
class SelectUserScreen;

class MainMenuScreen : public BFBasicScreen {
public:
    explicit MainMenuScreen(GameSession* session);
    ~MainMenuScreen() override;

    void on_hidden() override;
    void on_activated() override;
    void on_draw(Kite::Graphics* g) override;
    void on_background(Kite::Graphics* g) override;

    void on_adventure();
    void on_options();
    void on_highscores();
    void on_exit();
    void on_version();
    void on_logoff();
    // Opens "website.url" of the current folder with the shell when it exists. Nothing on the menu calls it.
    void open_website();

    kite::StringButton& adventure_button() const { return *adventure_; }
    kite::StringButton& options_button() const { return *options_; }
    kite::StringButton& highscores_button() const { return *highscores_; }
    kite::StringButton& exit_button() const { return *exit_; }
    kite::StringButton& version_button() const { return *version_; }
    kite::StringButton& logoff_button() const { return *logoff_; }
    // The user selection it opened last (until it is activated again).
    const std::shared_ptr<SelectUserScreen>& select_user_screen() const { return select_user_screen_; }

private:
    GameSession* session_;
    std::unique_ptr<kite::StringButton> adventure_;
    std::unique_ptr<kite::StringButton> options_;
    std::unique_ptr<kite::StringButton> highscores_;
    std::unique_ptr<kite::StringButton> exit_;
    std::unique_ptr<kite::StringButton> version_;
    std::unique_ptr<kite::StringButton> logoff_;
    std::unique_ptr<kite::StaticImage> logo_;
    std::shared_ptr<SelectUserScreen> select_user_screen_;
    std::shared_ptr<kite::BasicScreen> options_screen_;
    std::shared_ptr<kite::BasicScreen> high_scores_screen_;
    std::shared_ptr<Kite::Image> background_;
};

} // namespace oxlin::brackenfold
