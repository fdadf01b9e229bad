/*
 * Runs a town: its characters, their talks, the shop, the journal and the hints. Overlays and the
 * shop are pushed from button callbacks, which mostly leave a flag or a pointer behind;
 * on_activated reads these when the town is active again and decides what follows, so the order of
 * its steps matters. While the town is on top, on_calculate drives fades, hints and the menu
 * request. Characters live in holders_, one of them may also be shown large, and featured_holder_
 * and current_talker_ are bare pointers into that list, to be cleared before their control is
 * erased.
 */
#include "game/screens/town/town_screen.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "appframework/app/kite_app_base.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "appframework/widgets/widget_container.h"
#include "game/services/resource_manager.h"
#include "game/screens/common/cursor_manager.h"
#include "game/screens/common/game_application.h"
#include "game/screens/common/message_screen.h"
#include "game/screens/common/place_balloon.h"
#include "game/screens/common/session_screens.h"
#include "game/screens/farm/farm_day_dialogs.h"
#include "game/screens/shop/shop_screen_vira.h"
#include "game/screens/town/quest_dialog_screen.h"
#include "game/screens/town/quest_info_screen.h"
#include "game/screens/town/select_quest_dialog_screen.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/session/users.h"
#include "game/towns/quest_manager.h"
#include "game/towns/simple_town.h"
#include "game/session/tutorial_manager.h"
#include "oxlin/core/log.h"
#include "oxlin/core/profiler.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/controls/control_holders.h"
#include "oxlin_kite/gui/controls/control_impl.h"
#include "oxlin_kite/gui/controls/image_buttons.h"
#include "oxlin_kite/gui/controls/statics.h"
#include "oxlin_kite/gui/controls/string_button.h"
#include "oxlin_kite/gui/controls/text_tooltip.h"
#include "oxlin_kite/gui/controls/tooltip.h"
#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "kite_base/properties/value_updater.h"
#include "oxlin/utils/plain_names.h"

namespace oxlin::brackenfold {

namespace {

const std::string town_path = "root/town_screen";
const int talk_cursor = 9;
const int normal_cursor = 1;
const int widget_takes_mouse = 16;

// The filter shared by the controls below: presses and pointer moves pass, other events never
// reach their handlers.
bool wants_cursor(const kite::events::Event& event)
{
    return dynamic_cast<const kite::SelectPressEvent*>(&event) != nullptr ||
           dynamic_cast<const kite::PositionEvent*>(&event) != nullptr;
}

float faded(float alpha, float speed, float step) { return std::clamp(alpha + speed * step, 0.0f, 1.0f); }

std::shared_ptr<Kite::MemoryImage> memory_image(const std::shared_ptr<Kite::Image>& image)
{
    return std::dynamic_pointer_cast<Kite::MemoryImage>(image);
}

// An unhandled press or move over an opaque pixel of the picture: the talk cursor, or the click.
kite::EventHandleResult picture_event(kite::Control& control, const std::shared_ptr<Kite::MemoryImage>& image,
                                      const kite::events::Event& event, TownScreen* screen,
                                      const std::function<void()>& click)
{
    if (event.is_handled() != nullptr || !image)
        return false;
    const auto* cursor = dynamic_cast<const kite::CursorEvent*>(&event);
    if (cursor == nullptr)
        return false;
    const math::Point2<int> point = cursor->position();
    if (!control.hit_test(point))
        return false;
    // The pixel test needs a point inside the picture: with the control at (300, 200), a pointer
    // at (310, 225) looks at pixel (10, 25). A transparent pixel leaves the event unhandled, so
    // that a control behind can still take it.
    const math::Point2<int> origin = control.absolute_position();
    if (is_pixel_transparent(*image, math::Point2<int>(point.x - origin.x, point.y - origin.y)))
        return false;
    if (dynamic_cast<const kite::PositionEvent*>(&event) != nullptr) {
        screen->set_cursor(talk_cursor);
        return true;
    }
    if (dynamic_cast<const kite::SelectPressEvent*>(&event) != nullptr) {
        click();
        return true;
    }
    return false;
}

void draw_faded(Kite::Graphics* g, Kite::Image* image, float alpha)
{
    if (image == nullptr)
        return;
    if (alpha == 1.0f) {
        g->DrawImage(image, 0, 0);
        return;
    }
    // Fading multiplies the alpha already set on the graphics: 255 at a fade of 0.5 gives 128
    // after rounding. Both the flag and the colour are put back afterwards, or whatever is drawn
    // next would be faded too.
    const bool colourised = g->GetColorizeImages();
    const Kite::Color colour = g->GetColor();
    g->SetColorizeImages(true);
    g->SetColor(Kite::Color(255, 255, 255, static_cast<int>(static_cast<float>(colour.alpha) * alpha + 0.5f)));
    g->DrawImage(image, 0, 0);
    g->SetColorizeImages(colourised);
    g->SetColor(colour);
}

std::shared_ptr<kite::Tooltip> name_tooltip(const std::string& name)
{
    return make_text_tooltip(kite::get_skin().get_text("root/characters/@" + name));
}

} // namespace

// --- the characters -----------------------------------------------------------------------------------------------

TownScreen::QuestHolderControl::QuestHolderControl(TownScreen* screen, const std::string& town_name,
                                                   const std::string& name, ClickAction click)
    : name_(name), click_(std::move(click)), screen_(screen)
{
    holder_ = std::make_unique<kite::PropertyControlHolder>(
        this, "root/locations/" + town_name + "/quest_holders/" + name, kite::lang_property_manager_id);
    // The returned value sets the first picture; the updater calls set_image_path again when the
    // property changes later.
    set_image_path(holder_->get_string(
        "image", "",
        properties::make_property_value_updater<const std::string&>(
            boost::function<void(const std::string&)>([this](const std::string& value) { set_image_path(value); }))));
}

TownScreen::QuestHolderControl::~QuestHolderControl()
{
    // The property holder goes first, since its updater captures this control.
    holder_.reset();
    detach();
}

void TownScreen::QuestHolderControl::set_image_path(const std::string& value)
{
    if (value.empty())
        return;
    // The value comes from an editable file: only a path that stays inside the pictures' folder is loaded.
    if (!is_contained_path(value)) {
        warning_log << "town: the picture \"" << value << "\" of \"" << name_
                    << "\" is not a path inside the quest pictures; not loaded" << std::endl;
        return;
    }
    // A picture that cannot be had as a memory image leaves the former one in place. The size and
    // the input mask are taken from the new picture together, so that hits keep matching what is
    // drawn.
    auto image = memory_image(kite::get_skin().image_by_path("data/game/towns/quests/" + value));
    if (!image)
        return;
    image_ = image;
    holder_->set_dimensions(math::Dimensions2<int>(image->GetWidth(), image->GetHeight()));
    set_input_mask(image);
}

kite::EventFilterResult TownScreen::QuestHolderControl::wants_event(const kite::events::Event& event)
{
    // A small character takes the pointer while it is more than half visible, whether it is fading
    // in or out.
    return image_ && alpha_ > 0.5f && wants_cursor(event);
}

kite::EventHandleResult TownScreen::QuestHolderControl::on_event(const kite::events::Event& event)
{
    return picture_event(*this, image_, event, screen_, [this] {
        if (click_)
            click_(name_);
    });
}

void TownScreen::QuestHolderControl::on_draw(Kite::Graphics* g) { draw_faded(g, image_.get(), alpha_); }

void TownScreen::QuestHolderControl::advance_fade(float step) { alpha_ = faded(alpha_, fade_speed_, step); }

TownScreen::LargeQuestHolderControl::LargeQuestHolderControl(TownScreen* screen, const std::string& name,
                                                             ClickAction click)
    : click_(std::move(click)), name_(name), screen_(screen)
{
    holder_ = std::make_unique<kite::PropertyControlHolder>(this, town_path + "/large_quest_holder",
                                                            kite::lang_property_manager_id);
    // The name becomes part of a file path, so only a plain one is looked up. Without a picture
    // the control draws nothing and takes no events.
    if (is_plain_name(name))
        image_ = memory_image(kite::get_skin().image_by_path("data/game/towns/quests/talkers/" + name, true));
    if (image_)
        set_input_mask(image_);
}

TownScreen::LargeQuestHolderControl::~LargeQuestHolderControl()
{
    holder_.reset();
    detach();
}

kite::EventFilterResult TownScreen::LargeQuestHolderControl::wants_event(const kite::events::Event& event)
{
    // A character that fades in is plainly there long before its last step of alpha: a player who clicks it
    // then must not find the press gone to the town behind it. One that fades out takes nothing.
    const bool shown = alpha_ == 1.0f || (fade_speed_ > 0.0f && alpha_ > 0.5f);
    return image_ && shown && wants_cursor(event);
}

kite::EventHandleResult TownScreen::LargeQuestHolderControl::on_event(const kite::events::Event& event)
{
    // A control that has been taken off the screen no longer answers.
    if (parent() == nullptr)
        return false;
    return picture_event(*this, image_, event, screen_, [this] {
        if (click_)
            click_(name_);
    });
}

void TownScreen::LargeQuestHolderControl::on_draw(Kite::Graphics* g) { draw_faded(g, image_.get(), alpha_); }

void TownScreen::LargeQuestHolderControl::advance_fade(float step) { alpha_ = faded(alpha_, fade_speed_, step); }

TownScreen::InputHandler::~InputHandler() { detach(); }

kite::EventFilterResult TownScreen::InputHandler::wants_event(const kite::events::Event& event)
{
    return wants_cursor(event);
}

kite::EventHandleResult TownScreen::InputHandler::on_event(const kite::events::Event& event)
{
    // A move that reaches this bottom control unhandled is over no character, so the talk cursor
    // goes back to normal. Other cursor kinds are left alone, and presses are not consumed.
    if (dynamic_cast<const kite::PositionEvent*>(&event) == nullptr || event.is_handled() != nullptr)
        return false;
    if (screen_->cursor_kind() == talk_cursor)
        screen_->set_cursor(normal_cursor);
    return true;
}

// --- the screen ---------------------------------------------------------------------------------------------------

TownScreen::TownScreen(GameSession* session, std::function<void()> start_farm_day, std::function<void()> farm_day_done)
    : BFBasicScreen(screens_of(session), town_path), session_(session), game_(session->game()),
      town_(game_->enter_town().get()), step_(frame_step(session)), start_farm_day_(std::move(start_farm_day)),
      farm_day_done_(std::move(farm_day_done))
{
    // First, so that it lies below every other control.
    input_handler_ = std::make_shared<InputHandler>(this);
    control().add_child(*input_handler_);
    if (Kite::KiteAppBase* app = window_app(session)) {
        control().set_dimensions(math::Dimensions2<int>(app->Width(), app->Height()));
        input_handler_->set_dimensions(math::Dimensions2<int>(app->Width(), app->Height()));
    }
    quest_info_ =
        std::make_unique<kite::ImagePushButton>(control(), town_path + "/quest_info", kite::lang_property_manager_id);
    quest_info_holder_ = std::make_unique<kite::PropertyControlHolder>(quest_info_.get(), town_path + "/quest_info",
                                                                       kite::lang_property_manager_id);
    if (const auto& image = quest_info_->normal_image())
        quest_info_holder_->set_dimensions(math::Dimensions2<int>(image->GetWidth(), image->GetHeight()));
    to_map_ = std::make_unique<kite::StringButton>(control(), town_path + "/to_global_map", "root/button_styles/normal",
                                                   nullptr);
    shop_ = std::make_unique<kite::StringButton>(control(), town_path + "/shop_screen_vira",
                                                 "root/button_styles/normal", nullptr);
    quest_info_->set_on_pressed([this] { open_quest_info(); });
    // A picture alone does not say what the button opens.
    quest_info_->set_tooltip(make_text_tooltip(kite::get_skin().get_text("root/button/quest_info/@label")));
    to_map_->set_on_pressed([this] { go_to_map(); });
    shop_->set_on_pressed([this] { on_shop_pressed(); });
    to_map_->set_text(kite::get_skin().get_text("root/button/town_to_global_map/@label"));
    shop_->set_text(kite::get_skin().get_text("root/button/shop_screen_vira/@label"));
    enable_shop_button();

    if (town_ != nullptr) {
        // The quest manager is brought up to date before the journal button and the characters,
        // which are both built from its answers. on_activated keeps the same order.
        town_->quest_manager()->update();
        show_quest_info_button();
        refresh_holders();
        town_->create_stat_control(&control());
    }
}

TownScreen::~TownScreen()
{
    // go_to_map may have released the control already, so release_stat_control must bear a second
    // call.
    if (town_ != nullptr)
        town_->release_stat_control();
    background_.reset();
    delete_shop_hint();
    delete_talker_hint();
    if (input_handler_)
        input_handler_->detach();
    input_handler_.reset();
    holders_.clear();
    quest_screen_.reset();
    shop_screen_.reset();
    select_screen_.reset();
    message_screen_.reset();
    game_menu_screen_.reset();
    large_holder_.reset();
    quest_info_holder_.reset();
    quest_info_.reset();
    to_map_.reset();
    shop_.reset();
}

void TownScreen::set_cursor(int kind)
{
    if (GameApplication* app = GameApplication::of(session_->app()))
        app->cursor_manager().set_cursor(kind);
}

int TownScreen::cursor_kind() const
{
    if (GameApplication* app = GameApplication::of(session_->app()))
        return app->cursor_manager().kind();
    // Without a game application the kind is 0, which differs from the talk cursor, so the input
    // handler then changes nothing.
    return 0;
}

void TownScreen::enable_shop_button() { shop_->set_enabled(game_->is_vira_enabled(game_->location_name())); }

bool TownScreen::holder_offers(const std::string& name)
{
    // Stricter than the test in refresh_holders, which looks at the result alone: a character
    // offers something only when there is also at least one step to open.
    StepSet steps;
    return town_->quest_manager()->holder_quests(name, &steps) && !steps.empty();
}

void TownScreen::refresh_holders()
{
    // Brings holders_ in line with the available names without rebuilding the characters that
    // stay, which keep their fade and their place in the turn order. With A and B on screen and B
    // and C available, B is struck from the names and kept, A is erased, and C, the name left
    // over, gets a new control.
    QuestManager& quests = *town_->quest_manager();
    std::set<std::string> names = quests.available_quests();
    for (auto it = names.begin(); it != names.end();)
        it = quests.holder_quests(*it) ? std::next(it) : names.erase(it);
    for (auto it = holders_.begin(); it != holders_.end();) {
        QuestHolderControl* holder = it->get();
        if (names.erase(holder->name()) != 0) {
            ++it;
            continue;
        }
        // The bare pointers are cleared before the control they point at is erased, and the large
        // picture of a departing featured character goes with it.
        if (holder == featured_holder_) {
            featured_holder_ = nullptr;
            large_holder_.reset();
        }
        if (holder == current_talker_)
            current_talker_ = nullptr;
        it = holders_.erase(it);
    }
    for (const std::string& name : names) {
        auto holder = std::make_shared<QuestHolderControl>(this, town_->name(), name,
                                                           [this](const std::string& n) { on_holder_click(n); });
        holder->set_tooltip(name_tooltip(name));
        holders_.push_back(holder);
        control().add_child(*holder);
    }
}

// Picks the character to show large, by turns. The list is rotated as it is searched, so the one
// chosen goes to the back. With A, B, C all offering and A the last talker, A is passed over and B
// is featured, leaving C, A, B; after a talk with B the next call features C.
void TownScreen::feature_talker()
{
    if (holders_.empty())
        return;
    int offering = 0;
    for (const auto& holder : holders_)
        if (holder_offers(holder->name()))
            ++offering;
    const std::size_t rounds = holders_.size();
    for (std::size_t i = 0; i < rounds; ++i) {
        std::shared_ptr<QuestHolderControl> h = holders_.front();
        bool featured = false;
        // The last talker is skipped so that another gets a turn, unless it is the only one
        // offering anything.
        if (!(h.get() == current_talker_ && offering != 1) && holder_offers(h->name())) {
            featured = true;
            if (offering != 1 && large_holder_ && large_holder_->name() == h->name()) {
                large_holder_->set_visible(true);
            } else {
                auto large = std::make_shared<LargeQuestHolderControl>(
                    this, h->name(), [this](const std::string& n) { on_holder_click(n); });
                large_holder_ = large;
                large->set_tooltip(name_tooltip(h->name()));
                h->set_tooltip(nullptr);
                // The last talker comes back at full alpha, as its picture was on screen before
                // the talk; another character fades in from 0.
                large->set_alpha(h.get() == current_talker_ ? 1.0f : 0.0f);
                large->set_fade_speed(std::fabs(large->fade_speed()));
                control().add_child(*large);
                // The sign of the speed is the direction of the fade. The small figure fades out
                // while its large picture appears, and the one featured before fades back in, so
                // that the same character is not left standing twice.
                h->set_fade_speed(-std::fabs(h->fade_speed()));
                if (featured_holder_ != nullptr && featured_holder_ != h.get())
                    featured_holder_->set_fade_speed(std::fabs(featured_holder_->fade_speed()));
                featured_holder_ = h.get();
                large->set_visible(true);
            }
        }
        holders_.pop_front();
        holders_.push_back(h);
        if (featured)
            break;
    }
    // A character whose step is already opened starts talking at once, as if clicked. The first
    // one found is enough: one talk is opened per call.
    for (const auto& holder : holders_) {
        if (town_->quest_manager()->holder_has_opened(holder->name())) {
            on_holder_click(holder->name());
            break;
        }
    }
}

void TownScreen::on_holder_click(const std::string& name)
{
    // Clicking a character while the hint is up counts as having understood it: the user's flag
    // keeps it from returning, and the dismissal lets on_calculate show the shop hint next.
    if (talker_hint_) {
        if (User* user = session_->user())
            user->add_flag("town_talker_large");
        talker_hint_dismissed_ = true;
        delete_talker_hint();
    }
    StepSet steps;
    if (!town_->quest_manager()->holder_quests(name, &steps))
        return;
    kite::App* app = session_->app();
    // A single step goes straight to its dialog; with several the player chooses first, and
    // on_activated opens the dialog for the choice. With none no overlay is opened, but the talker
    // is still recorded and hidden below.
    if (steps.size() == 1) {
        open_dialog(*steps.begin());
    } else if (!steps.empty()) {
        select_screen_ = std::make_shared<SelectQuestDialogScreen>(app, steps);
        if (screen_system() != nullptr)
            screen_system()->push_overlay(select_screen_);
    }
    // The large picture and the small figure are out of sight during the talk; on_activated makes
    // them visible again. current_talker_ also tells it that a talk took place and the next
    // character may be featured.
    if (large_holder_)
        large_holder_->hide();
    current_talker_ = nullptr;
    for (const auto& holder : holders_)
        if (holder->name() == name)
            current_talker_ = holder.get();
    if (current_talker_ != nullptr)
        current_talker_->hide();
}

void TownScreen::open_dialog(kite::quests::SubQuest* step)
{
    // quest_screen_ is shared with the journal overlay; whichever was opened last is held until
    // the town is next activated.
    quest_screen_ = std::make_shared<QuestDialogScreen>(session_->app(), step, town_->quest_manager());
    if (screen_system() != nullptr)
        screen_system()->push_overlay(quest_screen_);
}

void TownScreen::go_to_map()
{
    town_->release_stat_control();
    game_->clear_in_town();
    if (screen_system() != nullptr)
        screen_system()->pop_top();
    current_talker_ = nullptr;
}

void TownScreen::on_shop_pressed()
{
    // Marked here and not in open_shop, so that the return to the shop after a farm day leaves the
    // news state untouched.
    town_->quest_manager()->mark_seen();
    open_shop();
}

void TownScreen::open_shop()
{
    reset_profile();
    {
        // The scope ends before the push, so the profile covers just the building of the shop
        // screen.
        ProfileScope scope("ShopScreenVira", false, false);
        shop_screen_ = std::make_shared<ShopScreenVira>(session_, [this] { on_start_day(); });
    }
    if (screen_system() != nullptr)
        screen_system()->push(shop_screen_);
    current_talker_ = nullptr;
}

void TownScreen::on_start_day()
{
    // Nothing starts yet: the shop is still open. on_activated sees the request once the town is
    // active again.
    start_day_requested_ = true;
    current_talker_ = nullptr;
}

void TownScreen::show_quest_info_button()
{
    // The journal button would otherwise never show: it waits for the first note the journal has to show.
    quest_info_->set_visible(journal_has_lines(*town_->quest_manager()));
}

void TownScreen::open_quest_info()
{
    quest_screen_ = std::make_shared<QuestInfoScreen>(session_->app(), town_->quest_manager());
    if (screen_system() != nullptr)
        screen_system()->push_overlay(quest_screen_);
    current_talker_ = nullptr;
}

// This only leaves a request with the town; on_calculate opens the menu when this screen is on
// top.
void TownScreen::on_escape() { town_->request_menu(); }

kite::PushScreenEffect* TownScreen::show_effect() { return nullptr; }

void TownScreen::on_activated()
{
    BFBasicScreen::on_activated();
    if (game_->all_quests_done()) {
        // The mark makes the message appear once. The early return leaves the rest of the
        // activation, including pending flags, for when the message is closed. If the quests are
        // no longer all done, the mark is taken back and the message may come again.
        if (!game_->has_mark("all_quests_done")) {
            message_screen_ = std::make_shared<MessageScreen>(
                session_->app(), 0, kite::get_skin().get_text("root/tutorial/@game_quests_done"),
                MessageScreen::Callback());
            if (screen_system() != nullptr)
                screen_system()->push_overlay(message_screen_);
            game_->set_mark("all_quests_done");
            return;
        }
    } else {
        game_->reset_mark("all_quests_done");
    }
    if (is_top() && game_->has_mark("win") && !game_->has_mark("highscored")) {
        go_to_map();
        return;
    }
    quest_screen_.reset();
    game_menu_screen_.reset();
    enable_shop_button();
    if (shop_screen_) {
        // A player who left the shop for the town wants to stay there, so the pending return to
        // the shop is dropped.
        if (shop_screen_->went_to_town())
            back_to_shop_ = false;
        shop_screen_.reset();
    }
    if (session_->is_exit_requested()) {
        if (screen_system() != nullptr)
            screen_system()->pop_top();
        return;
    }
    if (select_screen_) {
        // The choice is read before the chooser is released. A null choice, from the return
        // button, falls through to the ordinary activation.
        const kite::quests::SubQuest* chosen = select_screen_->selected_sub_quest();
        select_screen_.reset();
        if (chosen != nullptr) {
            open_dialog(const_cast<kite::quests::SubQuest*>(chosen));
            return;
        }
    }
    // A new location keeps the player in town only if some character has an opened step; otherwise
    // the way leads on to the map.
    if (game_->is_new_location() && is_top()) {
        bool opened = false;
        for (const auto& holder : holders_)
            opened = opened || town_->quest_manager()->holder_has_opened(holder->name());
        if (!opened) {
            go_to_map();
            return;
        }
    }
    // The first activation after a day has begun means that the day is over. When the location
    // state is already on_vira without a day started from here, the day is taken as running, and
    // the next activation reports its end.
    if (farm_day_running_) {
        farm_day_running_ = false;
        if (farm_day_done_)
            farm_day_done_();
    } else if (game_->location_state().on_vira) {
        farm_day_running_ = true;
    }
    // One round goes like this: the shop sets start_day_requested_, the next activation starts the
    // day and sets back_to_shop_, and the activation after the day reopens the shop, unless there
    // is news to see in town. A return to the shop goes before a start request, which then waits.
    if (back_to_shop_) {
        back_to_shop_ = false;
        if (!town_->quest_manager()->has_news())
            open_shop();
    } else if (start_day_requested_) {
        start_day_requested_ = false;
        if (start_farm_day_)
            start_farm_day_();
        farm_day_running_ = true;
        back_to_shop_ = true;
    }
    town_->quest_manager()->update();
    show_quest_info_button();
    refresh_holders();
    // A new character is featured after a talk or when no large one exists. Closing the menu or
    // the journal therefore does not move the turn on.
    if (current_talker_ != nullptr || !large_holder_)
        feature_talker();
    if (current_talker_ != nullptr)
        current_talker_->set_visible(true);
    if (large_holder_)
        large_holder_->set_visible(true);
}

void TownScreen::on_calculate()
{
    BFBasicScreen::on_calculate();
    // Under an overlay or another screen the fades, hints and the town's own update stand still.
    if (!is_top())
        return;
    if (town_->menu_requested()) {
        // Cleared before the menu opens, or it would open again as soon as it was closed.
        town_->clear_menu_request();
        game_menu_screen_ = std::make_shared<GameMenuScreen>(session_);
        if (screen_system() != nullptr)
            screen_system()->push_overlay(game_menu_screen_);
        return;
    }
    // The order matters: while the talker hint is held back, show_next is not called and the shop
    // countdown stands still too. The shop hint gets its chance only when the tutorial shows
    // nothing, at once after a dismissed talker hint, otherwise when the countdown runs out.
    if (!hold_talker_hint() && !game_->tutorial_manager().show_next(session_, "town_" + town_->name())) {
        if (talker_hint_dismissed_) {
            talker_hint_dismissed_ = false;
            show_shop_hint();
        } else if (!shop_hint_ && !talker_hint_ && shop_->is_enabled()) {
            hint_countdown_ -= step_;
            if (hint_countdown_ <= 0.0f) {
                hint_countdown_ = hint_interval_;
                show_shop_hint();
            }
        }
    }
    town_->update(step_);
    if (large_holder_) {
        large_holder_->advance_fade(step_);
        // The talker hint waits for the end of the fade and is tried again on later calls while
        // none is up; show_talker_hint itself turns away a player who has already seen it.
        if (large_holder_->is_visible() && large_holder_->alpha() == 1.0f && !talker_hint_)
            show_talker_hint();
    }
    for (const auto& holder : holders_)
        holder->advance_fade(step_);
}

bool TownScreen::talker_hint_queued() const
{
    // A player who has read it will not see it again: it holds nothing back.
    const User* user = session_->user();
    if (user != nullptr && user->has_flag("town_talker"))
        return false;
    const std::vector<std::string>& queue = game_->tutorial_manager().queue("town_" + town_->name());
    // Only the head of the queue counts: further back, the hint is not next and must not delay
    // those before it.
    return !queue.empty() && queue.front() == "town_talker";
}

bool TownScreen::hold_talker_hint()
{
    // "Someone here wants a word with you" speaks of the character in the circle: it waits until that character
    // is drawn whole, and points at it.
    const std::string location = "town_" + town_->name();
    TutorialManager& tutorials = game_->tutorial_manager();
    if (!talker_hint_queued())
        return false;
    // True means wait. Once the picture is whole, the anchor is set before the caller goes on to
    // show_next: a circle at (100, 150) and 200 high gives the lower left corner (100, 350).
    if (!large_holder_ || !large_holder_->is_visible() || large_holder_->alpha() < 1.0f)
        return true;
    const math::Point2<int> at = large_holder_->absolute_position();
    tutorials.set_anchor(location, "town_talker", math::Point2<int>(at.x, at.y + large_holder_->dimensions().height));
    return false;
}

void TownScreen::show_talker_hint()
{
    User* user = session_->user();
    // The hint of the first visit comes first; this one follows it.
    if (!large_holder_ || (user != nullptr && user->has_flag("town_talker_large")) || talker_hint_queued() || !is_top())
        return;
    delete_talker_hint();
    talker_hint_ = std::make_shared<kite::Tooltip>("root/tutorial/baloon", kite::common_property_manager_id);
    auto text = make_tutorial_text("root/tutorial/@town_talker_large");
    talker_hint_->set_content(text);
    // Left of the circle's lower left corner, as the first visit's hint, clear of the name tooltip that pops
    // over the circle: over the circle's top the balloon would stand on the statistics strip, its Level and Menu.
    const math::Point2<int> at = large_holder_->position();
    place_balloon(*talker_hint_, at.x - 40, at.y + large_holder_->dimensions().height, 20);
    control().add_child(*talker_hint_);
}

void TownScreen::show_shop_hint()
{
    // A hint still on screen is removed first, so two balloons never stand over the shop button.
    delete_shop_hint();
    shop_hint_ = std::make_shared<kite::Tooltip>("root/tutorial/baloon", kite::common_property_manager_id);
    shop_hint_text_ = std::make_shared<kite::StaticText>();
    // The mouse flag is removed from the text here and from the balloon below, so that neither
    // takes the mouse from the controls they cover.
    shop_hint_text_->widget()->mWidgetFlagsMod.mRemoveFlags |= widget_takes_mouse;
    shop_hint_text_->set_text(kite::get_skin().get_text("root/tutorial/@town_show_vira_baloon"));
    shop_hint_style_ =
        std::make_unique<kite::KitePropertyHolder>(town_path + "/show_vira_tt", kite::lang_property_manager_id);
    if (auto font = ResourceManager::instance().get_font("common", shop_hint_style_->get_string("font", "")))
        shop_hint_text_->set_font(font);
    kite::StaticText* text = shop_hint_text_.get();
    shop_hint_text_->set_color(shop_hint_style_->get_color(
        "color", Kite::Color(0, 0, 0),
        properties::make_property_value_updater<const Kite::Color&>(
            boost::function<void(const Kite::Color&)>([text](const Kite::Color& c) { text->set_color(c); }))));
    kite::KitePropertyHolder common(town_path + "/show_vira_tt", kite::common_property_manager_id);
    const math::Vector2<int> offset = common.get_offset("offset", math::Vector2<int>(-10, 0));
    // The text first gets the whole window width and no height, then shrinks to what it needs.
    if (Kite::KiteAppBase* app = window_app(session_))
        shop_hint_text_->set_dimensions(math::Dimensions2<int>(app->Width(), 0));
    shop_hint_text_->fit_dimensions_to_text();
    shop_hint_->set_content(nullptr);
    shop_hint_->set_content(shop_hint_text_);
    shop_hint_->widget()->mWidgetFlagsMod.mRemoveFlags |= widget_takes_mouse;
    control().add_child(*shop_hint_);
    const math::Point2<int> at = shop_->absolute_position();
    const math::Dimensions2<int> size = shop_->dimensions();
    // The balloon points at the middle of the button's lower edge, moved by the skin's offset. A
    // button at (600, 500) of 120 by 30 with the default offset (-10, 0) gives (650, 530).
    place_balloon(*shop_hint_, at.x + size.width / 2 + offset.x, at.y + size.height + offset.y, 20);
}

void TownScreen::delete_shop_hint()
{
    // The colour follower first: it points at the text.
    shop_hint_style_.reset();
    if (shop_hint_)
        shop_hint_->detach();
    shop_hint_.reset();
    shop_hint_text_.reset();
}

void TownScreen::delete_talker_hint()
{
    if (talker_hint_)
        talker_hint_->detach();
    talker_hint_.reset();
}

void TownScreen::on_deactivated()
{
    BFBasicScreen::on_deactivated();
    // Hints do not outlast the town's turn as the active screen, and the countdown starts afresh,
    // so the shop hint does not pop up right on return.
    delete_shop_hint();
    delete_talker_hint();
    hint_countdown_ = hint_interval_;
}

void TownScreen::on_hidden()
{
    BFBasicScreen::on_hidden();
    // Both references are dropped, the control's and this screen's own, so a hidden town does not
    // hold on to its large picture; on_background fetches it again.
    control().set_background_image(nullptr);
    background_.reset();
}

void TownScreen::on_background(Kite::Graphics* g)
{
    (void)g;
    // The picture is fetched when there is none, on the first drawing and after the town was
    // hidden; other drawings stop here.
    if (control().background_image())
        return;
    background_ = kite::get_skin().image_by_path("data/game/towns/" + town_->name());
    control().set_background_image(background_);
}

} // namespace oxlin::brackenfold
