#include "game/screens/front/loading_screen_core.h"

#include <algorithm>
#include <vector>

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "game/services/resource_manager.h"
#include "game/screens/common/session_screens.h"
#include "game/session/game_session.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/screens/screen_control.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "kite_base/properties/kite_property_holder.h"
#include "kite_base/properties/property_manager_selecter.h"
#include "oxlin/utils/string_list.h"

namespace oxlin::brackenfold {

namespace {

bool thread_creation_fails = false;

} // namespace

bool thread_creation_blocked() { return thread_creation_fails; }

namespace testing {

void set_thread_creation_fails(bool fails) { thread_creation_fails = fails; }

} // namespace testing

LoadingScreenCore::LoadingScreenCore(GameSession* session, const std::string& skin_path, float fill_time,
                                     float least_time)
    : BFBasicScreen(screens_of(session), skin_path), session_(session), app_(session->app()),
      step_(static_cast<float>(app_->frame_time_ms()) / 1000.0f), fill_time_(fill_time), least_time_(least_time)
{
    app_->SetDemoSuspended(true);
    demo_suspended_ = true;
    const int width = app_->Width();
    const int height = app_->Height();
    control().set_dimensions(math::Dimensions2<int>(width, height));

    kite::Skin& skin = kite::get_skin();
    // The start-up screen loads this group by its skin path, "loading", and drops it when it goes; the set of
    // loaded groups ignores case, so once "Loading" is marked loaded with no list of its own, no later request
    // would bring the pictures back. A loading screen shown after that (the bugs' one) first loads the group by
    // the manifest's own name.
    if (!skin.find_image("root/loading/progress"))
        skin.load_resources("loading");
    skin.load_resources("Loading");
    progress_spot_.set_animation(skin.image("root/loading/progress"));
    progress_spot_.set_play_time(1.0f);
    progress_spot_.play();
    progress_spot_.set_position(skin.get_position("root/loading/progress"));
    // The bar's frame lies under it; a skin without one shows the bar alone.
    if (std::shared_ptr<Kite::Image> back = skin.find_image("root/loading/progress_back")) {
        back_spot_.set_image(back);
        back_spot_.set_dimensions(back_spot_.image_dimensions());
        back_spot_.set_position(skin.get_position("root/loading/progress_back"));
    }
    text_spot_.set_font(skin.font("root/loading/font"));
    text_spot_.set_color(Kite::Color(255, 255, 255, 255));

    kite::KitePropertyHolder loading_properties("root/loading", kite::common_property_manager_id);
    std::vector<std::string> kinds;
    split_list(loading_properties.get_string("bugs", "snail"), kinds);
    if (kinds.empty())
        return;
    const std::string kind = kinds[static_cast<std::size_t>(rand()) % kinds.size()];
    kite::KitePropertyHolder move_properties("root/bugs/" + kind + "/anims/move", "bugs");
    const float play_time = move_properties.get_float("play_time", 1.0f);
    const int columns = move_properties.get_int("anim_cols", 1);
    const int rows = move_properties.get_int("anim_rows", 1);
    const int pos_y = loading_properties.get_int("pos_y", 300);
    std::shared_ptr<Kite::Image> image =
        ResourceManager::instance().get_image("loading", "data/bugs/" + kind + "/move/right");
    if (!image)
        return;
    image->mColumns = columns;
    image->mRows = rows;
    bug_sprite_ = std::make_shared<kite::AnimationSpot>();
    bug_sprite_->set_animation(image);
    bug_sprite_->set_play_time(play_time);
    bug_sprite_->set_loop(true);
    bug_sprite_->set_mirrored(true);
    // The bug and the text behind it crawl as one: at nothing loaded the text's end, at its widest ("100"),
    // touches the right edge, so no part of it ever runs off the screen.
    text_spot_.set_text(loading_text(100));
    text_spot_.measure();
    travel_ = std::max(0, width - bug_sprite_->canvas_size().width - text_spot_.text_dimensions().width);
    bug_sprite_->set_position(math::Point2<int>(travel_, pos_y - bug_sprite_->canvas_size().height / 2));
    bug_sprite_->play();
    update_text();
}

LoadingScreenCore::~LoadingScreenCore()
{
    join_worker();
    end_demo_suspension();
}

bool LoadingScreenCore::start_worker(LPTHREAD_START_ROUTINE routine, void* parameter)
{
    worker_ = thread_creation_fails ? nullptr : CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
    if (!has_worker()) {
        worker_ = nullptr;
        return false;
    }
    SetThreadPriority(worker_, THREAD_PRIORITY_HIGHEST);
    return true;
}

void LoadingScreenCore::join_worker()
{
    if (!has_worker())
        return;
    WaitForSingleObject(worker_, INFINITE);
    CloseHandle(worker_);
    worker_ = nullptr;
}

void LoadingScreenCore::end_demo_suspension()
{
    if (demo_suspended_ && app_ != nullptr)
        app_->SetDemoSuspended(false);
    demo_suspended_ = false;
}

void LoadingScreenCore::on_added()
{
    BFBasicScreen::on_added();
    // The logos hand over to this screen: their removal ends the suspension they began, after this screen began
    // its own. It is taken up again here, so that the whole of the loading stays out of the recording.
    if (!completed_ && app_ != nullptr) {
        app_->SetDemoSuspended(true);
        demo_suspended_ = true;
    }
}

void LoadingScreenCore::on_calculate()
{
    if (!has_worker())
        main_thread_step();
    ++updates_;
    const bool least_time_passed = static_cast<float>(updates_) * step_ >= least_time_;
    // At the end of the least time the work is waited for: the screen lasts the same number of updates on any
    // machine that loads within it.
    if (least_time_ > 0.0f && least_time_passed)
        join_worker();
    const float progress = task_progress();
    // Without a fill time the bar shows the work as it stands.
    if (fill_time_ <= 0.0f)
        shown_progress_ = progress;
    else if (progress > shown_progress_)
        shown_progress_ += step_ / fill_time_;
    if (progress < shown_progress_)
        shown_progress_ = progress;
    if (drawn_) {
        if (fade_ < 1.0f) {
            fade_ += 5.0f * step_;
            if (fade_ > 1.0f)
                fade_ = 1.0f;
        }
        if (bug_sprite_) {
            bug_sprite_->update(step_);
            const int x = static_cast<int>((1.0f - shown_progress_) * static_cast<float>(travel_) + 0.5f);
            bug_sprite_->set_position(math::Point2<int>(x, bug_sprite_->rect().top));
            update_text();
        }
    }
    drawn_ = false;
    control().mark_dirty();
    BFBasicScreen::on_calculate();
    after_base_update();

    bool ended = !has_worker();
    if (!ended) {
        DWORD code = 0;
        GetExitCodeThread(worker_, &code);
        ended = code != STILL_ACTIVE;
    }
    if (ended && shown_progress_ > 0.9999f && !completed_ && least_time_passed) {
        completed_ = true;
        end_demo_suspension();
        complete();
    }
    Sleep(3);
}

void LoadingScreenCore::on_click() { shown_progress_ = task_progress(); }

std::wstring LoadingScreenCore::loading_text(int percent)
{
    kite::PlaceholderMap<wchar_t> placeholders;
    placeholders.set_int(L"%percent%", percent);
    return kite::get_skin().get_formatted_text("root/loading/@text", placeholders);
}

void LoadingScreenCore::update_text()
{
    text_spot_.set_text(loading_text(static_cast<int>(shown_progress_ * 100.0f + 0.5f)));
    text_spot_.measure();
    text_spot_.set_dimensions(text_spot_.text_dimensions());
    if (bug_sprite_) {
        const math::Point2<int> at(bug_sprite_->rect().left, bug_sprite_->rect().top);
        const math::Dimensions2<int> frame = bug_sprite_->canvas_size();
        const int text_height = text_spot_.text_dimensions().height;
        text_spot_.set_position(math::Point2<int>(at.x + frame.width, at.y + (frame.height - text_height) / 2));
    }
}

void LoadingScreenCore::draw_content(Kite::Graphics* g)
{
    if (bug_sprite_)
        bug_sprite_->draw(g);
    text_spot_.draw(g);
    back_spot_.draw(g);
    progress_spot_.set_time(shown_progress_);
    progress_spot_.draw(g);
}

void LoadingScreenCore::on_draw(Kite::Graphics* g)
{
    BFBasicScreen::on_draw(g);
    drawn_ = true;
    const int width = app_->Width();
    const int height = app_->Height();
    const Kite::Color saved = g->GetColor();
    g->SetColor(Kite::Color(0, 0, 0, 255));
    g->FillRect(0, 0, width, height);
    g->SetColor(saved);
    if (fade_ >= 1.0f) {
        draw_content(g);
        return;
    }
    // The parts lie apart on the black, so each is drawn at the fade's alpha: the same picture as fading the
    // whole content in, without an 800 x 600 picture drawn and uploaded in every frame of the fade.
    const float alpha = static_cast<float>(static_cast<int>(fade_ * 255.0f + 0.5f)) / 255.0f;
    if (bug_sprite_)
        bug_sprite_->set_alpha(alpha);
    progress_spot_.set_alpha(alpha);
    const Kite::Color faded(255, 255, 255, static_cast<int>(alpha * 255.0f + 0.5f));
    text_spot_.set_color(faded);
    back_spot_.set_color(faded);
    draw_content(g);
    if (bug_sprite_)
        bug_sprite_->set_alpha(1.0f);
    progress_spot_.set_alpha(1.0f);
    text_spot_.set_color(Kite::Color::White);
    back_spot_.set_color(Kite::Color::White);
}

testing::LoadingScreenView LoadingScreenCore::view() const
{
    testing::LoadingScreenView v;
    v.exists = true;
    v.shown_progress = shown_progress_;
    v.progress = task_progress();
    v.fade = fade_;
    v.has_sprite = bug_sprite_ != nullptr;
    if (bug_sprite_) {
        v.sprite_x = bug_sprite_->rect().left;
        v.sprite_y = bug_sprite_->rect().top;
        v.sprite_frame_width = bug_sprite_->canvas_size().width;
    }
    v.text = text_spot_.text();
    v.text_x = text_spot_.rect().left;
    v.text_width = text_spot_.text_dimensions().width;
    v.has_worker = has_worker();
    DWORD code = 0;
    v.worker_ended = !has_worker() || (GetExitCodeThread(worker_, &code) && code != STILL_ACTIVE);
    return v;
}

} // namespace oxlin::brackenfold
