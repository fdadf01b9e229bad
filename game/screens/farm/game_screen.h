#pragma once
// The screen on which a farm day is played. It owns nothing of the farm: it has the current farm build the field
// and HUD controls under its root control, then drives the day. Every calculation it advances the farm by the
// configured frame step unless something else holds the player's attention, and it opens the day's dialogs in a
// fixed order of precedence: pause, game menu, tutorial hints, level-ups, skill-up notices, end of day. It plays the
// game playlist while shown, draws the location's picture as background, and shows two hint balloons of its own
// (the full well and the first flower).
//
// A dialog it opened is held until the screen is activated again; while held, the farm stays still.
// Main thread only.
#include <list>
#include <memory>

#include "game/screens/common/bf_basic_screen.h"
#include "game/screens/farm/skill_up_control.h"
#include "oxlin_kite/gui/controls/control.h"

namespace Kite {
class Image;
}

namespace oxlin::kite {
class Tooltip;
}

namespace oxlin::brackenfold {

class GameApplication;
class ContinueDayScreen;
class Game;
class GameMenuScreen;
class GameSession;
class LevelUpScreen;
class PauseScreen;
class Vira;

class GameScreen : public BFBasicScreen {
public:
    using SkillUpControl = brackenfold::SkillUpControl;

    // Space pauses the game at the next calculation; the key still goes on to the other controls.
    class InputHandler : public kite::Control {
    public:
        InputHandler(kite::Control& parent, GameApplication* app);
        kite::EventFilterResult wants_event(const kite::events::Event& event) override;
        kite::EventHandleResult on_event(const kite::events::Event& event) override;

    private:
        GameApplication* app_;
    };

    struct SkillNotice {
        std::shared_ptr<SkillUpControl> notice;
        float time_left = 10.0f;
    };

    explicit GameScreen(GameSession* session);
    ~GameScreen() override;

    // The first activation opens the continue-day dialog.
    void request_continue_day() { continue_day_requested_ = true; }

    void on_shown() override;
    void on_hidden() override;
    void on_activated() override;
    void on_deactivated() override;
    void on_calculate() override;
    void on_escape() override;
    kite::PushScreenEffect* show_effect() override;
    void on_background(Kite::Graphics* g) override;

    void update_pause();
    void open_game_menu();
    void update_skill_notices(float dt);
    void update_well_hint();
    void show_first_flower_hint();

    Vira* farm() const { return farm_; }
    float step() const { return step_; }
    bool is_day_ended() const { return day_ended_; }
    const std::shared_ptr<PauseScreen>& pause_screen() const { return pause_screen_; }
    const std::shared_ptr<ContinueDayScreen>& continue_day_screen() const { return continue_day_screen_; }
    const std::shared_ptr<LevelUpScreen>& level_up_screen() const { return level_up_screen_; }
    const std::shared_ptr<GameMenuScreen>& game_menu() const { return game_menu_; }
    const std::list<SkillNotice>& skill_notices() const { return skill_notices_; }
    InputHandler& input_handler() { return *input_handler_; }
    kite::Tooltip* first_flower_balloon() const { return first_flower_balloon_.get(); }
    kite::Tooltip* well_balloon() const { return well_balloon_.get(); }
    const std::shared_ptr<Kite::Image>& background() const { return background_; }

private:
    GameApplication* app() const;
    float frame_step() const;
    // A hint balloon with the skin text, pointing at the target plus the offset of the property node.
    std::unique_ptr<kite::Tooltip> make_balloon(const std::string& text_path, const std::string& offset_node,
                                                const math::Point2<int>& default_offset,
                                                const math::Point2<int>& target);
    void delete_balloons();

    GameSession* session_;
    Game* game_;
    Vira* farm_;
    float step_ = 0.032f;
    bool day_ended_ = false;
    bool continue_day_requested_ = false;
    std::shared_ptr<PauseScreen> pause_screen_;
    std::shared_ptr<ContinueDayScreen> continue_day_screen_;
    std::shared_ptr<LevelUpScreen> level_up_screen_;
    std::list<SkillNotice> skill_notices_;
    std::shared_ptr<InputHandler> input_handler_;
    std::shared_ptr<GameMenuScreen> game_menu_;
    std::unique_ptr<kite::Tooltip> first_flower_balloon_;
    std::unique_ptr<kite::Tooltip> well_balloon_;
    std::shared_ptr<Kite::Image> background_;
};

} // namespace oxlin::brackenfold
