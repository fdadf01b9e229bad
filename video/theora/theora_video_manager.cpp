/*
 * Shares the decoding of all clips among worker threads. Each turn, a worker gets a clip from
 * assign_work, seeks if asked, decodes one frame and lets the clip go. The work lock guards the
 * clip list and the handing out of clips, while the decoding itself runs outside the lock in
 * work_once. A clip's worker pointer marks it as taken, and destroy_clip waits for that mark to
 * clear before it frees the clip.
 */
#include "video/theora/theora_video_manager.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "video/theora/theora_colour.h"

namespace {

std::atomic<TheoraVideoManager*> g_manager{nullptr};
std::once_flag g_exit_hook;

// The manager made for the program lives until the process ends; its workers must not outlive what they use.
void shut_down_at_exit()
{
    // Only joins the workers; the manager and its clips are not freed here.
    if (TheoraVideoManager* manager = g_manager.load())
        manager->shutdown();
}

// A scope in which the work lock is held, also when the clip's construction raises.
class WorkLock {
public:
    explicit WorkLock(PlayerMutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~WorkLock() { mutex_.unlock(); }
    WorkLock(const WorkLock&) = delete;
    WorkLock& operator=(const WorkLock&) = delete;

private:
    PlayerMutex& mutex_;
};

} // namespace

PlayerMutex::PlayerMutex() : handle_(CreateMutexA(nullptr, FALSE, nullptr)) {}

PlayerMutex::~PlayerMutex()
{
    if (handle_)
        CloseHandle(handle_);
}

void PlayerMutex::lock() { WaitForSingleObject(handle_, INFINITE); }

void PlayerMutex::unlock() { ReleaseMutex(handle_); }

// A manual-reset event that starts unsignalled: once join sets it, each later rest returns at
// once, until start resets it.
TheoraThread::TheoraThread() : stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

TheoraThread::~TheoraThread()
{
    join();
    if (stop_)
        CloseHandle(stop_);
}

DWORD TheoraThread::entry(LPVOID self)
{
    static_cast<TheoraThread*>(self)->run();
    return 0;
}

void TheoraThread::start()
{
    // Set before the thread runs, so that a join right after the start is never lost.
    running_.store(true);
    ResetEvent(stop_);
    handle_ = CreateThread(nullptr, 0, &TheoraThread::entry, this, 0, nullptr);
    if (!handle_)
        running_.store(false);
}

void TheoraThread::join()
{
    // Cleared before the event is set, so that a thread woken from its rest finds the flag down
    // and leaves its loop.
    running_.store(false);
    // Makes repeated calls harmless, which matters because shutdown and both destructors join the
    // same thread.
    if (!handle_)
        return;
    SetEvent(stop_);
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
}

void TheoraThread::rest(DWORD ms) { WaitForSingleObject(stop_, ms); }

bool TheoraWorkerThread::work_once()
{
    TheoraVideoManager* manager = TheoraVideoManager::instance();
    TheoraVideoClip* work = manager ? manager->assign_work(this) : nullptr;
    if (!work)
        return false;
    clip.store(work);
    if (work->seek_target() >= 0.0f)
        work->perform_seek();
    work->decode_one_frame();
    // Must be the last use of the clip: destroy_clip may be waiting for this null and deletes the
    // clip as soon as it sees it. It is stored without the work lock, which the waiting thread
    // holds.
    work->worker.store(nullptr);
    clip.store(nullptr);
    return true;
}

void TheoraWorkerThread::run()
{
    // After a decoded frame the worker pauses for 1 ms; with nothing to do it rests 250 ms, so a
    // clip made meanwhile can wait that long for its first frame.
    while (is_running())
        rest(work_once() ? 1 : 250);
}

TheoraVideoManager::TheoraVideoManager(int worker_count)
{
    // Comes before the workers start, since work_once finds the manager through instance().
    g_manager.store(this);
    theora_log("Initializing Theora Playback Library (1.0 RC2)");
    theora_build_colour_tables();
    for (int i = 0; i < worker_count; ++i) {
        workers_.push_back(std::make_unique<TheoraWorkerThread>());
        workers_.back()->start();
    }
    // Registered after the first threads exist, so it runs before the thread machinery is torn down.
    if (worker_count > 0)
        std::call_once(g_exit_hook, [] { std::atexit(&shut_down_at_exit); });
}

TheoraVideoManager::~TheoraVideoManager()
{
    // The workers are joined first, so none is still decoding a clip when the clips are deleted.
    shutdown();
    {
        WorkLock guard(work_lock_);
        for (TheoraVideoClip* clip : clips_)
            delete clip;
        clips_.clear();
    }
    TheoraVideoManager* self = this;
    // Clears the global pointer only if it still names this manager; a newer one stays registered.
    g_manager.compare_exchange_strong(self, nullptr);
}

TheoraVideoManager* TheoraVideoManager::instance() { return g_manager.load(); }

void TheoraVideoManager::shutdown()
{
    for (auto& worker : workers_)
        worker->join();
    workers_.clear();
}

TheoraVideoClip* TheoraVideoManager::create_clip(TheoraDataSource* source, int output_mode, int precached_frames,
                                                 bool power_of_two_stride)
{
    WorkLock guard(work_lock_);
    // A count of 0 asks for the default of 16 frames.
    const int frames = precached_frames == 0 ? default_precached_frames_ : precached_frames;
    theora_log("Creating video from data source: " + (source ? source->Describe() : std::string()));
    auto* clip = new TheoraVideoClip(source, output_mode, frames, power_of_two_stride);
    clip->set_work_lock(&work_lock_);
    // The clip joins the list only when it is fully built and has its lock. If its constructor
    // throws, the list is unchanged and the guard releases the mutex.
    clips_.push_back(clip);
    return clip;
}

void TheoraVideoManager::destroy_clip(TheoraVideoClip* clip)
{
    if (!clip)
        return;
    theora_log("Destroying video clip: " + clip->name());
    WorkLock guard(work_lock_);
    if (clip->worker.load() != nullptr) {
        theora_log("Waiting for WorkerThread to finish decoding in order to destroy");
        // Holding the work lock during the wait keeps assign_work from giving the clip to another
        // worker, so once the pointer is null it stays null.
        while (clip->worker.load() != nullptr)
            Sleep(1);
        theora_log("WorkerThread done, destroying..");
    }
    const auto at = std::find(clips_.begin(), clips_.end(), clip);
    if (at != clips_.end())
        clips_.erase(at);
    delete clip;
    theora_log("Destroyed video.");
}

TheoraVideoClip* TheoraVideoManager::assign_work(TheoraWorkerThread* worker)
{
    WorkLock guard(work_lock_);
    TheoraVideoClip* best = nullptr;
    float best_score = 100000.0f;
    for (TheoraVideoClip* clip : clips_) {
        if (clip->is_busy())
            continue;
        const float score = clip->need_score();
        // The lowest score wins, and on a tie the clip made earlier. A running clip with 3 ready
        // frames scores 3 and goes before a held one with none and a queue of 16, which scores 8.
        if (score < best_score) {
            best_score = score;
            best = clip;
        }
    }
    // Marked while the lock is still held, so that two workers can't be given the same clip.
    if (best)
        best->worker.store(worker);
    return best;
}
