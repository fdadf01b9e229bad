#pragma once
// The options overlay (music and sound volume, full screen, the game's cursor, the shop's warnings, the credits).
// So far only the overlay the in-game menu opens for the session: it closes itself on Escape; its sliders and
// buttons come with the options screen itself.
#include <memory>

#include "game/screens/common/bf_basic_screen.h"

namespace oxlin::brackenfold {

class GameSession;

class OptionsScreen : public BFBasicScreen {
public:
    explicit OptionsScreen(GameSession* session);
    ~OptionsScreen() override;

    void on_escape() override;
    kite::PushScreenEffect* show_effect() override;

    GameSession* session() const { return session_; }

private:
    GameSession* session_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
};

} // namespace oxlin::brackenfold
