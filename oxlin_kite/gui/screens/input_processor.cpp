/*
 * Turns raw mouse and keyboard calls into typed events for the screen system. The handlers share
 * one Input, and each event gets a pointer to it, so whether the state changes before or after a
 * dispatch decides what receivers read. The pointer position is updated before the move event goes
 * out, the key table only after the key event.
 */
#include "oxlin_kite/gui/screens/input_processor.h"

#include "oxlin_kite/gui/screens/events.h"
#include "oxlin_kite/gui/screens/screen_system.h"
#include "oxlin_kite/editor/visual_holders_manager.h"

namespace oxlin::kite {

namespace {

bool ignored() { return KiteVisualHoldersManager::is_editing(); }

} // namespace

KiteInputProcessor::KiteInputProcessor(ScreenSystem* screen_system) : screen_system_(screen_system) {}

void KiteInputProcessor::MouseMove(int x, int y)
{
    if (ignored() || !screen_system_)
        return;
    // Kept for the delta: a move from (100, 50) to (110, 45) stores the new position and reports
    // (10, -5).
    const math::Point2<int> previous = input_.position();
    input_.set_position(math::Point2<int>(x, y));
    {
        const PositionEvent event(&input_, math::Point2<int>(x - previous.x, y - previous.y));
        screen_system_->dispatch(event);
    }
    // Tested again because a receiver of the event may have led to detach().
    if (screen_system_)
        screen_system_->on_mouse_moved(x, y);
}

void KiteInputProcessor::MouseDown(int, int, int click_code)
{
    if (ignored() || !screen_system_)
        return;
    switch (click_code) {
    case 1:
        screen_system_->dispatch(SelectPressEvent(&input_));
        break;
    case 2:
        // The first click of the pair already made the press.
        screen_system_->dispatch(OpenEventA(&input_));
        break;
    case 3:
        screen_system_->dispatch(MiddlePressEvent(&input_));
        break;
    case -1:
        screen_system_->dispatch(ContextPressEvent(&input_));
        break;
    // A right double click makes a second press and then the open event, unlike the left one,
    // which makes only the open event. The press may lead to detach(), hence the test between the
    // two.
    case -2:
        screen_system_->dispatch(ContextPressEvent(&input_));
        if (screen_system_)
            screen_system_->dispatch(ContextOpenEvent(&input_));
        break;
    default:
        break;
    }
}

void KiteInputProcessor::MouseUp(int, int, int click_code)
{
    if (ignored() || !screen_system_)
        return;
    switch (click_code) {
    case 1:
        screen_system_->dispatch(SelectReleaseEvent(&input_));
        break;
    case 3:
        screen_system_->dispatch(MiddleReleaseEvent(&input_));
        break;
    case -1:
        screen_system_->dispatch(ContextReleaseEvent(&input_));
        break;
    default:
        break;
    }
}

void KiteInputProcessor::MouseWheel(int notches)
{
    if (ignored() || !screen_system_)
        return;
    // Windows counts 120 units to a wheel notch, so -2 notches become -240.
    screen_system_->dispatch(WheelEvent(&input_, notches * 120));
}

void KiteInputProcessor::MouseHover(int x, int y)
{
    if (ignored() || !screen_system_)
        return;
    screen_system_->on_mouse_hover(x, y);
}

void KiteInputProcessor::TrackHover()
{
    if (screen_system_)
        screen_system_->track_hover();
}

void KiteInputProcessor::KeyUp(int key)
{
    if (ignored() || !screen_system_)
        return;
    // The release goes out while the key still reads as down; the table is cleared afterwards.
    screen_system_->dispatch(KeyReleaseEvent(&input_, key));
    input_.set_key(key, false);
}

void KiteInputProcessor::KeyDown(int key)
{
    if (ignored() || !screen_system_)
        return;
    // Marked down only after the dispatch: a first press reads as not yet down, a repeat as down.
    screen_system_->dispatch(KeyPressEvent(&input_, key));
    input_.set_key(key, true);
}

void KiteInputProcessor::KeyChar(wchar_t ch)
{
    if (ignored() || !screen_system_)
        return;
    screen_system_->dispatch(CharEvent(&input_, ch));
}

} // namespace oxlin::kite
