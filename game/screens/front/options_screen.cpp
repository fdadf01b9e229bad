/*
 * Shows the stored user options in controls and writes them back. The constructor reads the
 * options, sets the controls and only then connects the callbacks. From there a slider move
 * changes the sounding volume directly and may start a preview, while a switch toggle, OK, Escape
 * or Enter goes through apply_options, which stores all five values at once. The position of the
 * sliders and the size of the root stay bound to the layout properties, so a changed property
 * moves the controls while the screen is open.
 */
#include "game/screens/front/options_screen.h"

#include "appframework/app/kite_app_base.h"
#include "game/screens/common/game_application.h"
#include "game/services/user_options.h"
#include "game/screens/common/session_screens.h"
#include "game/screens/front/credits_screen.h"
#include "game/screens/front/screen_layout.h"
#include "game/session/game_session.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/sound/music_player.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/slide_bar.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_spot_prop.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin_kite/sound/sound_api.h"
#include "platform/win32/input.h"

namespace oxlin::brackenfold {

namespace {

const char* const options_skin = "root/options";
const char* const preview_entry = "root/sounds/slider";

} // namespace

// The argument is worked out before the base class builds the root control, which would otherwise
// make up a size of its own and hide that the layout had none.
OptionsScreen::OptionsScreen(GameSession* session) : OptionsScreen(has_layout_dimensions(options_skin), session) {}

OptionsScreen::OptionsScreen(bool had_dimensions, GameSession* session)
    : BFBasicScreen(screens_of(session), options_skin), session_(session), app_(session_app(session))
{
    const std::string path = options_skin;
    music_slider_ = std::make_unique<kite::Slidebar>(control().widget(), path + "/music_volume");
    sound_slider_ = std::make_unique<kite::Slidebar>(control().widget(), path + "/sound_volume");
    full_screen_ = std::make_unique<kite::ImageCheckButton>(control(), path + "/fullscreen");
    custom_cursor_ = std::make_unique<kite::ImageCheckButton>(control(), path + "/custom_cursor");
    game_warnings_ = std::make_unique<kite::ImageCheckButton>(control(), path + "/game_warnings");
    ok_ = std::make_unique<kite::StringButton>(control(), path + "/ok", "root/button_styles/normal", nullptr);
    credits_ = std::make_unique<kite::StringButton>(control(), path + "/credits", "root/button_styles/normal", nullptr);
    static const char* const text_names[6] = {"title",           "music_volume_text",  "sound_volume_text",
                                              "fullscreen_text", "custom_cursor_text", "game_warnings_text"};
    // Layout and style in the default manager of text spots, the language file, where the options layout lives.
    for (int i = 0; i < 6; ++i)
        texts_[i] =
            std::make_unique<kite::TextSpotProp>(&control(), path + "/" + text_names[i], i == 0 ? "common" : "");

    effect_ = std::make_unique<FaderPushScreenEffect>(this, app_, 0.25f);
    // The same path as the screen's own, in the language properties; the root's size and both
    // slider boxes are bound through this holder.
    properties_ = std::make_unique<kite::KitePropertyHolder>(path, kite::lang_property_manager_id);
    check_holders_[0] = std::make_unique<kite::PropertyControlHolder>(full_screen_.get(), path + "/check_fullscreen",
                                                                      kite::lang_property_manager_id);
    check_holders_[1] = std::make_unique<kite::PropertyControlHolder>(
        custom_cursor_.get(), path + "/check_custom_cursor", kite::lang_property_manager_id);
    check_holders_[2] = std::make_unique<kite::PropertyControlHolder>(
        game_warnings_.get(), path + "/check_game_warnings", kite::lang_property_manager_id);

    const kite::Skin& skin = kite::get_skin();
    ok_->set_text(skin.get_text("root/button/ok/@label"));
    credits_->set_text(skin.get_text("root/button/credits/@label"));
    // Runs parallel to text_names, so the order of both must match: index 1 puts the text of
    // "root/options/@music" into the spot laid out at "root/options/music_volume_text".
    static const char* const text_keys[6] = {"@title",      "@music",         "@sound",
                                             "@fullscreen", "@custom_cursor", "@game_warnings"};
    for (int i = 0; i < 6; ++i)
        texts_[i]->spot()->set_text(skin.get_text(path + "/" + text_keys[i]));

    // The window may have changed mode behind the option's back (a key of the application): show the truth.
    if (app_ != nullptr)
        set_full_screen_option(!app_->mIsWindowed);

    // Read after the full-screen option has been matched to the window, so that the switch starts
    // from the real mode.
    music_volume_at_open_ = music_volume_option();
    sound_volume_at_open_ = sound_volume_option();
    full_screen_at_open_ = full_screen_option();
    custom_cursor_at_open_ = custom_cursor_option();
    game_warnings_at_open_ = game_warnings_option();
    // Before the callbacks exist, so that showing the stored state applies nothing.
    music_slider_->set_value(static_cast<float>(music_volume_at_open_) / 100.0f);
    // The options count in percent and the slider from 0 to 1: a stored 70 becomes 0.7.
    sound_slider_->set_value(static_cast<float>(sound_volume_at_open_) / 100.0f);
    full_screen_->set_checked(full_screen_at_open_);
    custom_cursor_->set_checked(custom_cursor_at_open_);
    game_warnings_->set_checked(game_warnings_at_open_);

    // Plain pointers, because an initializer list can't hold unique_ptrs without copying them. The
    // three switches share one handler, which reads all of them anyway.
    for (kite::ImageCheckButton* button : {full_screen_.get(), custom_cursor_.get(), game_warnings_.get()})
        button->set_on_toggled([this](bool checked) { on_check_changed(checked); });
    credits_->set_on_pressed([this] { on_credits(); });
    ok_->set_on_pressed([this] { on_ok(); });
    music_slider_->set_on_change([this](int percent) { on_music_slider(percent); });
    sound_slider_->set_on_change([this](int percent) { on_sound_slider(percent); });

    const std::shared_ptr<Kite::Image>& back = control().background_image();
    // The default size is the background's if the root has one by now, else the application's,
    // else 800 x 600. With a 640 x 480 picture in a 1024 x 768 window it is 640 x 480.
    const math::Dimensions2<int> window = back
                                              ? math::Dimensions2<int>(back->GetWidth(), back->GetHeight())
                                              : (app_ != nullptr ? math::Dimensions2<int>(app_->Width(), app_->Height())
                                                                 : math::Dimensions2<int>(800, 600));
    bind_root_dimensions(*this, *properties_, had_dimensions, window);
    place_slider(*music_slider_, "music_slider", music_box_);
    place_slider(*sound_slider_, "sound_slider", sound_box_);
}

OptionsScreen::~OptionsScreen()
{
    // The preview stream is this screen's alone: nothing else could ever unload it.
    if (music_preview_ != -1) {
        kite::stop_music(music_preview_);
        kite::unload_music(music_preview_);
    }
    effect_.reset();
    // These hold plain pointers to the switches, so they go while the switches still exist.
    for (auto& holder : check_holders_)
        holder.reset();
    // Its updaters refer to the sliders and their boxes, so the bindings end before either is
    // destroyed.
    properties_.reset();
}

// Binds the four numbers of a slider's box to properties such as "music_slider_x", each 0 when
// missing. The updaters keep the slider's reference and the box pointer, so both must live as long
// as properties_; the boxes are members for that reason.
void OptionsScreen::place_slider(kite::Slidebar& slider, const std::string& prefix, int* box)
{
    static const char* const names[4] = {"_x", "_y", "_width", "_height"};
    for (int i = 0; i < 4; ++i) {
        // Fixed for this round of the loop, so each updater writes its own number and then resizes
        // with all four. With a box of 10, 20, 200, 16, a new "_width" of 240 sets box[2] and
        // calls Resize(10, 20, 240, 16).
        int* field = box + i;
        box[i] = properties_->get_int(prefix + names[i], 0,
                                      properties::make_property_value_updater<int>([&slider, box, field](int value) {
                                          *field = value;
                                          slider.Resize(box[0], box[1], box[2], box[3]);
                                      }));
    }
    // Applies the four starting values together, now that the whole box is filled.
    slider.Resize(box[0], box[1], box[2], box[3]);
}

void OptionsScreen::apply_options()
{
    set_music_volume_option(music_slider_->percent());
    set_sound_volume_option(sound_slider_->percent());
    set_full_screen_option(full_screen_->is_checked());
    set_custom_cursor_option(custom_cursor_->is_checked());
    set_game_warnings_option(game_warnings_->is_checked());
    // Without a game application the options are still stored, just not applied.
    if (GameApplication* game_app = GameApplication::of(app_))
        game_app->apply_user_options();
}

void OptionsScreen::on_ok()
{
    // Escape and Enter also come through here, so a disabled OK button blocks them too.
    if (!ok_->is_enabled())
        return;
    // Stored before the pop, while the controls surely exist; nothing after the pop touches a
    // member, as the screen may be released by it.
    apply_options();
    if (screen_system() != nullptr)
        screen_system()->pop_top();
    // Setting the cursor where it is makes the window look at it again after a cursor or mode change.
    POINT at{};
    if (GetCursorPos(&at))
        SetCursorPos(at.x, at.y);
}

// The new state is not needed, as every control is read again. The sliders are stored along with
// it: moving the music to 30 and then toggling a switch stores the 30 as well.
void OptionsScreen::on_check_changed(bool) { apply_options(); }

void OptionsScreen::on_music_slider(int percent)
{
    kite::set_music_volume(percent);
    if (GameApplication* game_app = GameApplication::of(app_)) {
        // Music that is already sounding lets the player hear the change, so no preview is needed;
        // paused music does not count.
        const kite::MusicPlayer& player = game_app->music_player();
        if (player.is_playing() && !player.is_paused())
            return;
    }
    // Loaded at the first move that needs it and kept until the destructor. While the handle is
    // still -1, the next move tries again.
    if (music_preview_ == -1)
        music_preview_ = kite::load_music(kite::get_skin().get_data_path(preview_entry) + ".ogg");
    // A preview still playing is left alone, so that dragging does not restart it at every step.
    if (music_preview_ != -1 && !kite::is_music_playing(music_preview_))
        kite::play_music(music_preview_, 0, true);
}

void OptionsScreen::on_sound_slider(int percent)
{
    kite::set_sound_volume(percent);
    // One drag makes many calls; a new sound starts only when the last one has ended, so they
    // don't pile up.
    if (sound_preview_ != -1 && kite::is_sound_playing(sound_preview_))
        return;
    sound_preview_ = kite::play_sound(kite::get_skin().get_data_path(preview_entry), false, true);
}

void OptionsScreen::on_credits() { show_credits(session_); }

void OptionsScreen::on_hidden()
{
    BFBasicScreen::on_hidden();
    // Lets go of the picture in the control and in the member; the next on_background loads it
    // again.
    control().set_background_image(nullptr);
    background_.reset();
}

void OptionsScreen::on_calculate() { BFBasicScreen::on_calculate(); }

void OptionsScreen::on_escape() { on_ok(); }

void OptionsScreen::on_enter() { on_ok(); }

void OptionsScreen::on_draw(Kite::Graphics* g)
{
    // The captions are text spots and are drawn by hand here, without the base class's drawing.
    for (const auto& text : texts_)
        text->spot()->draw(g);
}

kite::PushScreenEffect* OptionsScreen::show_effect() { return effect_.get(); }

void OptionsScreen::on_background(Kite::Graphics*)
{
    if (control().background_image())
        return;
    background_ = kite::get_skin().image_by_path("data/options/background");
    control().set_background_image(background_);
}

} // namespace oxlin::brackenfold
