#pragma once
// The hub of an adventure game: the map of the four locations, each with a town button and a farm picture. An
// enabled town opens its town screen and sparkles (with a second kind of sparkle where quests wait); the map also
// carries the story moments that happen on it: the first comics of a new game, a one-time hint at the first town, a
// recurring hint at the newest town, and the high-score table and closing message of a won game. It stays at the
// bottom of the game's screens while the game is played, restores a saved visit (town, shop, farm day) on its first
// activation and starts every farm day that the town screen asks for.
//
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "game/screens/common/bf_basic_screen.h"
#include "oxlin_kite/gui/controls/static_particles.h"

namespace Kite {
class Image;
} // namespace Kite

namespace oxlin::kite {
class ImagePushButton;
class KitePropertyHolder;
class PropertyControlHolder;
class StaticText;
class Tooltip;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class ComicsScreen;
class Game;
class GameMenuScreen;
class GameScreen;
class GameSession;
class HighScoresScreen;
class MessageScreen;
class TownScreen;

// "location_" followed by n in decimal.
std::string make_location_name(int n);

class GlobalMapScreen : public BFBasicScreen {
public:
    // One map button and the holder that binds its rectangle to the layout properties.
    struct LocData {
        std::shared_ptr<kite::ImagePushButton> button;
        std::shared_ptr<kite::PropertyControlHolder> holder;
    };

    explicit GlobalMapScreen(GameSession* session);
    ~GlobalMapScreen() override;

    void on_hidden() override;
    void on_activated() override;
    void on_deactivated() override;
    void on_calculate() override;
    void on_escape() override;
    // None: the map is shown without an effect.
    kite::PushScreenEffect* show_effect() override;
    void on_background(Kite::Graphics* g) override;

    void on_town_pressed(const std::string& name);
    // Bound to the farm buttons, which take no pointer input: farm days are reached through the town.
    void on_vira_pressed(const std::string& name);
    // Handed to every town screen: a farm day starts, and it is over.
    void start_vira_day();
    void on_vira_day_done();

    void on_normal_image(const std::string& value, kite::ImagePushButton* button, kite::PropertyControlHolder* holder);
    void on_active_image(const std::string& value, kite::ImagePushButton* button, kite::PropertyControlHolder* holder);
    void on_selected_image(const std::string& value, kite::ImagePushButton* button,
                           kite::PropertyControlHolder* holder);
    void on_disabled_image(const std::string& value, kite::ImagePushButton* button,
                           kite::PropertyControlHolder* holder);

    GameSession* session() const { return session_; }
    float step() const { return step_; }
    float hint_countdown() const { return hint_countdown_; }
    const std::vector<std::shared_ptr<LocData>>& towns() const { return towns_; }
    const std::vector<std::shared_ptr<LocData>>& farms() const { return farms_; }
    kite::StaticParticles& particles() { return particles_; }
    kite::Tooltip* town_hint() const { return town_hint_.get(); }
    kite::StaticText* town_hint_text() const { return town_hint_text_.get(); }
    kite::Tooltip* first_town_hint() const { return first_town_hint_.get(); }
    const std::shared_ptr<GameScreen>& game_screen() const { return game_screen_; }
    const std::shared_ptr<TownScreen>& town_screen() const { return town_screen_; }
    const std::shared_ptr<ComicsScreen>& comics_screen() const { return comics_screen_; }
    const std::shared_ptr<GameMenuScreen>& game_menu_screen() const { return game_menu_screen_; }
    const std::shared_ptr<HighScoresScreen>& high_scores_screen() const { return high_scores_screen_; }
    const std::shared_ptr<MessageScreen>& message_screen() const { return message_screen_; }
    const std::shared_ptr<Kite::Image>& background() const { return background_; }

private:
    void refresh_locations();
    void show_first_town_hint();
    void show_town_hint();
    void delete_town_hint();
    void delete_first_town_hint();
    void make_location(int n, bool town);
    void open_town();

    GameSession* session_;
    Game* game_;
    float step_;
    float hint_interval_ = 10.0f;
    float hint_countdown_ = 10.0f;
    std::vector<std::shared_ptr<LocData>> towns_;
    std::vector<std::shared_ptr<LocData>> farms_;
    std::shared_ptr<GameScreen> game_screen_;
    std::shared_ptr<TownScreen> town_screen_;
    std::shared_ptr<ComicsScreen> comics_screen_;
    std::shared_ptr<GameMenuScreen> game_menu_screen_;
    std::shared_ptr<kite::Tooltip> town_hint_;
    std::shared_ptr<kite::StaticText> town_hint_text_;
    // Follows the town hint's colour; made and destroyed with the hint, so no edit reaches a deleted text.
    std::unique_ptr<kite::KitePropertyHolder> town_hint_style_;
    kite::StaticParticles particles_;
    std::shared_ptr<HighScoresScreen> high_scores_screen_;
    std::shared_ptr<MessageScreen> message_screen_;
    std::shared_ptr<kite::Tooltip> first_town_hint_;
    std::shared_ptr<Kite::Image> background_;
};

} // namespace oxlin::brackenfold
