/*
 * Keeps the stack of screens and the queue of commands that change it. Posting only appends to the
 * queue; calculate takes the queue in batches, applies each batch to the stack, walks down from
 * the top to initialise, show and activate, and then calculates what is shown. Each screen carries
 * its own flags, and the private setters compare before they call back, so the walks can be
 * repeated freely. Loops that run callbacks go over copies of the stack, because a callback may
 * change the original.
 */
#include "oxlin_kite/gui/screens/screen_stack.h"

#include <algorithm>
#include <set>

#include "appframework/base/crit_sect_lock.h"
#include "oxlin/core/profiler.h"

namespace oxlin {

LogChannel screen_system_log("ScreenSystem", log_info, 0);

} // namespace oxlin

namespace oxlin::screens {

struct Screen::Impl {
    explicit Impl(Screen* owner_) : owner(owner_) {}

    Screen* owner;
    // Not owned. Besides a pop, a reset and the system's destructor also clear it.
    ScreenSystem* screen_system = nullptr;
    bool shown = false;
    bool active = false;
    bool overlay = false;
    bool initialised = false;
};

Screen::Screen() : impl_(std::make_unique<Impl>(this)) {}
Screen::~Screen() = default;

void Screen::on_init() {}
void Screen::on_release() {}
void Screen::on_added() {}
void Screen::on_removed() {}
void Screen::on_shown() {}
void Screen::on_hidden() {}
void Screen::on_activated() {}
void Screen::on_deactivated() {}
void Screen::on_calculate() {}
void Screen::on_idle() {}

ScreenSystem* Screen::screen_system() const { return impl_->screen_system; }
bool Screen::has_screen_system() const { return impl_->screen_system != nullptr; }
bool Screen::is_visible() const { return impl_->shown; }
bool Screen::is_active() const { return impl_->active; }
bool Screen::is_overlay() const { return impl_->overlay; }

bool Screen::is_top() const { return impl_->screen_system && impl_->screen_system->top().get() == this; }

void Screen::close()
{
    // A screen that is on no stack has nothing to post to.
    if (impl_->screen_system)
        impl_->screen_system->pop(this);
}

void Screen::init()
{
    if (impl_->initialised)
        return;
    // Marked before the call, so that an init reached again from inside on_init returns at once.
    impl_->initialised = true;
    on_init();
}

void Screen::set_visible(bool visible)
{
    if (impl_->shown == visible)
        return;
    // The flag changes before the callback, so on_shown and on_hidden already see the new state in
    // is_visible. The activation pair below works the same way.
    impl_->shown = visible;
    if (visible)
        on_shown();
    else
        on_hidden();
}

void Screen::activate()
{
    if (impl_->active)
        return;
    impl_->active = true;
    on_activated();
}

void Screen::deactivate()
{
    if (!impl_->active)
        return;
    impl_->active = false;
    on_deactivated();
}

namespace {

enum class CommandKind { push = 0, push_overlay = 1, pop = 2 };

struct Command {
    CommandKind kind;
    Screen* screen;                 // null in a pop: the top screen when the command is applied
    std::shared_ptr<Screen> holder; // set for the pushes
};

} // namespace

struct ScreenSystem::ScreenSystem_Impl_ {
    explicit ScreenSystem_Impl_(ScreenSystem* owner_) : owner(owner_) {}
    ~ScreenSystem_Impl_() { screen_system_log << "screens::~ScreenSystem_Impl_" << std::endl; }

    void post(Command command)
    {
        Kite::CritSectLock lock(queue_lock);
        queue.push_back(std::move(command));
    }
    bool has_commands()
    {
        Kite::CritSectLock lock(queue_lock);
        return !queue.empty();
    }
    std::vector<Command> take_batch()
    {
        // The lock covers only the swap. The batch is applied after it is released, so other
        // threads can keep posting while callbacks run.
        Kite::CritSectLock lock(queue_lock);
        std::vector<Command> batch;
        batch.swap(queue);
        return batch;
    }

    void apply_commands();
    void apply_push(const std::shared_ptr<Screen>& screen);
    void apply_overlay_push(const std::shared_ptr<Screen>& screen);
    void apply_pop(Screen* screen);
    void activation_walk();
    // Makes a repeated push move a screen to the top instead of entering it twice. The screen gets
    // no on_removed for this.
    void remove_entries(const Screen* screen)
    {
        stack.erase(std::remove_if(stack.begin(), stack.end(),
                                   [screen](const std::shared_ptr<Screen>& s) { return s.get() == screen; }),
                    stack.end());
    }

    ScreenSystem* owner;
    std::vector<std::shared_ptr<Screen>> stack;
    std::vector<Command> queue;
    // Guards the queue alone; the stack has no lock and belongs to the thread that runs calculate.
    Kite::CriticalSection queue_lock;
};

void ScreenSystem::ScreenSystem_Impl_::apply_commands()
{
    if (!has_commands() || !owner->can_apply())
        return;
    while (has_commands() && owner->can_apply()) {
        // Commands posted from the callbacks below go into a fresh batch.
        const std::vector<Command> batch = take_batch();
        for (const Command& command : batch) {
            switch (command.kind) {
            case CommandKind::push:
                apply_push(command.holder);
                break;
            case CommandKind::push_overlay:
                apply_overlay_push(command.holder);
                break;
            case CommandKind::pop:
                apply_pop(command.screen);
                break;
            }
        }
        // One walk per batch, not per command: if full screens A and B are pushed in one batch, A
        // gets on_added but is neither initialised nor shown until B is gone.
        activation_walk();
    }
    owner->on_commands_applied();
}

void ScreenSystem::ScreenSystem_Impl_::apply_push(const std::shared_ptr<Screen>& screen)
{
    // With [X, A, B], where only B is an overlay, B and A are hidden and the loop stops at A; X
    // was already hidden when A was pushed.
    const std::vector<std::shared_ptr<Screen>> snapshot = stack;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        (*it)->deactivate();
        (*it)->set_visible(false);
        if (!(*it)->is_overlay())
            break;
    }
    remove_entries(screen.get());
    stack.push_back(screen);
    // The push set this when it was queued, but a pop of the same screen applied in between has
    // cleared it, as when a pop and a new push of one screen are queued together.
    screen->impl_->screen_system = owner;
    // The derived system's hook comes first, so what it attaches for the screen is in place when
    // on_added runs.
    owner->on_pushed(screen);
    screen->on_added();
}

void ScreenSystem::ScreenSystem_Impl_::apply_overlay_push(const std::shared_ptr<Screen>& screen)
{
    if (!stack.empty()) {
        const std::shared_ptr<Screen> top = stack.back();
        top->deactivate();
    }
    remove_entries(screen.get());
    screen->impl_->screen_system = owner;
    screen->impl_->overlay = true;
    stack.push_back(screen);
    owner->on_overlay_pushed(screen);
    screen->on_added();
}

void ScreenSystem::ScreenSystem_Impl_::apply_pop(Screen* screen)
{
    // A pop that names a screen counts only while that screen is on top. If overlay B is queued
    // before A closes itself, B is on top when the pop is applied, and A stays.
    if (stack.empty() || (screen && stack.back().get() != screen))
        return;
    // Held until the entry is gone, so that the screen outlives its own callbacks.
    const std::shared_ptr<Screen> top = stack.back();
    top->deactivate();
    top->set_visible(false);
    top->on_removed();
    top->impl_->screen_system = nullptr;
    owner->on_popping();
    // The callbacks and the hook above may have changed the stack, for instance by a reset, so the
    // entry is removed only if it is still the top one.
    if (!stack.empty() && stack.back() == top)
        stack.pop_back();
}

void ScreenSystem::ScreenSystem_Impl_::activation_walk()
{
    // A callback that posts a command ends the walk: the next batch runs its own.
    const std::vector<std::shared_ptr<Screen>> snapshot = stack;
    // Three steps over the same range: initialise all, show all, activate the top. For [A, B, C]
    // with only C an overlay, C and B are initialised, then shown, and C is activated; A is not
    // touched. A walk cut short loses nothing, as the next one skips the steps already done.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        (*it)->init();
        if (has_commands())
            return;
        if (!(*it)->is_overlay())
            break;
    }
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        (*it)->set_visible(true);
        if (has_commands())
            return;
        if (!(*it)->is_overlay())
            break;
    }
    if (!snapshot.empty())
        snapshot.back()->activate();
}

ScreenSystem::ScreenSystem() : impl_(std::make_unique<ScreenSystem_Impl_>(this)) {}

ScreenSystem::~ScreenSystem()
{
    // Screens held elsewhere must not point at a system that is gone.
    for (const std::shared_ptr<Screen>& screen : impl_->stack)
        screen->impl_->screen_system = nullptr;
    // A queued screen may since have been pushed to another system; its pointer then belongs to
    // that one and is left alone.
    for (const Command& command : impl_->take_batch())
        if (command.holder && command.holder->impl_->screen_system == this)
            command.holder->impl_->screen_system = nullptr;
}

void ScreenSystem::push(const ScreenPtr& screen)
{
    if (!screen)
        return;
    // Set before posting, so a close right after the push finds the system and queues its pop
    // behind the push.
    screen->impl_->screen_system = this;
    on_push_queued(screen);
    impl_->post(Command{CommandKind::push, screen.get(), screen});
}

void ScreenSystem::push_overlay(const ScreenPtr& screen)
{
    if (!screen)
        return;
    screen->impl_->screen_system = this;
    on_overlay_push_queued(screen);
    impl_->post(Command{CommandKind::push_overlay, screen.get(), screen});
}

void ScreenSystem::pop(Screen* screen)
{
    on_pop_queued();
    // The command holds no reference to the screen; apply_pop only compares the address with the
    // top entry.
    impl_->post(Command{CommandKind::pop, screen, nullptr});
}

void ScreenSystem::calculate()
{
    ProfileScope scope("screens::ScreenSystem::calculate()");
    std::set<const Screen*> calculated;
    // Held for the pass, so that no screen's address is reused while it is in the set.
    std::vector<ScreenPtr> seen;
    // If A's calculation posts a command, the round ends before B's turn. The command is applied
    // and a new round starts on the changed stack: A is skipped through the set, while B, if still
    // shown, and any newly shown screen get their calculation in this same pass.
    for (;;) {
        impl_->apply_commands();
        const std::vector<ScreenPtr> snapshot = impl_->stack;
        seen.insert(seen.end(), snapshot.begin(), snapshot.end());
        for (const ScreenPtr& screen : snapshot) {
            if (screen->is_visible() && calculated.insert(screen.get()).second)
                screen->on_calculate();
            if (impl_->has_commands())
                break;
        }
        // Commands that may not be applied yet stay queued for a later pass; without the can_apply
        // test the loop would spin on them.
        if (!impl_->has_commands() || !can_apply())
            break;
    }
    after_calculate();
}

void ScreenSystem::reset()
{
    // The pointers are cleared while the stack still holds the screens, since clearing it may
    // destroy them.
    for (const ScreenPtr& screen : impl_->stack)
        screen->impl_->screen_system = nullptr;
    for (const Command& command : impl_->take_batch())
        if (command.holder && command.holder->impl_->screen_system == this)
            command.holder->impl_->screen_system = nullptr;
    impl_->stack.clear();
    on_reset();
}

ScreenSystem::ScreenPtr ScreenSystem::top() const { return impl_->stack.empty() ? ScreenPtr() : impl_->stack.back(); }

// This is the live stack, not a copy: a caller whose loop can lead to a pass or a reset needs its
// own copy.
const std::vector<ScreenSystem::ScreenPtr>& ScreenSystem::screens() const { return impl_->stack; }
bool ScreenSystem::is_empty() const { return impl_->stack.empty(); }
bool ScreenSystem::has_no_commands() const { return !impl_->has_commands(); }

void ScreenSystem::on_push_queued(const ScreenPtr&) {}
void ScreenSystem::on_overlay_push_queued(const ScreenPtr&) {}
void ScreenSystem::on_pop_queued() {}
void ScreenSystem::on_commands_applied() {}
void ScreenSystem::on_pushed(const ScreenPtr&) {}
void ScreenSystem::on_overlay_pushed(const ScreenPtr&) {}
void ScreenSystem::on_popping() {}
void ScreenSystem::after_calculate() {}
void ScreenSystem::on_idle() {}
// Asked before each batch, not before each command, so a batch once begun is applied whole.
bool ScreenSystem::can_apply() { return true; }
void ScreenSystem::on_reset() {}

} // namespace oxlin::screens
