#pragma once
// A person at the program's window: the pointer moves along a path of small steps at a hand's speed, rests a
// moment before a press, holds the button as a finger does, drags in many small moves, and types with a
// typist's rhythm; what the person knows of the game is what the window shows. Every wait names what it waits
// for and has a time-out: a wait that runs out saves the frame of that moment and fails the script.
//
// The timing is drawn from a generator seeded per script, so a run repeats its own pace.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "tests/game/person/desktop.h"
#include "tests/game/person/look.h"

namespace oxlin::brackenfold::person {

// A step that did not come: the script stops here.
class StepFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Person {
public:
    Person(Desktop& desktop, const Skin& skin, std::filesystem::path frames_dir, unsigned seed);

    // Waits for the program's window, then for the condition on what it shows; a frame a second is saved
    // beside the failure when it does not come within the time-out.
    Frame wait_for(const std::string& what, const std::function<bool(const Frame&)>& seen, int timeout_ms);
    // The same wait for something that may not come: none when it did not (the last frame looked at is kept in
    // last when given).
    std::optional<Frame> seen_within(const std::string& what, const std::function<bool(const Frame&)>& seen,
                                     int timeout_ms, Frame* last = nullptr);
    // The step did not come: the frame of this moment is saved and the script stops.
    [[noreturn]] void give_up(const std::string& what) { fail(what, look()); }
    // The window's content as it is now (the game's 800 x 600 area).
    Frame look();
    // Saves what the window shows under the frames' folder.
    void keep(const std::string& name);
    void keep(const std::string& name, const Frame& frame);

    // The pointer to a point of the game area, along a path, at a person's speed.
    void move_to(int x, int y);
    void move_to(std::pair<int, int> at) { move_to(at.first, at.second); }
    // Moves there, rests 150-700 ms, presses for 60-150 ms.
    void click(std::pair<int, int> at, int button = 1);
    // A hurried hand: moves there along its path and presses after a short rest (30-80 ms); with jump, the
    // pointer's one and only move lands on the point, as a hand that comes from outside the window does.
    void quick_click(std::pair<int, int> at, bool jump = false);
    // A hand that lingers on the button: moves there, rests 30-80 ms and holds the press for 250-450 ms.
    void long_click(std::pair<int, int> at);
    // Moves onto the control of the skin path and clicks its middle.
    void click_control(const std::string& skin_path);
    // Presses at one point, moves to the other with the button held in many small steps, lets go there.
    void drag(std::pair<int, int> from, std::pair<int, int> to);
    // Types the text key by key (letters, digits and spaces).
    void type(const std::string& text);
    // One key by its X key symbol.
    void press_key(unsigned long keysym);
    // A key pressed while Alt is held (Alt+Return switches between the full screen and a window).
    void press_with_alt(unsigned long keysym);
    // Whether the window manager frames the window (it leaves a full-screen window bare).
    bool window_framed();
    // Whether the window is framed and has kept its place, its size and its frame over a third of a second: the
    // window manager frames a window leaving full screen before the window has taken its own size and place.
    bool window_framed_and_still();
    // The window manager's close button on the window's frame.
    void close_window();
    // Waits for the program to end by itself; its status (-1 when it did not end in time).
    int wait_program_end(int timeout_ms);
    // Waits a span drawn from the range, as a person who reads a screen.
    void pause(int low_ms, int high_ms);
    void sleep(int ms);

    // Where the game area lies on the screen (the window's client area).
    const Rect& window() const { return window_; }
    const Skin& skin() const { return skin_; }
    // The time since the script started, for the closing note.
    double seconds() const;

private:
    Rect game_area() const;
    std::pair<int, int> on_screen(int x, int y) const;
    void move_to_screen(int x, int y);
    int draw(int low, int high);
    void ensure_window();
    [[noreturn]] void fail(const std::string& what, const Frame& frame);

    Desktop& desktop_;
    const Skin& skin_;
    std::filesystem::path frames_dir_;
    std::mt19937 random_;
    Rect window_;
    bool have_window_ = false;
    int pointer_x_ = 512, pointer_y_ = 384;
    int kept_ = 0;
    std::chrono::steady_clock::time_point started_;
};

} // namespace oxlin::brackenfold::person
