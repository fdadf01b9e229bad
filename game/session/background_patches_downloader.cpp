/*
 * Runs one pass of patch downloads on a worker thread, owned by a file-level pointer. The worker
 * reports through two atomics: finished_ is set however the run ends, finished_pass only when the
 * downloads were gone through without a stop. The second lives outside the object, so it can still
 * be taken after release().
 */
#include "game/session/background_patches_downloader.h"

#include <utility>

#include "game/session/game_session.h"
#include "kite_base/config/config_values.h"
#include "oxlin_kite/app/patches.h"
#include "platform/debug/crash_stack.h"
#include "platform/win32.h"

namespace oxlin::brackenfold {

namespace {

std::unique_ptr<BackgroundPatchesDownloader> background_downloader;
std::atomic<bool> finished_pass{false};

} // namespace

void BackgroundPatchesDownloader::start_if_enabled(GameSession* session)
{
    // A downloader whose worker has ended still counts as existing, so no second pass starts
    // before release().
    if (!kite::settings::use_auto_patches_updates.get() || background_downloader || session == nullptr)
        return;
    background_downloader = std::make_unique<BackgroundPatchesDownloader>(session->patches_downloader());
}

BackgroundPatchesDownloader* BackgroundPatchesDownloader::instance() { return background_downloader.get(); }

void BackgroundPatchesDownloader::release() { background_downloader.reset(); }

bool BackgroundPatchesDownloader::take_finished_pass() { return finished_pass.exchange(false); }

BackgroundPatchesDownloader::BackgroundPatchesDownloader(std::shared_ptr<kite::patches::PatchesDownloader> downloader)
    : downloader_(std::move(downloader))
{
    thread_ = std::thread([this] {
        platform::debug::prepare_thread_for_crash();
        run();
    });
}

BackgroundPatchesDownloader::~BackgroundPatchesDownloader()
{
    // Must come before the join, which would otherwise wait for the whole pass.
    stop_.store(true, std::memory_order_release);
    if (thread_.joinable())
        thread_.join();
}

void BackgroundPatchesDownloader::run()
{
    // Sets finished_ on each return path below.
    struct Finish {
        std::atomic<bool>& flag;
        ~Finish() { flag.store(true, std::memory_order_release); }
    } finish{finished_};
    if (!downloader_)
        return;
    while (!downloader_->is_list_received()) {
        if (stop_requested())
            return;
        Sleep(1);
    }
    for (std::size_t i = 0; i < downloader_->patch_count(); ++i)
        if (kite::patches::is_wanted(downloader_->patch_at(i)))
            pending_.insert(static_cast<int>(i));
    // With nothing to fetch, finished_pass stays false and no message follows.
    if (pending_.empty())
        return;
    for (int index : pending_) {
        downloader_->download_patch(static_cast<std::size_t>(index), [this](float) { return stop_requested(); });
        if (stop_requested())
            return;
    }
    finished_pass.store(true, std::memory_order_release);
}

} // namespace oxlin::brackenfold
