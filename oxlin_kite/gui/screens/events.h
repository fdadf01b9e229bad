#pragma once
// The typed input events that controls receive instead of the window's raw mouse and keyboard calls. The input
// processor makes one on its stack for each raw call, the screen system offers it once to the controls that want it,
// and it is destroyed when the call returns: nobody keeps a pointer to an event.
//
// A control recognises an event by its class (dynamic_cast to SelectPressEvent, KeyPressEvent, ...), reads the
// pointer position from the input state the event points to, and asks is_handled before acting, since the dispatch
// goes on offering an event after the first control took it.
#include <cstdint>
#include <memory>

#include "oxlin_kite/gui/screens/input.h"
#include "oxlin/utils/math.h"

namespace oxlin::kite {

class Control;

namespace events {

class Event {
public:
    Event() : handled_by_(std::make_unique<Control*>(nullptr)) {}
    virtual ~Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // The control that handled the event first, or null.
    Control* is_handled() const { return *handled_by_; }
    // Recorded by the dispatch on an event it was given by constant reference.
    void set_handled_by(Control* control) const { *handled_by_ = control; }

private:
    std::unique_ptr<Control*> handled_by_;
};

class CursorEvent : public Event {};
class KeyboardEvent : public Event {};

} // namespace events

// What every event of the framework's processor carries: the input state it was made from.
class BasicEvent {
public:
    explicit BasicEvent(Input* input) : input_(std::make_unique<Input*>(input)) {}
    virtual ~BasicEvent() = default;
    BasicEvent(const BasicEvent&) = delete;
    BasicEvent& operator=(const BasicEvent&) = delete;

    Input* input() const { return *input_; }

private:
    std::unique_ptr<Input*> input_;
};

class CursorEvent : public events::CursorEvent, public BasicEvent {
public:
    explicit CursorEvent(Input* input) : BasicEvent(input) {}
    // The pointer position when the event was made.
    math::Point2<int> position() const { return input()->position(); }
};

// Left button.
class SelectPressEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
class SelectReleaseEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
// Middle button.
class MiddlePressEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
class MiddleReleaseEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
// Right button.
class ContextPressEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
class ContextReleaseEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
// Left double click.
class OpenEventA : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};
// Right double click.
class ContextOpenEvent : public CursorEvent {
public:
    using CursorEvent::CursorEvent;
};

// In Windows wheel units: 120 a notch, with the sign of the notches.
class WheelEvent : public CursorEvent {
public:
    WheelEvent(Input* input, int delta) : CursorEvent(input), delta_(delta) {}
    int delta() const { return delta_; }

private:
    std::int32_t delta_;
};

// The pointer moved; the input state already holds the new position.
class PositionEvent : public CursorEvent {
public:
    PositionEvent(Input* input, const math::Point2<int>& delta)
        : CursorEvent(input), delta_(std::make_unique<math::Point2<int>>(delta))
    {
    }
    // The move since the previous position.
    const math::Point2<int>& delta() const { return *delta_; }

private:
    std::unique_ptr<math::Point2<int>> delta_;
};

class KeyboardEvent : public events::KeyboardEvent, public BasicEvent {
public:
    explicit KeyboardEvent(Input* input) : BasicEvent(input) {}
    // Whether the key table marks the key down (a key's first press is not yet marked while it is dispatched).
    bool is_key_down(int key_code) const { return input()->is_key_down(key_code); }
};

class KeyEvent : public KeyboardEvent {
public:
    KeyEvent(Input* input, int key_code, bool down)
        : KeyboardEvent(input), key_(std::make_unique<Key>(Key{key_code, down ? 1 : 0}))
    {
    }
    // The virtual-key code (13 Enter, 27 Escape).
    int key_code() const { return key_->code; }
    bool is_down() const { return key_->down != 0; }

private:
    struct Key {
        std::int32_t code;
        std::int32_t down;
    };
    std::unique_ptr<Key> key_;
};

class KeyPressEvent : public KeyEvent {
public:
    KeyPressEvent(Input* input, int key_code) : KeyEvent(input, key_code, true) {}
};

class KeyReleaseEvent : public KeyEvent {
public:
    KeyReleaseEvent(Input* input, int key_code) : KeyEvent(input, key_code, false) {}
};

// A typed character. The whole 16-bit unit is kept, so text beyond Latin-1 (Cyrillic among it) survives.
class CharEvent : public KeyboardEvent {
public:
    CharEvent(Input* input, wchar_t ch)
        : KeyboardEvent(input), char_(std::make_unique<Char>(Char{static_cast<std::uint16_t>(ch), 1}))
    {
    }
    wchar_t character() const { return static_cast<wchar_t>(char_->unit); }

private:
    struct Char {
        std::uint16_t unit;
        std::uint8_t flag;
    };
    std::unique_ptr<Char> char_;
};

} // namespace oxlin::kite
