#pragma once
// Test hooks of the OpenGL Direct3D 9 backend: how many GL draws it made, whether GL was ever called from a
// thread other than a device's own, a faked context reset, and SDL's text for a context that could not be made.
#include <cstdint>
#include <string>

#include "platform/d3d9/d3d9.h"

namespace platform::d3d::gl::testing {

// GL draw calls (one per batch) since the last reset_counters.
int draw_calls();
// Fills of a target's colour since the last reset_counters: one per rectangle of a Clear that reached GL, and one
// for each new render target that had to be made black.
int target_clears();
// GL calls made through a device's context from another thread than the one that created it; 0 is the rule.
int off_thread_calls();
// Direct3D textures made (CreateTexture calls that gave one) since the last reset_counters.
int textures_made();
// GL texture names the backend holds (made and not yet deleted), over every device.
int live_gl_textures();
void reset_counters();

// The next reset check of a device (Present or TestCooperativeLevel) reports a reset of its context.
void fake_reset();

// Releases that wait for the device's thread (a Release made on another thread).
int queued_releases(IDirect3DDevice9* device);
// True when the device's context draws with Direct3D's top-left rule through glClipControl.
bool clip_control(IDirect3DDevice9* device);
// True when the device draws on a hidden window of its own (no screen) rather than on its focus window's.
bool own_window(IDirect3DDevice9* device);
// Presented frames that the driver may still be drawing (never more than the context lets it run behind).
int frames_in_flight(IDirect3DDevice9* device);
// The swap interval the device's last Present ran with: 1 (each swap waits for the display's refresh) only on
// the machine's clock and where the driver takes it, else 0.
int swap_interval(IDirect3DDevice9* device);

// Whether devices started from now on may draw their back buffer straight into the window's framebuffer (true
// by default); false keeps every back buffer offscreen, blitted at Present.
void allow_window_target(bool allowed);
// Whether a render target of the window's size may be drawn straight into the window while the window holds
// nothing but a clear (true by default); false draws every picture into its own target, as plain drawing does.
void allow_picture_in_window(bool allowed);
// Whether devices started from now on redraw, frame by frame, only where a target's draws changed (true by
// default); false draws every frame whole, straight into the window where it may.
void allow_redraw_of_changes(bool allowed);
// True when the device redraws only what changed.
bool redraws_changes(IDirect3DDevice9* device);
// Pixels of the back buffer its last frame drew again.
std::int64_t redrawn_pixels(IDirect3DDevice9* device);
// True while the device draws its back buffer straight into the window's framebuffer.
bool window_target(IDirect3DDevice9* device);
// While on, draws and clears into a device's back buffer are discarded before rasterization, and Present shows
// nothing; every other call still reaches GL with its states, and other targets are drawn as ever. A long replay
// that compares only some frames turns it off for those and so does not pay the software rasterizer for the
// thousands it never reads.
void discard_back_buffer_draws(bool on);

// The nearest integer to v as the draws find it for a vertex on a line of pixel centres: std::nearbyint in the
// default rounding mode, without its library call.
float nearest_integer(float v);

// Bytes every texture and surface store holds now, over every device: their CPU copies (every level of each
// one that is not a render target, packed or as it is), and the GL textures they stand for (RGBA8 levels, which
// the driver keeps in its own memory).
std::int64_t cpu_copy_bytes();
std::int64_t texture_bytes();
// Time spent packing uploaded levels' CPU copies since the program started.
std::int64_t pack_ns();
// Whether the texture's level holds only its packed copy now.
bool packed(IDirect3DBaseTexture9* texture, UINT level);

// Why the last context could not be made (SDL's error text), or empty.
std::string last_error();

} // namespace platform::d3d::gl::testing
