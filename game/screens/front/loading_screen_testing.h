#pragma once
// Test hooks of the loading screens: what the held screen shows, thread creation made to fail, and a call the
// worker makes after each load step (a test holds the worker there on a latch).
#include <functional>
#include <string>

namespace oxlin::brackenfold::testing {

struct LoadingScreenView {
    bool exists = false;
    float shown_progress = 0;
    float progress = 0;
    float fade = 0;
    bool has_sprite = false;
    int sprite_x = 0;
    int sprite_y = 0;
    int sprite_frame_width = 0;
    std::wstring text;
    int text_x = 0;
    int text_width = 0;
    bool has_worker = false;
    bool worker_ended = false;
};

// The held start-up and bug-loading screens.
LoadingScreenView loading_screen_view();
LoadingScreenView bug_loading_screen_view();
// While set, the screen makes no worker thread.
void set_thread_creation_fails(bool fails);
// Called on the worker after each load step with the progress it reached; empty for none.
void set_after_load_step(std::function<void(float)> hook);

} // namespace oxlin::brackenfold::testing
