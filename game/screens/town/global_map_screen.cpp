/*
 * Shows the map with four towns and four farms and opens the screens reached from it. Each
 * location is a button paired with a property holder that supplies its pictures;
 * refresh_locations() enables them and puts particles over the open towns. Pressing a town moves
 * the game there and pushes a TownScreen, which gets callbacks for the start and end of a farm
 * day. on_activated() is the hub: it either plays the next step of the win sequence or releases
 * the screens left behind, shows the comics if due, and reopens the town or farm recorded in the
 * game's state. on_calculate() times the hint balloons.
 */
#include "game/screens/town/global_map_screen.h"

#include "appframework/app/kite_app_base.h"
#include "appframework/widgets/widget_container.h"
#include "game/services/resource_manager.h"
#include "game/screens/common/message_screen.h"
#include "game/screens/common/place_balloon.h"
#include "game/screens/common/session_screens.h"
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/screens/farm/game_screen.h"
#include "game/screens/front/comics_screen.h"
#include "game/screens/front/high_scores_screen.h"
#include "game/screens/town/town_screen.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/high_scores.h"
#include "game/session/users.h"
#include "game/towns/quest_manager.h"
#include "game/towns/simple_town.h"
#include "game/session/tutorial_manager.h"
#include "game/vira/vira.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/text_tooltip.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin/utils/ansi_text.h"
#include "oxlin/utils/plain_names.h"

namespace oxlin::brackenfold {

namespace {

const std::string image_folder = "data/game/global_map/";
const int map_widget_takes_mouse = 16;
// Particles advance by a fixed amount per calculated frame, whatever the frame rate.
const float particle_step = 0.03f;

// Works in absolute coordinates and rounds halves down: a control at (200, 100) sized 75 by 50
// gives (237, 125).
math::Point2<int> centre_of(const kite::Control& control)
{
    const math::Point2<int> at = control.absolute_position();
    const math::Dimensions2<int> size = control.dimensions();
    return math::Point2<int>(at.x + size.width / 2, at.y + size.height / 2);
}

// A farm on the map is a picture, not a way in: farm days start from the town, so it answers no pointer, whichever
// picture it shows.
class FarmPicture final : public kite::ImagePushButton {
public:
    using kite::ImagePushButton::ImagePushButton;
    bool hit_test(const math::Point2<int>&) override { return false; }
};

// The button image named by an editable property value: only a path that stays inside the map's folder is
// fetched; anything else gives no image.
std::shared_ptr<Kite::Image> map_image(const std::string& value)
{
    if (!is_contained_path(value))
        return nullptr;
    return ResourceManager::instance().get_image("global_map", image_folder + value);
}

using ImageSetter = void (kite::ImagePushButton::*)(const std::shared_ptr<Kite::Image>&);

void apply_image(const std::string& value, kite::ImagePushButton* button, kite::PropertyControlHolder* holder,
                 ImageSetter setter)
{
    // The setter also gets null, for a refused path for instance, but then the button keeps its
    // size. Otherwise the size follows whichever image was applied last.
    std::shared_ptr<Kite::Image> image = map_image(value);
    (button->*setter)(image);
    if (image)
        holder->set_dimensions(math::Dimensions2<int>(image->GetWidth(), image->GetHeight()));
}

} // namespace

std::string make_location_name(int n) { return "location_" + std::to_string(n); }

GlobalMapScreen::GlobalMapScreen(GameSession* session)
    : BFBasicScreen(screens_of(session), ""), session_(session), game_(session->game()), step_(frame_step(session))
{
    // Locations are numbered from 1 and appended in order, so index i in either list stands for
    // location i + 1; refresh_locations() relies on that.
    for (int n = 1; n <= 4; ++n)
        make_location(n, true);
    for (int n = 1; n <= 4; ++n)
        make_location(n, false);
    refresh_locations();
    if (Kite::KiteAppBase* app = window_app(session))
        control().set_dimensions(math::Dimensions2<int>(app->Width(), app->Height()));
    particles_.set_dimensions(control().dimensions());
    control().add_child(particles_);
}

void GlobalMapScreen::make_location(int n, bool town)
{
    const std::string path = std::string(town ? "root/global_map/town_" : "root/global_map/vira_") + std::to_string(n);
    const std::string name = make_location_name(n);
    auto data = std::make_shared<LocData>();
    data->button = town ? std::make_shared<kite::ImagePushButton>(control(), "", "")
                        : std::make_shared<FarmPicture>(control(), "", "");
    if (town) {
        data->button->set_on_pressed([this, name] { on_town_pressed(name); });
        data->button->set_tooltip(make_text_tooltip(ansi_to_wstring("root/global_map/@town_" + std::to_string(n))));
    } else {
        // Set up like a town's handler, but FarmPicture refuses each hit test, so the pointer does
        // not get here.
        data->button->set_on_pressed([this, name] { on_vira_pressed(name); });
    }
    data->holder =
        std::make_shared<kite::PropertyControlHolder>(data->button.get(), path, kite::lang_property_manager_id);
    // The updaters below capture raw pointers, because shared ones held by the holder's own
    // callbacks could keep the pair alive for good.
    kite::ImagePushButton* button = data->button.get();
    kite::PropertyControlHolder* holder = data->holder.get();
    using Updater = void (GlobalMapScreen::*)(const std::string&, kite::ImagePushButton*, kite::PropertyControlHolder*);
    const std::pair<const char*, Updater> images[] = {
        {"normal_image", &GlobalMapScreen::on_normal_image},
        {"active_image", &GlobalMapScreen::on_active_image},
        {"selected_image", &GlobalMapScreen::on_selected_image},
        {"disabled_image", &GlobalMapScreen::on_disabled_image},
    };
    for (const auto& [key, updater] : images) {
        // A copy is taken because a lambda cannot capture a structured binding before C++20.
        const Updater u = updater;
        // get_string() returns the present value, which is applied by hand below, while the
        // updater serves later changes to the property.
        const std::string value = holder->get_string(
            key, "",
            properties::make_property_value_updater<const std::string&>(boost::function<void(const std::string&)>(
                [this, u, button, holder](const std::string& v) { (this->*u)(v, button, holder); })));
        (this->*u)(value, button, holder);
    }
    (town ? towns_ : farms_).push_back(data);
}

// Screens and hints go while the map's members still exist, since the town screen's callbacks
// point back here. The particles and balloons are detached from the map's control before they go.
GlobalMapScreen::~GlobalMapScreen()
{
    background_.reset();
    delete_first_town_hint();
    message_screen_.reset();
    high_scores_screen_.reset();
    particles_.detach();
    delete_town_hint();
    game_menu_screen_.reset();
    comics_screen_.reset();
    town_screen_.reset();
    game_screen_.reset();
    for (auto* list : {&towns_, &farms_})
        for (const auto& data : *list) {
            // The holder goes first: it and its updaters point at the button.
            data->holder.reset();
            data->button.reset();
        }
    towns_.clear();
    farms_.clear();
}

// The four image updaters differ just in the setter they pass on; make_location() calls each once
// and registers it for later changes.
void GlobalMapScreen::on_normal_image(const std::string& value, kite::ImagePushButton* button,
                                      kite::PropertyControlHolder* holder)
{
    apply_image(value, button, holder, &kite::ImagePushButton::set_normal_image);
}

void GlobalMapScreen::on_active_image(const std::string& value, kite::ImagePushButton* button,
                                      kite::PropertyControlHolder* holder)
{
    apply_image(value, button, holder, &kite::ImagePushButton::set_active_image);
}

void GlobalMapScreen::on_selected_image(const std::string& value, kite::ImagePushButton* button,
                                        kite::PropertyControlHolder* holder)
{
    apply_image(value, button, holder, &kite::ImagePushButton::set_selected_image);
}

void GlobalMapScreen::on_disabled_image(const std::string& value, kite::ImagePushButton* button,
                                        kite::PropertyControlHolder* holder)
{
    apply_image(value, button, holder, &kite::ImagePushButton::set_disabled_image);
}

void GlobalMapScreen::refresh_locations()
{
    // Effects are rebuilt from nothing, or each return to the map would stack another set on the
    // towns.
    particles_.clear();
    for (std::size_t i = 0; i < towns_.size(); ++i) {
        const std::string name = make_location_name(static_cast<int>(i) + 1);
        kite::ImagePushButton& button = *towns_[i]->button;
        // A closed town is skipped before its quest manager is touched, so quests are updated for
        // open towns alone.
        if (!game_->is_town_enabled(name)) {
            button.set_enabled(false);
            continue;
        }
        button.set_enabled(true);
        QuestManager* quests = game_->town(name)->quest_manager();
        // update() comes before available_quests() so that the choice of effect rests on a fresh
        // list.
        quests->update();
        const bool offers = !quests->available_quests().empty();
        particles_.add_effect(offers ? "root/particles/level-available-quests" : "root/particles/level-available",
                              centre_of(button));
    }
    // A farm the player has been given shows its own picture; the others stay greyed. Enabled or not, a farm
    // takes no press (FarmPicture).
    for (std::size_t i = 0; i < farms_.size(); ++i)
        farms_[i]->button->set_enabled(game_->is_vira_enabled(make_location_name(static_cast<int>(i) + 1)));
}

void GlobalMapScreen::open_town()
{
    // The first callback starts a farm day, the second drops the farm screen after it. Both
    // capture this, so they must not be called once the map is gone.
    town_screen_ = std::make_shared<TownScreen>(
        session_, [this] { start_vira_day(); }, [this] { on_vira_day_done(); });
    if (screen_system() != nullptr)
        screen_system()->push(town_screen_);
}

void GlobalMapScreen::on_activated()
{
    BFBasicScreen::on_activated();
    if (is_top()) {
        if (game_->has_mark("win") && !game_->has_mark("highscored")) {
            // The mark is set before anything is pushed, so the next activation passes this block
            // and the score is entered once.
            game_->set_mark("highscored");
            HighScores::Entry entry;
            entry.name = session_->user() != nullptr ? session_->user()->name() : std::string();
            entry.days = game_->day();
            entry.money = game_->total_earned();
            entry.flag = false;
            const std::int32_t position = HighScores::get(game_->name()).add(entry);
            high_scores_screen_ = std::make_shared<HighScoresScreen>(session_->app(), game_->name(), position, entry);
            if (screen_system() != nullptr)
                screen_system()->push_overlay(high_scores_screen_);
            return;
        }
        // A score screen still held means the player has just come back from it: the closing
        // message takes its place, and the activation after that falls through to the normal path.
        if (high_scores_screen_) {
            high_scores_screen_.reset();
            message_screen_ = std::make_shared<MessageScreen>(
                session_->app(), 0, kite::get_skin().get_text("root/tutorial/@game_fin"), MessageScreen::Callback());
            if (screen_system() != nullptr)
                screen_system()->push_overlay(message_screen_);
            return;
        }
        if (game_->is_comics_shown())
            show_first_town_hint();
    }
    message_screen_.reset();
    high_scores_screen_.reset();
    if (!game_->is_comics_shown()) {
        // Marked as shown at once, so the next activation takes the other branch. Until then
        // comics_screen_ stays set, which holds back the hints in on_calculate().
        game_->set_comics_shown();
        comics_screen_ = std::make_shared<ComicsScreen>(session_);
        if (screen_system() != nullptr)
            screen_system()->push(comics_screen_);
    } else {
        comics_screen_.reset();
    }
    town_screen_.reset();
    game_screen_.reset();
    game_menu_screen_.reset();
    // On exit the map leaves the stack without reopening the town or farm.
    if (session_->is_exit_requested()) {
        if (screen_system() != nullptr)
            screen_system()->pop_top();
        return;
    }
    if (game_->is_new_location())
        game_->clear_new_location();
    // The town goes on the stack before the farm, so a game resumed in both has its town
    // underneath. town_screen_ was released above, so further down it is set just when open_town()
    // ran here.
    if (game_->location_state().in_town)
        open_town();
    if (game_->location_state().on_vira) {
        if (town_screen_)
            town_screen_->open_shop();
        game_screen_ = std::make_shared<GameScreen>(session_);
        if (screen_system() != nullptr)
            screen_system()->push(game_screen_);
    }
    // What happened on the other screens can have opened locations or changed the quests, so
    // buttons and particles are brought up to date.
    refresh_locations();
}

void GlobalMapScreen::on_deactivated()
{
    BFBasicScreen::on_deactivated();
    delete_town_hint();
    delete_first_town_hint();
}

void GlobalMapScreen::on_calculate()
{
    BFBasicScreen::on_calculate();
    if (is_top() && !comics_screen_) {
        game_->tutorial_manager().show_next(session_, "global_map");
        if (!town_hint_ && !first_town_hint_) {
            // The countdown stands still while either balloon is up, and starts over from
            // hint_interval_ even when show_town_hint() finds nothing to show.
            hint_countdown_ -= step_;
            if (hint_countdown_ <= 0.0f) {
                hint_countdown_ = hint_interval_;
                show_town_hint();
            }
        }
    }
    particles_.update(particle_step);
}

void GlobalMapScreen::show_first_town_hint()
{
    User* user = session_->user();
    // The flag belongs to the user, not the game, so a user who has it does not get this hint
    // again in another game.
    if (user == nullptr || user->has_flag("first_town") || towns_.empty())
        return;
    user->add_flag("first_town");
    delete_first_town_hint();
    first_town_hint_ = std::make_shared<kite::Tooltip>("root/tutorial/baloon", kite::common_property_manager_id);
    kite::KitePropertyHolder tutorial("root/tutorial", kite::lang_property_manager_id);
    const math::Vector2<int> text_offset = tutorial.get_offset("text_offset", math::Vector2<int>(0, 0));
    auto text = make_tutorial_text("root/tutorial/@first_town");
    first_town_hint_->set_content(text);
    const kite::ImagePushButton& first = *towns_.front()->button;
    const math::Point2<int> at = first.position();
    // The tip goes to the middle of the town's top edge, moved by the text offset: a town at (200,
    // 150) and 100 wide with offset (0, 10) gives (250, 160).
    place_balloon(*first_town_hint_, at.x + first.dimensions().width / 2 + text_offset.x, at.y + text_offset.y, 20);
    control().add_child(*first_town_hint_);
}

void GlobalMapScreen::show_town_hint()
{
    // After the win every town has said its last: a hint to visit one would send the player nowhere.
    if (game_->has_mark("win"))
        return;
    const kite::ImagePushButton* chosen = nullptr;
    // Searching from the end picks the open town with the highest number: with towns 1 to 3 open,
    // town 3.
    for (auto it = towns_.rbegin(); it != towns_.rend() && chosen == nullptr; ++it)
        if ((*it)->button->is_enabled())
            chosen = (*it)->button.get();
    if (chosen == nullptr)
        return;
    delete_town_hint();
    town_hint_ = std::make_shared<kite::Tooltip>("root/tutorial/baloon", kite::common_property_manager_id);
    town_hint_style_ =
        std::make_unique<kite::KitePropertyHolder>("root/global_map/show_town_tt", kite::lang_property_manager_id);
    town_hint_text_ = std::make_shared<kite::StaticText>();
    // The text and, below, the balloon give up this flag so that a hint lying over the map does
    // not catch the mouse.
    town_hint_text_->widget()->mWidgetFlagsMod.mRemoveFlags |= map_widget_takes_mouse;
    town_hint_text_->set_text(kite::get_skin().get_text("root/tutorial/@global_map_show_town_baloon"));
    if (auto font = ResourceManager::instance().get_font("common", town_hint_style_->get_string("font", "")))
        town_hint_text_->set_font(font);
    kite::StaticText* text = town_hint_text_.get();
    town_hint_text_->set_color(town_hint_style_->get_color(
        "color", Kite::Color(0, 0, 0),
        properties::make_property_value_updater<const Kite::Color&>(
            boost::function<void(const Kite::Color&)>([text](const Kite::Color& c) { text->set_color(c); }))));
    if (Kite::KiteAppBase* app = window_app(session_))
        town_hint_text_->set_dimensions(math::Dimensions2<int>(app->Width(), 0));
    // Text, font and starting width are set before the fit, which depends on them; the balloon
    // then gets the label at its final size.
    town_hint_text_->fit_dimensions_to_text();
    town_hint_->set_content(town_hint_text_);
    town_hint_->widget()->mWidgetFlagsMod.mRemoveFlags |= map_widget_takes_mouse;
    control().add_child(*town_hint_);
    // Its tip on the middle of the town's top edge, as the first visit's hint: pointed at the town's middle, the
    // balloon hid the upper half of the town it sends the player to.
    const math::Point2<int> at = chosen->absolute_position();
    place_balloon(*town_hint_, at.x + chosen->dimensions().width / 2, at.y, 20);
}

void GlobalMapScreen::delete_town_hint()
{
    // The colour follower first: it points at the text.
    town_hint_style_.reset();
    if (town_hint_)
        town_hint_->detach();
    town_hint_.reset();
    town_hint_text_.reset();
}

void GlobalMapScreen::delete_first_town_hint()
{
    if (first_town_hint_)
        first_town_hint_->detach();
    first_town_hint_.reset();
}

void GlobalMapScreen::on_town_pressed(const std::string& name)
{
    // The location is set first, so that the game is already at the pressed town when it enters
    // it.
    game_->set_location(name);
    game_->enter_town();
    open_town();
}

// Continues a farm day instead of starting one: the screen is asked to continue and next_day() is
// not called, unlike in start_vira_day().
void GlobalMapScreen::on_vira_pressed(const std::string& name)
{
    game_->set_location(name);
    game_->enter_vira();
    if (auto vira = game_->current_vira())
        vira->end_day();
    game_screen_ = std::make_shared<GameScreen>(session_);
    game_screen_->request_continue_day();
    if (screen_system() != nullptr)
        screen_system()->push(game_screen_);
}

// Called by the town screen, so the location is already chosen and is not set here.
void GlobalMapScreen::start_vira_day()
{
    game_->enter_vira();
    if (auto vira = game_->current_vira())
        vira->end_day();
    // Released first, because a plain assignment would build the new screen while the old one
    // still exists.
    game_screen_.reset();
    game_screen_ = std::make_shared<GameScreen>(session_);
    if (screen_system() != nullptr)
        screen_system()->push(game_screen_);
    game_->next_day();
}

void GlobalMapScreen::on_vira_day_done() { game_screen_.reset(); }

void GlobalMapScreen::on_escape()
{
    // The menu is an overlay, and the map keeps its pointer until an activation that gets past the
    // win sequence.
    game_menu_screen_ = std::make_shared<GameMenuScreen>(session_);
    if (screen_system() != nullptr)
        screen_system()->push_overlay(game_menu_screen_);
}

kite::PushScreenEffect* GlobalMapScreen::show_effect() { return nullptr; }

void GlobalMapScreen::on_hidden()
{
    BFBasicScreen::on_hidden();
    // Both references go, so a hidden map does not hold on to its picture; on_background() loads
    // it again when it finds none set.
    control().set_background_image(nullptr);
    background_.reset();
}

void GlobalMapScreen::on_background(Kite::Graphics* g)
{
    (void)g;
    if (control().background_image())
        return;
    background_ = kite::get_skin().image_by_path("data/game/global_map/global_map_back", false);
    control().set_background_image(background_);
}

} // namespace oxlin::brackenfold
