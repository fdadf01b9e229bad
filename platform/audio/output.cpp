// The process-wide output, its lock and the master gain.
#include "platform/audio/output.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_testing.h"
#include "platform/audio/backend.h"
#include "platform/audio/null/null_backend.h"
#include "platform/debug/crash_stack.h"

namespace platform::audio {

namespace {

// Holds the one output that all sound objects share, with its user count, gain, feeders and test
// settings, behind one lock. The first open chooses a backend and makes its context current; the
// last close releases it. Work on the output goes through OutputCall, which locks and catches the
// backend up before the caller changes anything. The null device feeds streams while it catches
// up, whereas other backends get a thread that does it. The lock is recursive because catching up
// calls feed_all, which locks again on the same thread.
struct OutputState {
    std::recursive_mutex mutex;
    // Null while the output is closed.
    std::unique_ptr<Backend> backend;
    int users = 0;
    double master = 1.0;
    std::string override_name;
    HRESULT injected[3] = {S_OK, S_OK, S_OK};
    std::size_t window_frames = 0; // 0: the backend's default
    // Not owned; each pointer must stay valid until remove_feeder.
    std::vector<Feeder*> feeders;
    // A real device plays by itself: this thread keeps its streams topped up.
    std::thread feeder_thread;
    // The _any kind, because std::condition_variable works only with a plain std::mutex.
    std::condition_variable_any wake;
    bool stop_feeding = false;
};

OutputState& state()
{
    static OutputState* s = new OutputState; // outlives every static object that may still release sound
    return *s;
}

} // namespace

// Each success must be paired with one close_output. A failure counts no user, so the next call
// tries again.
bool open_output()
{
    OutputState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.users == 0) {
        s.backend = choose_backend();
        if (!s.backend)
            return false;
        alcMakeContextCurrent(s.backend->context());
        // Pans place sources around the listener; nothing fades with distance.
        alDistanceModel(AL_NONE);
        alListenerf(AL_GAIN, static_cast<ALfloat>(s.master));
        auto* null = dynamic_cast<NullBackend*>(s.backend.get());
        if (null != nullptr && s.window_frames > 0)
            null->set_window_frames(s.window_frames);
        if (null == nullptr && !s.feeder_thread.joinable()) {
            s.stop_feeding = false;
            s.feeder_thread = std::thread([&s] {
                debug::prepare_thread_for_crash();
                std::unique_lock lock(s.mutex);
                while (!s.stop_feeding) {
                    // The wait lets go of the lock, which gives other calls their turn; an early
                    // wake only feeds sooner.
                    s.wake.wait_for(lock, std::chrono::milliseconds(20));
                    if (!s.stop_feeding && s.backend)
                        feed_all();
                }
            });
        }
    }
    ++s.users;
    return true;
}

void close_output()
{
    OutputState& s = state();
    std::thread feeding;
    {
        std::lock_guard lock(s.mutex);
        if (s.users <= 0)
            return;
        if (--s.users > 0)
            return;
        s.stop_feeding = true;
        // Moved out so that the member is no longer joinable and a later open can start a new
        // thread.
        feeding = std::move(s.feeder_thread);
    }
    // Joined without the lock, which the thread takes for every round.
    s.wake.notify_all();
    if (feeding.joinable())
        feeding.join();
    std::lock_guard lock(s.mutex);
    if (s.users == 0 && s.backend) {
        // The null device renders the time since the last call before it goes.
        s.backend->catch_up();
        s.backend.reset();
    }
}

void add_feeder(Feeder* feeder)
{
    std::lock_guard lock(state().mutex);
    state().feeders.push_back(feeder);
}

void remove_feeder(Feeder* feeder)
{
    std::lock_guard lock(state().mutex);
    // Feeding runs under the same lock, so once this returns no other thread is inside the feeder,
    // and it may be destroyed.
    std::erase(state().feeders, feeder);
}

void feed_all()
{
    std::lock_guard lock(state().mutex);
    // A copy: a feeder may remove itself (or another) while it runs.
    std::vector<Feeder*> feeders = state().feeders;
    // Each one is looked up in the live list again, since a feeder removed earlier in this round
    // may already be gone.
    for (Feeder* feeder : feeders)
        if (std::find(state().feeders.begin(), state().feeders.end(), feeder) != state().feeders.end())
            feeder->feed();
}

OutputCall::OutputCall() : lock_(state().mutex)
{
    if (state().backend)
        state().backend->catch_up();
}

// The pointer holds while this call object lives, as its lock keeps other threads from closing the
// output.
Backend* OutputCall::backend() const { return state().backend.get(); }

std::string backend_override()
{
    std::lock_guard lock(state().mutex);
    return state().override_name;
}

HRESULT take_injected_failure(testing::Failure call)
{
    std::lock_guard lock(state().mutex);
    HRESULT& slot = state().injected[static_cast<int>(call)];
    HRESULT result = slot;
    slot = S_OK;
    return result;
}

double master_volume()
{
    std::lock_guard lock(state().mutex);
    return state().master;
}

void set_master_volume(double volume)
{
    // Sound up to now is rendered at the old gain first. With no output open the value is only
    // stored, and open_output applies it.
    OutputCall call;
    state().master = std::clamp(volume, 0.0, 1.0);
    if (call.backend() != nullptr)
        alListenerf(AL_GAIN, static_cast<ALfloat>(state().master));
}

namespace testing {

// An output already open keeps its backend; the choice is made when the first user opens.
void use_backend(const std::string& name)
{
    std::lock_guard lock(state().mutex);
    state().override_name = name;
}

std::string active_backend()
{
    OutputCall call;
    return call.backend() != nullptr ? call.backend()->name() : "";
}

// The first call starts the recording, and the count it returns is the mark to pass to heard_since
// later.
std::uint64_t heard_frames()
{
    OutputCall call;
    auto* null = dynamic_cast<NullBackend*>(call.backend());
    if (null == nullptr)
        return 0;
    null->listen();
    return null->frames();
}

std::vector<float> heard_since(std::uint64_t frame)
{
    OutputCall call;
    auto* null = dynamic_cast<NullBackend*>(call.backend());
    return null != nullptr ? null->since(frame) : std::vector<float>();
}

void set_window_seconds(double seconds)
{
    OutputCall call;
    // Half a second gives 22050 frames. Zero or less leaves an open window as it is and restores
    // the default for the next open.
    state().window_frames = static_cast<std::size_t>(std::max(seconds, 0.0) * NullBackend::rate);
    if (auto* null = dynamic_cast<NullBackend*>(call.backend()); null && state().window_frames > 0)
        null->set_window_frames(state().window_frames);
}

void fail_next(Failure call, HRESULT result)
{
    std::lock_guard lock(state().mutex);
    state().injected[static_cast<int>(call)] = result;
}

int open_outputs()
{
    std::lock_guard lock(state().mutex);
    return state().users;
}

} // namespace testing

} // namespace platform::audio
