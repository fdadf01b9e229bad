#pragma once
// What the start-up and the bug-loading screens share: a black window, a progress animation scrubbed by the shown
// progress over the bar's frame, a bug sprite crawling to the left edge as the progress grows with the percentage
// beside it (at nothing loaded the text's end touches the right edge), and a fade-in of the whole content. The shown progress follows the worker's real progress at a
// limited speed (at least the fill time from empty to full, in update steps, never ahead of the work; a fill time
// of 0 shows the work's progress as it stands); a click catches it up. The screen completes once the worker has
// ended and the shown progress is full.
//
// A screen with a least time instead stays exactly that long in update steps when its work is quicker, and at
// the end of it waits for the work: how many updates it lasts then never depends on how fast the machine loads,
// which the screens under an overlay (whose updates go on) and a replay of the session rely on.
//
// All timing counts update steps of the application's frame time, not measured time. The demo is suspended from
// construction to completion: how long loading lasts differs between runs.
#include <memory>
#include <string>

#include "game/screens/common/bf_basic_screen.h"
#include "game/screens/front/loading_screen_testing.h"
#include "oxlin_kite/gui/controls/animation_spot.h"
#include "oxlin_kite/gui/controls/image_spot.h"
#include "oxlin_kite/gui/controls/string_spot.h"
#include "platform/win32.h"

namespace oxlin::kite {
class App;
}

namespace oxlin::brackenfold {

class GameSession;

class LoadingScreenCore : public BFBasicScreen {
public:
    LoadingScreenCore(GameSession* session, const std::string& skin_path, float fill_time, float least_time = 0.0f);
    // Waits for the worker (the derived screen has asked it to stop).
    ~LoadingScreenCore() override;

    void on_added() override;
    void on_calculate() override;
    void on_click() override;
    void on_draw(Kite::Graphics* g) override;

    testing::LoadingScreenView view() const;

protected:
    // The worker's progress, read on the main thread.
    virtual float task_progress() const = 0;
    // Without a worker: one step of the work on the main thread, at the start of each update.
    virtual void main_thread_step() = 0;
    // After the base update: the start-up screen raises the worker's failure here.
    virtual void after_base_update() {}
    virtual void complete() = 0;

    // Starts the worker at the highest priority; false when no thread could be made.
    bool start_worker(LPTHREAD_START_ROUTINE routine, void* parameter);
    void join_worker();
    bool has_worker() const { return worker_ != nullptr && worker_ != INVALID_HANDLE_VALUE; }
    // Ends the suspension of the demo (at completion and, at the latest, at destruction).
    void end_demo_suspension();

    GameSession* session_;
    kite::App* app_;

private:
    // The text beside the bug at this percentage.
    static std::wstring loading_text(int percent);
    void update_text();
    void draw_content(Kite::Graphics* g);

    float step_;
    float fade_ = 0.0f;
    float shown_progress_ = 0.0f;
    kite::AnimationSpot progress_spot_;
    // The frame the bar fills.
    kite::ImageSpot back_spot_;
    float fill_time_;
    float least_time_;
    int updates_ = 0;
    bool drawn_ = false;
    kite::StringSpot text_spot_;
    std::shared_ptr<kite::AnimationSpot> bug_sprite_;
    // How far the bug crawls, from its place at nothing loaded to the left edge at all of it.
    int travel_ = 0;
    HANDLE worker_ = INVALID_HANDLE_VALUE;
    bool completed_ = false;
    bool demo_suspended_ = false;
};

// The screen's screen system (the application's).
kite::ScreenSystem* screen_system_of(GameSession* session);
// Whether the tests asked for thread creation to fail.
bool thread_creation_blocked();

} // namespace oxlin::brackenfold
