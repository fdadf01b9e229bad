#pragma once
// The owner of every Theora clip and of the worker threads that decode them. A worker repeatedly asks the
// manager for the clip that needs a frame most (the fewest ready frames; a held clip counts half its queue
// more), makes a pending seek, decodes one frame and rests briefly.
//
// The process-wide manager is the one made last. The workers' rests are real waits that end at once when the
// manager shuts down, which it does when destroyed and, for the manager that lives until the end, at exit.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "video/theora/theora_video_clip.h"

// The platform's re-entrant mutex: the thread that holds it may take it again.
class PlayerMutex {
public:
    PlayerMutex();
    ~PlayerMutex();
    PlayerMutex(const PlayerMutex&) = delete;
    PlayerMutex& operator=(const PlayerMutex&) = delete;
    void lock();
    void unlock();

private:
    HANDLE handle_;
};

class TheoraThread {
public:
    TheoraThread();
    virtual ~TheoraThread();
    TheoraThread(const TheoraThread&) = delete;
    TheoraThread& operator=(const TheoraThread&) = delete;

    virtual void run() = 0;
    void start();
    // Stops the loop, ends the current rest and waits for the thread.
    void join();
    bool is_running() const { return running_.load(); }

protected:
    // Rests for ms milliseconds, or until the thread is told to stop.
    void rest(DWORD ms);

private:
    static DWORD entry(LPVOID self);

    HANDLE handle_ = nullptr;
    HANDLE stop_ = nullptr;
    std::atomic<bool> running_{false};
};

class TheoraWorkerThread : public TheoraThread {
public:
    // The loop must end before the object it runs in goes.
    ~TheoraWorkerThread() override { join(); }
    void run() override;
    // One turn of the loop: takes the neediest clip, seeks when asked, decodes one frame and lets the clip go.
    // False when no clip needed work.
    bool work_once();

    std::atomic<TheoraVideoClip*> clip{nullptr};
};

class TheoraVideoManager {
public:
    explicit TheoraVideoManager(int worker_count);
    virtual ~TheoraVideoManager();
    TheoraVideoManager(const TheoraVideoManager&) = delete;
    TheoraVideoManager& operator=(const TheoraVideoManager&) = delete;

    static TheoraVideoManager* instance();

    // Takes the source; construction errors of the clip propagate (the source is then freed).
    TheoraVideoClip* create_clip(TheoraDataSource* source, int output_mode, int precached_frames,
                                 bool power_of_two_stride);
    void destroy_clip(TheoraVideoClip* clip);
    TheoraVideoClip* assign_work(TheoraWorkerThread* worker);
    void* audio_sink_factory() const { return nullptr; }
    // Joins and frees every worker; the clips stay.
    void shutdown();

    const std::vector<TheoraVideoClip*>& clips() const { return clips_; }
    std::size_t worker_count() const { return workers_.size(); }
    PlayerMutex& work_lock() { return work_lock_; }

private:
    std::vector<std::unique_ptr<TheoraWorkerThread>> workers_;
    std::vector<TheoraVideoClip*> clips_;
    int default_precached_frames_ = 16;
    PlayerMutex work_lock_;
};
