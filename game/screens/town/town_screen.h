#pragma once
// The screen of one town: its background, a clickable, pixel-masked picture for each character who offers quest
// steps, one of them featured in a large close-up, the quest dialog or the step selection on a click, the buttons
// back to the map and to the farm shop, the journal button (shown once the journal has a note to show), the
// statistics panel, the game menu on Escape, the tutorial hints queued
// for the town and two hint balloons of its own (the shop hint, recurring every ten seconds on top, and the
// talker hint at the close-up until the player first clicks a character).
//
// It also hands farm days over: a day started in the shop is started through the creator's callback at the next
// activation, and when that day's screen has gone the creator hears that the day is done and the player is taken
// back to the shop, unless the town has news.
//
// Main thread only.
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "game/screens/common/bf_basic_screen.h"
#include "oxlin_kite/gui/controls/control.h"

namespace Kite {
class Image;
class MemoryImage;
} // namespace Kite

namespace oxlin::kite {
class ImagePushButton;
class KitePropertyHolder;
class PropertyControlHolder;
class StaticText;
class StringButton;
class Tooltip;
namespace quests {
class SubQuest;
} // namespace quests
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class Game;
class GameMenuScreen;
class GameSession;
class MessageScreen;
class SelectQuestDialogScreen;
class ShopScreenVira;
class Town;

class TownScreen : public BFBasicScreen {
public:
    using ClickAction = std::function<void(const std::string&)>;

    // A character's picture in the town; fades by its speed, clickable only where its picture is opaque.
    class QuestHolderControl : public kite::Control {
    public:
        QuestHolderControl(TownScreen* screen, const std::string& town_name, const std::string& name,
                           ClickAction click);
        ~QuestHolderControl() override;

        kite::EventFilterResult wants_event(const kite::events::Event& event) override;
        kite::EventHandleResult on_event(const kite::events::Event& event) override;
        void on_draw(Kite::Graphics* g) override;

        const std::string& name() const { return name_; }
        const std::shared_ptr<Kite::MemoryImage>& image() const { return image_; }
        float alpha() const { return alpha_; }
        void set_alpha(float alpha) { alpha_ = alpha; }
        float fade_speed() const { return fade_speed_; }
        void set_fade_speed(float speed) { fade_speed_ = speed; }
        // alpha += speed x step, kept within 0 and 1.
        void advance_fade(float step);

    private:
        void set_image_path(const std::string& value);

        std::string name_;
        ClickAction click_;
        std::shared_ptr<Kite::MemoryImage> image_;
        float fade_speed_ = 1.0f;
        float alpha_ = 1.0f;
        TownScreen* screen_;
        std::unique_ptr<kite::PropertyControlHolder> holder_;
    };

    // The featured character in a large close-up; takes input only while fully opaque.
    class LargeQuestHolderControl : public kite::Control {
    public:
        LargeQuestHolderControl(TownScreen* screen, const std::string& name, ClickAction click);
        ~LargeQuestHolderControl() override;

        kite::EventFilterResult wants_event(const kite::events::Event& event) override;
        kite::EventHandleResult on_event(const kite::events::Event& event) override;
        void on_draw(Kite::Graphics* g) override;

        const std::string& name() const { return name_; }
        const std::shared_ptr<Kite::MemoryImage>& image() const { return image_; }
        float alpha() const { return alpha_; }
        void set_alpha(float alpha) { alpha_ = alpha; }
        float fade_speed() const { return fade_speed_; }
        void set_fade_speed(float speed) { fade_speed_ = speed; }
        void advance_fade(float step);

    private:
        ClickAction click_;
        std::string name_;
        std::shared_ptr<Kite::MemoryImage> image_;
        float fade_speed_ = 1.0f;
        float alpha_ = 1.0f;
        TownScreen* screen_;
        std::unique_ptr<kite::PropertyControlHolder> holder_;
    };

    // Below every other control: puts the normal cursor back once the pointer has left the characters.
    class InputHandler : public kite::Control {
    public:
        explicit InputHandler(TownScreen* screen) : screen_(screen) {}
        ~InputHandler() override;

        kite::EventFilterResult wants_event(const kite::events::Event& event) override;
        kite::EventHandleResult on_event(const kite::events::Event& event) override;

    private:
        TownScreen* screen_;
    };

    TownScreen(GameSession* session, std::function<void()> start_farm_day, std::function<void()> farm_day_done);
    ~TownScreen() override;

    void on_hidden() override;
    void on_activated() override;
    void on_deactivated() override;
    void on_calculate() override;
    void on_escape() override;
    // None: the town is shown without an effect.
    kite::PushScreenEffect* show_effect() override;
    void on_background(Kite::Graphics* g) override;

    // Pushes a new farm shop screen.
    void open_shop();

    GameSession* session() const { return session_; }
    Town* town() const { return town_; }
    float step() const { return step_; }
    kite::StringButton& to_map_button() const { return *to_map_; }
    kite::StringButton& shop_button() const { return *shop_; }
    kite::ImagePushButton& quest_info_button() const { return *quest_info_; }
    const std::list<std::shared_ptr<QuestHolderControl>>& holders() const { return holders_; }
    LargeQuestHolderControl* large_holder() const { return large_holder_.get(); }
    QuestHolderControl* featured_holder() const { return featured_holder_; }
    QuestHolderControl* current_talker() const { return current_talker_; }
    kite::Tooltip* shop_hint() const { return shop_hint_.get(); }
    kite::Tooltip* talker_hint() const { return talker_hint_.get(); }
    float hint_countdown() const { return hint_countdown_; }
    const std::shared_ptr<BFBasicScreen>& quest_screen() const { return quest_screen_; }
    const std::shared_ptr<ShopScreenVira>& shop_screen() const { return shop_screen_; }
    const std::shared_ptr<SelectQuestDialogScreen>& select_screen() const { return select_screen_; }
    const std::shared_ptr<MessageScreen>& message_screen() const { return message_screen_; }
    const std::shared_ptr<GameMenuScreen>& game_menu_screen() const { return game_menu_screen_; }
    const std::shared_ptr<Kite::Image>& background() const { return background_; }
    bool is_farm_day_running() const { return farm_day_running_; }
    bool is_start_day_requested() const { return start_day_requested_; }
    bool is_back_to_shop() const { return back_to_shop_; }
    kite::StaticText* shop_hint_text() const { return shop_hint_text_.get(); }

    void set_cursor(int kind);
    int cursor_kind() const;

private:
    void refresh_holders();
    void show_quest_info_button();
    void feature_talker();
    void on_holder_click(const std::string& name);
    void go_to_map();
    void on_shop_pressed();
    void on_start_day();
    void open_quest_info();
    void open_dialog(kite::quests::SubQuest* step);
    // Whether the next hint of the town waits for the character it speaks of; anchors it at that character.
    bool hold_talker_hint();
    bool talker_hint_queued() const;
    void show_talker_hint();
    void show_shop_hint();
    void delete_shop_hint();
    void delete_talker_hint();
    void enable_shop_button();
    bool holder_offers(const std::string& name);

    GameSession* session_;
    Game* game_;
    Town* town_;
    float step_;
    bool farm_day_running_ = false;
    bool start_day_requested_ = false;
    bool back_to_shop_ = false;
    float hint_interval_ = 10.0f;
    float hint_countdown_ = 10.0f;
    std::function<void()> start_farm_day_;
    std::function<void()> farm_day_done_;
    std::shared_ptr<InputHandler> input_handler_;
    std::unique_ptr<kite::StringButton> to_map_;
    std::unique_ptr<kite::StringButton> shop_;
    std::unique_ptr<kite::ImagePushButton> quest_info_;
    std::unique_ptr<kite::PropertyControlHolder> quest_info_holder_;
    std::shared_ptr<BFBasicScreen> quest_screen_;
    std::shared_ptr<ShopScreenVira> shop_screen_;
    std::shared_ptr<SelectQuestDialogScreen> select_screen_;
    std::shared_ptr<MessageScreen> message_screen_;
    std::shared_ptr<GameMenuScreen> game_menu_screen_;
    std::shared_ptr<LargeQuestHolderControl> large_holder_;
    std::list<std::shared_ptr<QuestHolderControl>> holders_;
    QuestHolderControl* featured_holder_ = nullptr;
    QuestHolderControl* current_talker_ = nullptr;
    std::shared_ptr<kite::Tooltip> shop_hint_;
    std::shared_ptr<kite::StaticText> shop_hint_text_;
    // Follows the hint text's colour; made and destroyed with the shop hint, so no edit reaches a deleted text.
    std::unique_ptr<kite::KitePropertyHolder> shop_hint_style_;
    std::shared_ptr<kite::Tooltip> talker_hint_;
    bool talker_hint_dismissed_ = false;
    std::shared_ptr<Kite::Image> background_;
};

} // namespace oxlin::brackenfold
