// The OpenGL backend's shared state: its lock, the counters behind the test hooks, and the backend object.
#include <atomic>
#include <cstdio>
#include <set>

#include "platform/d3d/backend.h"
#include "platform/d3d/gl/gl_device.h"
#include "platform/d3d/gl/gl_testing.h"

namespace platform::d3d::gl {

namespace {

// One record for the whole backend, not one per device, so counts and switches mix the activity of
// every device. Its fields are plain, so a caller must hold lock() for as long as it uses the
// reference state() returns.
struct State {
    int draw_calls = 0;
    int target_clears = 0;
    int off_thread_calls = 0;
    // A running balance of signed deltas, unlike the counters around it, which only go up between
    // resets.
    int gl_textures = 0;
    int textures_made = 0;
    bool fake_reset = false;
    bool window_target = true;
    bool picture_in_window = true;
    std::string error;
    std::set<std::string> logged;
};

// Kept out of State so that reading it needs no lock. Relaxed order is enough for a lone flag: it
// publishes no other data.
std::atomic<bool> discard_back_buffer{false};

State& state()
{
    static State* s = new State; // outlives objects released by static destructors
    return *s;
}

class GlBackend final : public Backend {
public:
    const char* name() const override { return "gl"; }
    IDirect3D9* create_direct3d() override
    {
        Guard guard(lock());
        return new GlDirect3D;
    }
};

} // namespace

DeviceLock& lock()
{
    // Every call of the device takes it, a thousand times a frame: on a cache line of its own, so that no
    // neighbour another thread writes makes each of those a miss.
    struct alignas(64) Line {
        // The alignment also rounds the size of Line up to a multiple of 64, so nothing allocated
        // after the mutex can share its last cache line.
        DeviceLock mutex;
    };
    // Never deleted, so static destructors that still release objects find a live mutex.
    static Line* line = new Line;
    return line->mutex;
}

void testing_note_off_thread_call()
{
    Guard guard(lock());
    ++state().off_thread_calls;
}

bool testing_window_target_allowed()
{
    Guard guard(lock());
    return state().window_target;
}

bool testing_picture_in_window_allowed()
{
    Guard guard(lock());
    return state().picture_in_window;
}

void testing_note_draw_call()
{
    Guard guard(lock());
    ++state().draw_calls;
}

void testing_note_texture_made()
{
    Guard guard(lock());
    ++state().textures_made;
}

void testing_note_target_clear()
{
    Guard guard(lock());
    ++state().target_clears;
}

void testing_note_gl_textures(int delta)
{
    Guard guard(lock());
    state().gl_textures += delta;
}

void testing_set_error(const std::string& text)
{
    Guard guard(lock());
    state().error = text;
    std::fprintf(stderr, "d3d gl: %s\n", text.c_str());
}

// Reads and clears the flag under one lock, so a single check gets each request: after
// fake_reset() the first call returns true and the next false. Two requests before a check count
// as one, and whichever device checks first takes it.
bool testing_take_fake_reset(unsigned)
{
    Guard guard(lock());
    const bool pending = state().fake_reset;
    state().fake_reset = false;
    return pending;
}

bool testing_discarding_back_buffer() { return discard_back_buffer.load(std::memory_order_relaxed); }

void log_once(const std::string& text)
{
    Guard guard(lock());
    // insert reports true only for text not seen before. The set is never emptied, so a message
    // with a changing number in it prints, and is stored, once per value.
    if (state().logged.insert(text).second)
        std::fprintf(stderr, "d3d gl: %s\n", text.c_str());
}

} // namespace platform::d3d::gl

namespace platform::d3d {

Backend& gl_backend()
{
    static gl::GlBackend* backend = new gl::GlBackend;
    return *backend;
}

} // namespace platform::d3d

namespace platform::d3d::gl::testing {

int draw_calls()
{
    Guard guard(lock());
    return state().draw_calls;
}

int target_clears()
{
    Guard guard(lock());
    return state().target_clears;
}

int off_thread_calls()
{
    Guard guard(lock());
    return state().off_thread_calls;
}

int textures_made()
{
    Guard guard(lock());
    return state().textures_made;
}

int live_gl_textures()
{
    Guard guard(lock());
    return state().gl_textures;
}

// Leaves gl_textures alone because it tracks live names: with 3 alive, zeroing it would make their
// later deletion bring it to -3.
void reset_counters()
{
    Guard guard(lock());
    state().draw_calls = 0;
    state().target_clears = 0;
    state().off_thread_calls = 0;
    state().textures_made = 0;
}

void discard_back_buffer_draws(bool on) { discard_back_buffer.store(on, std::memory_order_relaxed); }

void fake_reset()
{
    Guard guard(lock());
    state().fake_reset = true;
}

int queued_releases(IDirect3DDevice9* device)
{
    Guard guard(lock());
    // The cast gives null for a null pointer or another backend's device, which then reads as 0;
    // the queries below answer 0 or false in the same way.
    auto* d = dynamic_cast<GlDevice*>(device);
    return d ? static_cast<int>(d->queued_releases()) : 0;
}

bool clip_control(IDirect3DDevice9* device)
{
    Guard guard(lock());
    auto* d = dynamic_cast<GlDevice*>(device);
    return d && d->clip_control();
}

bool own_window(IDirect3DDevice9* device)
{
    Guard guard(lock());
    auto* d = dynamic_cast<GlDevice*>(device);
    return d && d->own_window();
}

int frames_in_flight(IDirect3DDevice9* device)
{
    Guard guard(lock());
    auto* d = dynamic_cast<GlDevice*>(device);
    return d ? d->frames_in_flight() : 0;
}

int swap_interval(IDirect3DDevice9* device)
{
    Guard guard(lock());
    auto* d = dynamic_cast<GlDevice*>(device);
    return d ? d->swap_interval() : 0;
}

// Read when a device decides whether to enter the window, so one already drawing there stays.
void allow_window_target(bool allowed)
{
    Guard guard(lock());
    state().window_target = allowed;
}

void allow_picture_in_window(bool allowed)
{
    Guard guard(lock());
    state().picture_in_window = allowed;
}

bool window_target(IDirect3DDevice9* device)
{
    Guard guard(lock());
    auto* d = dynamic_cast<GlDevice*>(device);
    return d && d->window_target();
}

std::string last_error()
{
    Guard guard(lock());
    // The returned copy is made before the guard unlocks, so a later error cannot change it.
    return state().error;
}

} // namespace platform::d3d::gl::testing
