#pragma once
// The background download of content patches: once per run, when "game/@use_auto_patches_updates" is on, a worker
// waits for the session's patch downloader to receive the server's list, downloads every offered patch that is
// not installed yet (same id, and the same hash or none installed) nor refused before with the same hash
// (patches::is_wanted) and, when the pass ran to its end, the game
// application tells the player with a message box, made on the main thread at its next update.
//
// The worker holds the session's downloader by shared ownership, so a replacement of it in the session cannot
// free it under the worker. Destruction stops the wait and the current transfer and returns once the worker ended.
#include <atomic>
#include <memory>
#include <set>
#include <thread>

namespace oxlin::kite::patches {
class PatchesDownloader;
}

namespace oxlin::brackenfold {

class GameSession;

class BackgroundPatchesDownloader {
public:
    // Makes the one downloader of the run when the setting is on and none exists; main thread.
    static void start_if_enabled(GameSession* session);
    // The downloader of the run, or null.
    static BackgroundPatchesDownloader* instance();
    // Destroys the downloader of the run (shutdown).
    static void release();
    // True once after a pass that ran to its end; the caller then shows the message.
    static bool take_finished_pass();

    explicit BackgroundPatchesDownloader(std::shared_ptr<kite::patches::PatchesDownloader> downloader);
    virtual ~BackgroundPatchesDownloader();
    BackgroundPatchesDownloader(const BackgroundPatchesDownloader&) = delete;
    BackgroundPatchesDownloader& operator=(const BackgroundPatchesDownloader&) = delete;

    bool stop_requested() const { return stop_.load(std::memory_order_acquire); }
    // Whether the worker has ended.
    bool is_finished() const { return finished_.load(std::memory_order_acquire); }

private:
    void run();

    std::shared_ptr<kite::patches::PatchesDownloader> downloader_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::set<int> pending_;
    std::thread thread_;
};

} // namespace oxlin::brackenfold
