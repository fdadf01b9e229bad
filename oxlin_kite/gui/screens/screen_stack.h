#pragma once
// The screen stack: which screens exist, which are shown, which one has the focus and which run their per-frame
// calculation. Screens never change the stack directly: they post commands (push, push as an overlay, pop) that
// the stack applies at its next calculation pass, in posting order, so that a screen may close itself or open
// another one from inside any of its own callbacks.
//
// A push hides the screens from the top down to the first one that is not an overlay; an overlay push only takes
// the focus from the top screen, which stays shown and keeps being calculated. After each batch of commands the
// screens from the top down to the first full screen are initialised once and shown, and the top screen is
// activated. Each callback fires once per change of its flag.
//
// Toolkit-free: the framework's screen system (oxlin::kite::ScreenSystem) derives from ScreenSystem and binds the
// stack to the widget manager through the hooks. Commands may be posted from another thread (the patch downloader
// posts an overlay); the queue is locked, and applying stays on the main thread.
#include <memory>
#include <vector>

#include "oxlin/core/log.h"

namespace oxlin::screens {

class ScreenSystem;

class Screen {
public:
    Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    virtual ~Screen();

    // Once in a screen's life, before it is first shown.
    virtual void on_init();
    // A release hook for the screens' own use; the stack never calls it.
    virtual void on_release();
    virtual void on_added();
    virtual void on_removed();
    virtual void on_shown();
    virtual void on_hidden();
    virtual void on_activated();
    virtual void on_deactivated();
    // One frame's calculation, once per pass for every shown screen.
    virtual void on_calculate();
    // A hook for the screens' own use; the stack never calls it.
    virtual void on_idle();

    // Set when a push is queued, cleared when the screen is popped.
    ScreenSystem* screen_system() const;
    bool has_screen_system() const;
    bool is_visible() const;
    bool is_active() const;
    // Set by an overlay push and never cleared again.
    bool is_overlay() const;
    // The screen has a screen system and is its top screen (not yet while its push is only queued).
    bool is_top() const;
    // Posts a pop of this screen; nothing for a screen without screen system.
    void close();

private:
    friend class ScreenSystem;
    struct Impl;

    void init();
    void set_visible(bool visible);
    void activate();
    void deactivate();

    std::unique_ptr<Impl> impl_;
};

class ScreenSystem {
public:
    using ScreenPtr = std::shared_ptr<Screen>;

    ScreenSystem();
    ScreenSystem(const ScreenSystem&) = delete;
    ScreenSystem& operator=(const ScreenSystem&) = delete;
    virtual ~ScreenSystem();

    void push(const ScreenPtr& screen);
    void push_overlay(const ScreenPtr& screen);
    // Null pops whichever screen is on top when the command is applied; a screen that is not the top then is not
    // popped at all.
    void pop(Screen* screen);
    void pop_top() { pop(nullptr); }
    // One pass: apply the queued commands, calculate every shown screen once (bottom first), and apply what the
    // calculations posted.
    void calculate();
    // Drops every screen and command without calling any screen.
    void reset();

    ScreenPtr top() const;
    // Bottom first.
    const std::vector<ScreenPtr>& screens() const;
    bool is_empty() const;
    bool has_no_commands() const;

protected:
    virtual void on_push_queued(const ScreenPtr& screen);
    virtual void on_overlay_push_queued(const ScreenPtr& screen);
    virtual void on_pop_queued();
    virtual void on_commands_applied();
    virtual void on_pushed(const ScreenPtr& screen);
    virtual void on_overlay_pushed(const ScreenPtr& screen);
    // The top screen is still the top entry while this runs.
    virtual void on_popping();
    virtual void after_calculate();
    // A hook for the derived systems' own use; the stack never calls it.
    virtual void on_idle();
    // Whether queued commands may be applied now.
    virtual bool can_apply();
    virtual void on_reset();

private:
    struct ScreenSystem_Impl_;
    std::unique_ptr<ScreenSystem_Impl_> impl_;
};

} // namespace oxlin::screens

namespace oxlin {

// The screen machinery's log channel, "ScreenSystem".
extern LogChannel screen_system_log;

} // namespace oxlin
