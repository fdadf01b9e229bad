#include "game/screens/front/bug_loading_screen.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "appframework/pak/damaged_data.h"
#include "game/services/resource_manager.h"
#include "game/bugs/bug.h"
#include "game/screens/front/bug_loading_screen_testing.h"
#include "game/screens/front/loading_screen_core.h"
#include "game/session/game.h"
#include "game/session/game_session.h"
#include "game/vira/vira.h"
#include "oxlin/core/log.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "platform/win32.h"

namespace oxlin::brackenfold {

namespace {

// Shared with the worker without a lock: the worker writes progress (release), the main thread reads it
// (acquire) and writes stop only in the destructor, before it waits for the worker.
struct BugLoadingTask {
    ResourceManager::Handle image_cache;
    std::atomic<float> progress{0.33f};
    std::atomic<bool> stop{false};
    // The words of damaged game data the worker met, written before damaged is set (release) and read by the main
    // thread after it sees it (acquire): a bug's pictures that cannot be read stop the game there, never a farm
    // day that goes on without them.
    std::string damage;
    std::atomic<bool> damaged{false};
    std::set<std::string> kinds;
    Vira* farm = nullptr;
    // The next kind the main thread loads when there is no worker.
    std::size_t next = 0;
};

std::function<void(const std::string&)> before_bug_kind;

// One kind: a bug of it built on the farm (joining none of the farm's lists) with its animations loaded.
void load_kind(BugLoadingTask& task, const std::string& kind)
{
    if (before_bug_kind)
        before_bug_kind(kind);
    Bug bug(task.farm);
    bug.set_kind(kind);
    bug.load_animations();
}

DWORD WINAPI load_bug_kinds_thread(LPVOID parameter)
{
    auto& task = *static_cast<BugLoadingTask*>(parameter);
    try {
        std::size_t n = 0;
        for (const std::string& kind : task.kinds) {
            load_kind(task, kind);
            ++n;
            task.progress.store(static_cast<float>(n) / static_cast<float>(task.kinds.size()),
                                std::memory_order_release);
            if (task.stop.load(std::memory_order_acquire))
                return 0;
        }
        return 0;
    } catch (const Kite::DamagedGameData& e) {
        task.damage = e.what();
        task.damaged.store(true, std::memory_order_release);
        task.progress.store(1.0f, std::memory_order_release);
        return static_cast<DWORD>(-1);
    } catch (...) {
        task.progress.store(1.0f, std::memory_order_release);
        return static_cast<DWORD>(-1);
    }
}

// Without a worker: one kind per update on the main thread, with the worker's outcome for a failure.
void load_bug_kinds_step(BugLoadingTask& task)
{
    if (task.next >= task.kinds.size() || task.progress.load() >= 1.0f)
        return;
    try {
        auto it = task.kinds.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(task.next));
        load_kind(task, *it);
        ++task.next;
        task.progress.store(static_cast<float>(task.next) / static_cast<float>(task.kinds.size()));
    } catch (const Kite::DamagedGameData&) {
        task.progress.store(1.0f);
        throw;
    } catch (...) {
        task.progress.store(1.0f);
    }
}

class BugKindsLoadingScreen;

std::shared_ptr<BugKindsLoadingScreen> bug_loading_screen;
bool bug_loading_active = false;

void close_bug_loading_screen(BugKindsLoadingScreen& screen);

class BugKindsLoadingScreen : public LoadingScreenCore {
public:
    BugKindsLoadingScreen(GameSession* session, const std::set<std::string>& kinds);
    ~BugKindsLoadingScreen() override;

    void on_deactivated() override;

protected:
    float task_progress() const override { return task_.progress.load(std::memory_order_acquire); }
    void main_thread_step() override { load_bug_kinds_step(task_); }
    void complete() override { close_bug_loading_screen(*this); }
    void after_base_update() override
    {
        if (task_.damaged.load(std::memory_order_acquire)) {
            error_log << task_.damage << std::endl;
            throw Kite::DamagedGameData(task_.damage);
        }
    }

private:
    BugLoadingTask task_;
};

// The bar shows the work as it stands, and the overlay stays a quarter of a second of update steps, the length of
// its fade-in, waiting at its end for what is not loaded yet: a farm day waits only for the reading and decoding
// of its bugs' pictures (a fill time in update steps held every day behind the overlay for as long as the slowest
// frames took to make it up), and the farm under it always sees the same number of updates.
BugKindsLoadingScreen::BugKindsLoadingScreen(GameSession* session, const std::set<std::string>& kinds)
    : LoadingScreenCore(session, "", 0.0f, 0.25f)
{
    task_.kinds = kinds;
    if (Game* game = session->game()) {
        const boost::shared_ptr<Vira> farm = game->current_vira();
        task_.farm = farm.get();
    }
    // The worker and the main thread share one image cache: it is made, and its handle installed, here on the
    // main thread, so the worker never writes the process-wide handle that the main thread reads.
    ResourceManager::instance();
    task_.image_cache = ResourceManager::current();
    ResourceManager::set_instance(task_.image_cache);
    start_worker(load_bug_kinds_thread, &task_);
}

BugKindsLoadingScreen::~BugKindsLoadingScreen()
{
    task_.stop.store(true, std::memory_order_release);
    join_worker();
}

void BugKindsLoadingScreen::on_deactivated()
{
    LoadingScreenCore::on_deactivated();
    if (bug_loading_screen.get() == this)
        bug_loading_screen.reset();
}

void close_bug_loading_screen(BugKindsLoadingScreen& screen)
{
    if (screens::ScreenSystem* system = screen.screen_system())
        system->pop_top();
    bug_loading_active = false;
}

} // namespace

void show_bug_loading_screen(GameSession* session, const std::set<std::string>& kinds)
{
    bug_loading_screen = std::make_shared<BugKindsLoadingScreen>(session, kinds);
    session->screen_system()->push_overlay(bug_loading_screen);
    bug_loading_active = true;
}

bool is_bug_loading_active() { return bug_loading_active; }

void release_bug_loading_screen() { bug_loading_screen.reset(); }

namespace testing {

void set_bug_loading_active(bool active) { bug_loading_active = active; }

void set_before_bug_kind(std::function<void(const std::string& kind)> hook) { before_bug_kind = std::move(hook); }

LoadingScreenView bug_loading_screen_view()
{
    return bug_loading_screen ? bug_loading_screen->view() : LoadingScreenView();
}

} // namespace testing

} // namespace oxlin::brackenfold
