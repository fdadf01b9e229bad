#pragma once
// The three small overlays that interrupt a farm day:
// - ContinueDayScreen, over the farm-day screen when a day is over (or at its first activation after the player
//   picked a farm): its one button, Escape or Enter take the player off the farm and close the dialog and the
//   farm-day screen beneath it at the next calculation, however often they were pressed before it;
// - GameMenuScreen, the in-game menu: back to the game, the options screen, exit to the main menu (the exit
//   request, which every screen below reads to close itself in turn);
// - PauseScreen, while the game is paused: a select-button release anywhere or Space resumes.
// Each fades in with its own fader of 0.25 s and closes itself by popping the top of the screen system.
//
// Main thread only.
#include <memory>
#include <vector>

#include "game/screens/common/bf_basic_screen.h"
#include "oxlin_kite/gui/controls/control.h"
#include "oxlin_kite/gui/controls/text_spot.h"

namespace Kite {
class Image;
class KiteAppBase;
} // namespace Kite

namespace oxlin::kite {
class StaticText;
class StringButton;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class Game;
class GameSession;
class OptionsScreen;

class ContinueDayScreen : public BFBasicScreen {
public:
    // A dialog shown at the end of a day tells of the day that ended (its title, message and tally from the
    // documents); one shown on coming to a farm whose day is over already has only its button.
    explicit ContinueDayScreen(GameSession* session, bool day_ended = false);
    ~ContinueDayScreen() override;

    void on_calculate() override;
    void on_escape() override;
    void on_enter() override;
    kite::PushScreenEffect* show_effect() override;

    kite::StringButton& cancel_button() { return *cancel_; }
    // The title, the message and the tally, in that order; empty without a day that ended.
    const std::vector<std::unique_ptr<kite::StaticText>>& day_texts() const { return day_texts_; }
    bool is_done() const { return done_; }

private:
    void show_day_texts(Game& game);

    GameSession* session_;
    std::unique_ptr<kite::StringButton> cancel_;
    std::vector<std::unique_ptr<kite::StaticText>> day_texts_;
    bool done_ = false;
    bool left_ = false;
    std::unique_ptr<FaderPushScreenEffect> effect_;
};

class GameMenuScreen : public BFBasicScreen {
public:
    explicit GameMenuScreen(GameSession* session);
    ~GameMenuScreen() override;

    void on_activated() override;
    void on_escape() override;
    kite::PushScreenEffect* show_effect() override;

    kite::StringButton& back_button() { return *back_; }
    kite::StringButton& options_button() { return *options_; }
    kite::StringButton& exit_button() { return *exit_; }
    const std::shared_ptr<OptionsScreen>& options_screen() const { return options_screen_; }

private:
    void open_options();
    void exit_game();

    GameSession* session_;
    std::unique_ptr<kite::StringButton> back_;
    std::unique_ptr<kite::StringButton> options_;
    std::unique_ptr<kite::StringButton> exit_;
    std::shared_ptr<OptionsScreen> options_screen_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
};

class PauseScreen : public BFBasicScreen {
public:
    // Resumes the game: clears the application's focus-lost flag and closes the pause.
    class InputHandler : public kite::Control {
    public:
        InputHandler(kite::Control& parent, Kite::KiteAppBase* app, PauseScreen* screen);
        ~InputHandler() override;
        kite::EventFilterResult wants_event(const kite::events::Event& event) override;
        kite::EventHandleResult on_event(const kite::events::Event& event) override;

    private:
        Kite::KiteAppBase* app_;
        PauseScreen* screen_;
    };

    explicit PauseScreen(Kite::KiteAppBase* app);
    ~PauseScreen() override;

    void on_hidden() override;
    void on_draw(Kite::Graphics* g) override;
    void on_background(Kite::Graphics* g) override;
    kite::PushScreenEffect* show_effect() override;

    const kite::TextSpot& text() const { return text_; }
    InputHandler& input_handler() { return *input_handler_; }
    const std::shared_ptr<Kite::Image>& background() const { return background_; }

private:
    kite::TextSpot text_;
    std::shared_ptr<InputHandler> input_handler_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
    std::shared_ptr<Kite::Image> background_;
};

} // namespace oxlin::brackenfold
