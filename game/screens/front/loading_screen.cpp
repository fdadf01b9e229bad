#include "game/screens/front/loading_screen.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"
#include "appframework/image/memory_image.h"
#include "game/app/brackenfold_app.h"
#include "game/app/resource_manager.h"
#include "game/screens/common/bf_basic_screen.h"
#include "game/screens/front/loading_screen_testing.h"
#include "game/screens/front/main_menu_screen.h"
#include "game/session/game_session.h"
#include "oxlin/core/exception.h"
#include "oxlin/kite/gui/controls/animation_spot.h"
#include "oxlin/kite/gui/controls/string_spot.h"
#include "oxlin/kite/gui/screens/screen_control.h"
#include "oxlin/kite/gui/screens/screen_system.h"
#include "oxlin/kite/gui/skins/skin.h"
#include "oxlin/kite/properties/kite_property_holder.h"
#include "oxlin/kite/properties/property_manager_selecter.h"
#include "oxlin/kite/resources/resource_manager.h"
#include "oxlin/utils/string_list.h"
#include "platform/win32.h"

namespace oxlin::brackenfold {

namespace {

bool thread_creation_fails = false;
std::function<void()> after_load_step;

// Shared with the worker without a lock: the worker writes progress, then error_text before failed (release);
// the main thread reads them (acquire) and writes done only in the destructor, before it waits for the worker.
struct LoadingTask {
    kite::ResourceManager* resource_manager = nullptr;
    std::atomic<float> progress{0.0f};
    std::atomic<bool> failed{false};
    std::string error_text;
    std::atomic<bool> done{false};
};

// One load step and the progress after it. A group with nothing left (an empty group included) is complete:
// the quotient of the counters alone would never reach 1 for it.
void load_step(LoadingTask& task)
{
    const bool more = task.resource_manager->load_next();
    const std::int32_t total = task.resource_manager->total_count();
    float progress = total > 0 ? static_cast<float>(task.resource_manager->loaded_count()) / static_cast<float>(total)
                               : 1.0f;
    if (!more)
        progress = 1.0f;
    if (progress >= 1.0f) {
        task.progress.store(1.0f, std::memory_order_release);
        task.done.store(true, std::memory_order_release);
    } else {
        task.progress.store(progress, std::memory_order_release);
    }
}

DWORD WINAPI load_common_group_thread(LPVOID parameter)
{
    auto& task = *static_cast<LoadingTask*>(parameter);
    try {
        start_common_group_loading(task.resource_manager);
        while (!task.done.load(std::memory_order_acquire)) {
            load_step(task);
            if (after_load_step)
                after_load_step();
        }
        return 0;
    } catch (...) {
        task.error_text = task.resource_manager->GetErrorMessage();
        task.failed.store(true, std::memory_order_release);
        return static_cast<DWORD>(-1);
    }
}

void load_common_group_step(LoadingTask& task)
{
    if (!task.done.load(std::memory_order_acquire))
        load_step(task);
}

kite::ScreenSystem* screen_system_of(GameSession* session)
{
    return session ? dynamic_cast<kite::ScreenSystem*>(session->screen_system()) : nullptr;
}

class LS : public BFBasicScreen {
public:
    explicit LS(GameSession* session);
    ~LS() override;

    void on_deactivated() override;
    void on_calculate() override;
    void on_click() override;
    void on_draw(Kite::Graphics* g) override;

    testing::LoadingScreenView view() const;

private:
    void update_text();
    void draw_content(Kite::Graphics* g);
    void complete();

    GameSession* session_;
    kite::App* app_;
    float step_;
    float fade_ = 0.0f;
    float shown_progress_ = 0.0f;
    kite::AnimationSpot progress_spot_;
    float fill_time_ = 8.0f;
    bool drawn_ = false;
    kite::StringSpot text_spot_;
    std::shared_ptr<kite::AnimationSpot> bug_sprite_;
    HANDLE worker_ = INVALID_HANDLE_VALUE;
    LoadingTask task_;
    bool completed_ = false;
};

std::shared_ptr<LS> loading_screen;
std::shared_ptr<MainMenuScreen> main_menu_screen;

LS::LS(GameSession* session)
    : BFBasicScreen(screen_system_of(session), "loading"), session_(session), app_(session->app()),
      step_(static_cast<float>(app_->frame_time_ms()) / 1000.0f)
{
    // How long the screen lasts differs between runs: a demo neither records nor replays it.
    app_->SetDemoSuspended(true);
    task_.resource_manager = app_->resource_manager();
    const int width = app_->Width();
    const int height = app_->Height();
    control().set_dimensions(math::Dimensions2<int>(width, height));

    kite::Skin& skin = kite::get_skin();
    skin.load_resources("Loading");
    progress_spot_.set_animation(skin.image("root/loading/progress"));
    progress_spot_.set_play_time(1.0f);
    progress_spot_.play();
    progress_spot_.set_position(skin.get_position("root/loading/progress"));
    text_spot_.set_font(skin.font("root/loading/font"));
    text_spot_.set_color(Kite::Color(255, 255, 255, 255));

    kite::KitePropertyHolder loading_properties("root/loading", kite::common_property_manager_id);
    std::vector<std::string> kinds;
    split_list(loading_properties.get_string("bugs", "snail"), kinds);
    if (!kinds.empty()) {
        const std::string kind = kinds[static_cast<std::size_t>(rand()) % kinds.size()];
        kite::KitePropertyHolder move_properties("root/bugs/" + kind + "/anims/move", "bugs");
        const float play_time = move_properties.get_float("play_time", 1.0f);
        const int columns = move_properties.get_int("anim_cols", 1);
        const int rows = move_properties.get_int("anim_rows", 1);
        const int pos_y = loading_properties.get_int("pos_y", 300);
        std::shared_ptr<Kite::Image> image =
            ResourceManager::instance().get_image("loading", "data/bugs/" + kind + "/move/right");
        if (image) {
            image->mColumns = columns;
            image->mRows = rows;
            bug_sprite_ = std::make_shared<kite::AnimationSpot>();
            bug_sprite_->set_animation(image);
            bug_sprite_->set_play_time(play_time);
            bug_sprite_->set_loop(true);
            bug_sprite_->set_mirrored(true);
            bug_sprite_->set_position(
                math::Point2<int>(width, pos_y - bug_sprite_->canvas_size().height / 2));
            bug_sprite_->play();
            update_text();
        }
    }

    if (!thread_creation_fails)
        worker_ = CreateThread(nullptr, 0, load_common_group_thread, &task_, 0, nullptr);
    if (worker_ == nullptr || worker_ == INVALID_HANDLE_VALUE) {
        // Without a worker every update loads one step here; the group has to be started first.
        worker_ = nullptr;
        start_common_group_loading(task_.resource_manager);
    } else {
        SetThreadPriority(worker_, THREAD_PRIORITY_HIGHEST);
        Sleep(10);
    }
}

LS::~LS()
{
    task_.done.store(true, std::memory_order_release);
    if (worker_ != nullptr && worker_ != INVALID_HANDLE_VALUE) {
        WaitForSingleObject(worker_, INFINITE);
        CloseHandle(worker_);
    }
    kite::get_skin().adopt_loaded_images();
    if (!completed_ && app_ != nullptr)
        app_->SetDemoSuspended(false);
}

void LS::on_deactivated()
{
    BFBasicScreen::on_deactivated();
    if (loading_screen.get() == this)
        loading_screen.reset();
}

void LS::on_calculate()
{
    if (worker_ == nullptr)
        load_common_group_step(task_);
    const float progress = task_.progress.load(std::memory_order_acquire);
    if (progress > shown_progress_)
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
            const int x = static_cast<int>((1.0f - shown_progress_) * static_cast<float>(app_->Width()) + 0.5f);
            bug_sprite_->set_position(math::Point2<int>(x, bug_sprite_->rect().top));
            update_text();
        }
    }
    drawn_ = false;
    control().mark_dirty();
    BFBasicScreen::on_calculate();

    if (task_.failed.load(std::memory_order_acquire) && !task_.error_text.empty())
        throw_runtime_error(SourceLocation{"LoadingScreen", 247, "LS::on_calculate"}, task_.error_text.c_str());

    bool ended = worker_ == nullptr;
    if (!ended) {
        DWORD code = 0;
        GetExitCodeThread(worker_, &code);
        ended = code != STILL_ACTIVE;
    }
    if (ended && shown_progress_ > 0.9999f && !completed_)
        complete();
    Sleep(3);
}

void LS::complete()
{
    completed_ = true;
    app_->SetDemoSuspended(false);
    finish_start_up_loading(session_);
}

void LS::on_click() { shown_progress_ = task_.progress.load(std::memory_order_acquire); }

void LS::update_text()
{
    kite::PlaceholderMap<wchar_t> placeholders;
    placeholders.set_int(L"%percent%", static_cast<int>(shown_progress_ * 100.0f + 0.5f));
    text_spot_.set_text(kite::get_skin().get_formatted_text("root/loading/@text", placeholders));
    text_spot_.measure();
    text_spot_.set_dimensions(text_spot_.text_dimensions());
    if (bug_sprite_) {
        const math::Point2<int> at(bug_sprite_->rect().left, bug_sprite_->rect().top);
        const math::Dimensions2<int> frame = bug_sprite_->canvas_size();
        const int text_height = text_spot_.text_dimensions().height;
        text_spot_.set_position(math::Point2<int>(at.x + frame.width, at.y + (frame.height - text_height) / 2));
    }
}

void LS::draw_content(Kite::Graphics* g)
{
    if (bug_sprite_)
        bug_sprite_->draw(g);
    text_spot_.draw(g);
    progress_spot_.set_time(shown_progress_);
    progress_spot_.draw(g);
}

void LS::on_draw(Kite::Graphics* g)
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
        if (bug_sprite_)
            bug_sprite_->draw(g);
        progress_spot_.set_time(shown_progress_);
        progress_spot_.draw(g);
        text_spot_.draw(g);
        return;
    }
    Kite::MemoryImage picture;
    picture.Create(width, height);
    picture.Clear();
    {
        Kite::Graphics inner(&picture);
        draw_content(&inner);
    }
    const bool colorize = g->GetColorizeImages();
    g->SetColorizeImages(true);
    g->SetColor(Kite::Color(255, 255, 255, static_cast<int>(fade_ * 255.0f + 0.5f)));
    g->DrawImage(&picture, 0, 0);
    g->SetColorizeImages(colorize);
    g->SetColor(saved);
}

testing::LoadingScreenView LS::view() const
{
    testing::LoadingScreenView v;
    v.exists = true;
    v.shown_progress = shown_progress_;
    v.progress = task_.progress.load(std::memory_order_acquire);
    v.fade = fade_;
    v.has_sprite = bug_sprite_ != nullptr;
    if (bug_sprite_) {
        v.sprite_x = bug_sprite_->rect().left;
        v.sprite_y = bug_sprite_->rect().top;
        v.sprite_frame_width = bug_sprite_->canvas_size().width;
    }
    v.text = text_spot_.text();
    v.text_x = text_spot_.rect().left;
    v.has_worker = worker_ != nullptr;
    return v;
}

} // namespace

void start_common_group_loading(kite::ResourceManager* manager) { manager->start_loading("Common"); }

void show_loading_screen(GameSession* session)
{
    loading_screen = std::make_shared<LS>(session);
    session->screen_system()->push(loading_screen);
}

void pop_and_show_loading_screen(GameSession* session)
{
    session->screen_system()->pop_top();
    show_loading_screen(session);
}

void show_main_menu(GameSession* session)
{
    main_menu_screen = std::make_shared<MainMenuScreen>(session);
    session->screen_system()->push(main_menu_screen);
}

void finish_start_up_loading(GameSession* session)
{
    session->screen_system()->pop_top();
    show_main_menu(session);
    if (auto* app = dynamic_cast<App*>(session->app()))
        app->apply_custom_cursor_option();
}

void release_loading_screen() { loading_screen.reset(); }

void release_main_menu() { main_menu_screen.reset(); }

MainMenuScreen* main_menu() { return main_menu_screen.get(); }

namespace testing {

LoadingScreenView loading_screen_view() { return loading_screen ? loading_screen->view() : LoadingScreenView(); }

void set_thread_creation_fails(bool fails) { thread_creation_fails = fails; }

void set_after_load_step(std::function<void()> hook) { after_load_step = std::move(hook); }

} // namespace testing

} // namespace oxlin::brackenfold
