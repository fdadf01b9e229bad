#pragma once
// The screens that choose, create and delete the players' profiles, both overlays over the main menu that close
// themselves by popping the top screen.
//
// SelectUserScreen lists the profiles; OK or a double click chooses the highlighted one (once), "new" opens the
// new-user screen, "delete" asks first and removes the profile on yes. With auto-pick it chooses by itself on its
// first activation: the only profile, or the last one who played; with no profile at all it opens the new-user
// screen at once. It can only be left by choosing or creating a profile.
//
// NewUserScreen asks for a name; OK is enabled only for a name that is not empty, not spaces only and not taken
// (exact, case-sensitive comparison of the UTF-8 texts). The name is stored as typed, spaces included; it never
// becomes a path, since a profile's folder is a number.
#include <memory>
#include <string>

#include "game/screens/common/bf_basic_screen.h"
#include "game/screens/common/message_screen.h"

namespace Kite {
class Image;
}

namespace oxlin::kite {
class EditBox;
class KitePropertyHolder;
class StringButton;
class StringSpot;
class TextSpotProp;
} // namespace oxlin::kite

namespace oxlin::brackenfold {

class GameSession;
class ListBoxControl;

class SelectUserScreen : public BFBasicScreen {
public:
    SelectUserScreen(GameSession* session, bool auto_pick);
    ~SelectUserScreen() override;

    void on_hidden() override;
    void on_activated() override;
    void on_calculate() override;
    void on_draw(Kite::Graphics* g) override;
    void on_background(Kite::Graphics* g) override;

    void choose_selected_user();
    void open_new_user_screen();
    void on_delete_pressed();
    void on_delete_answer(MessageScreen::ButtonType answer);
    void fill_list();
    void select_last_user();

    kite::StringButton& ok_button() const { return *ok_; }
    kite::StringButton& new_button() const { return *new_; }
    kite::StringButton& delete_button() const { return *delete_; }
    ListBoxControl& list() const { return *list_; }
    // The overlay it opened last: a NewUserScreen or the delete question.
    const std::shared_ptr<BFBasicScreen>& opened_screen() const { return opened_screen_; }

private:
    GameSession* session_;
    std::unique_ptr<kite::StringButton> ok_;
    std::unique_ptr<kite::StringButton> new_;
    std::unique_ptr<kite::StringButton> delete_;
    std::unique_ptr<ListBoxControl> list_;
    std::shared_ptr<BFBasicScreen> opened_screen_;
    bool first_activation_ = true;
    bool user_chosen_ = false;
    bool auto_pick_;
    bool delete_answered_ = false;
    std::unique_ptr<kite::TextSpotProp> title_;
    std::unique_ptr<kite::KitePropertyHolder> screen_properties_;
    std::unique_ptr<kite::KitePropertyHolder> list_properties_;
    std::shared_ptr<Kite::Image> background_;
    // The list's picture, drawn by the screen at the list's place with the list a margin inside it, so that the
    // names keep clear of its border (the list writes its lines close to its own edge).
    std::shared_ptr<Kite::Image> list_frame_;
    math::Point2<int> list_frame_at_{0, 0};
};

class NewUserScreen : public BFBasicScreen {
public:
    NewUserScreen(kite::ScreenSystem* screen_system, GameSession* session);
    ~NewUserScreen() override;

    void on_hidden() override;
    void on_activated() override;
    void on_calculate() override;
    void on_escape() override;
    void on_enter() override;
    kite::PushScreenEffect* show_effect() override;
    void on_background(Kite::Graphics* g) override;
    // The header, over the dialog's paper.
    void on_draw(Kite::Graphics* g) override;

    void on_ok();
    void update_ok_button();
    void create_user(const std::string& name);

    kite::EditBox& edit() const { return *edit_; }
    kite::StringButton& ok_button() const { return *ok_; }
    kite::StringButton& cancel_button() const { return *cancel_; }

private:
    GameSession* session_;
    std::unique_ptr<kite::EditBox> edit_;
    std::unique_ptr<kite::StringButton> ok_;
    std::unique_ptr<kite::StringButton> cancel_;
    std::unique_ptr<kite::StringSpot> header_;
    // The field's picture, drawn by the screen at the field's place: the edit widget stands a margin inside it, so
    // that a typed name keeps clear of the field's border (the widget writes its text close to its own edge).
    std::shared_ptr<Kite::Image> field_;
    math::Point2<int> field_at_{0, 0};
    std::unique_ptr<kite::KitePropertyHolder> properties_;
    std::shared_ptr<Kite::Image> background_;
};

} // namespace oxlin::brackenfold
