#include "game/screens/front/loading_screen.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appframework/app/kite_app_base.h"
#include "appframework/pak/damaged_data.h"
#include "game/screens/common/game_application.h"
#include "game/screens/front/loading_screen_core.h"
#include "game/screens/front/loading_screen_testing.h"
#include "game/screens/front/main_menu_screen.h"
#include "game/session/game_session.h"
#include "oxlin/core/exception.h"
#include "oxlin_kite/app/app.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/gui/skins/skin.h"
#include "oxlin_kite/resources/resource_manager.h"
#include "platform/win32.h"

namespace oxlin::brackenfold {

namespace {

std::function<void(float)> after_load_step;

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
    float progress =
        total > 0 ? static_cast<float>(task.resource_manager->loaded_count()) / static_cast<float>(total) : 1.0f;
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
                after_load_step(task.progress.load(std::memory_order_acquire));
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

class GameLoadingScreen : public LoadingScreenCore {
public:
    explicit GameLoadingScreen(GameSession* session);
    ~GameLoadingScreen() override;

    void on_deactivated() override;

protected:
    float task_progress() const override { return task_.progress.load(std::memory_order_acquire); }
    void main_thread_step() override { load_common_group_step(task_); }
    void after_base_update() override;
    void complete() override { finish_start_up_loading(session_); }

private:
    LoadingTask task_;
};

std::shared_ptr<GameLoadingScreen> loading_screen;
std::shared_ptr<MainMenuScreen> main_menu_screen;

GameLoadingScreen::GameLoadingScreen(GameSession* session) : LoadingScreenCore(session, "loading", 8.0f)
{
    task_.resource_manager = app_->resource_manager();
    if (start_worker(load_common_group_thread, &task_)) {
        Sleep(10);
    } else {
        // Only the worker starts the group; without one the updates load it, so it is started here.
        start_common_group_loading(task_.resource_manager);
    }
}

GameLoadingScreen::~GameLoadingScreen()
{
    task_.done.store(true, std::memory_order_release);
    join_worker();
    kite::get_skin().adopt_loaded_images();
}

void GameLoadingScreen::on_deactivated()
{
    LoadingScreenCore::on_deactivated();
    if (loading_screen.get() == this)
        loading_screen.reset();
}

void GameLoadingScreen::after_base_update()
{
    // What the worker could not load is the game's own data (the resource manager's words name its archive):
    // told as damaged data, not as a program fault under a C++ type name.
    if (task_.failed.load(std::memory_order_acquire) && !task_.error_text.empty()) {
        error_log << task_.error_text << std::endl;
        throw Kite::DamagedGameData(task_.error_text);
    }
}

} // namespace

void start_common_group_loading(kite::ResourceManager* manager) { manager->start_loading("Common"); }

void show_loading_screen(GameSession* session)
{
    loading_screen = std::make_shared<GameLoadingScreen>(session);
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
    if (GameApplication* app = GameApplication::of(session->app()))
        app->apply_custom_cursor_option();
}

void release_loading_screen() { loading_screen.reset(); }

void release_main_menu() { main_menu_screen.reset(); }

MainMenuScreen* main_menu() { return main_menu_screen.get(); }

namespace testing {

LoadingScreenView loading_screen_view() { return loading_screen ? loading_screen->view() : LoadingScreenView(); }

void set_after_load_step(std::function<void(float)> hook) { after_load_step = std::move(hook); }

} // namespace testing

} // namespace oxlin::brackenfold
