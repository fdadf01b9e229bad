#pragma once
// The script driver of the recorded playthroughs: a script of player steps run from inside the real program's
// main loop, one look per drawn frame, on the game's own window input (window messages in the headless input
// queue, so that the demo recording sees them as it sees a player's).
//
// A step waits for what it needs (a screen on top, a control shown, a number of updates), then acts once; every
// wait is bounded by a count of updates, and a wait that runs out fails the run: the driver names the step and
// the top screen, writes a screenshot of that moment and closes the program. While a demo plays the script does
// not act (the demo brings the input); the driver then only takes the shots at the update counts the recording
// kept.
//
// Each presented frame gets a hash of what it drew, read from the recording Direct3D device's call log: the draw
// calls with their render and stage states and vertices, and for each texture set the hash of its content.
// Creation, upload and release calls are left out (loader threads make and drop images at their own pace), and
// so are the state reads, and the frames drawn while the demo is suspended. Two runs that draw the same frames
// give the same sequence of (update count, hash).
//
// For a look at a run: OX_PLAYTHROUGH_VERBOSE=1 names each step as it is done (and each click's point) and, on
// the OpenGL device, writes each shot's device frame and difference picture; OX_PLAYTHROUGH_DUMP_UPDATE=<n>
// writes the call log of the frames at update n beside the shots' folder (each call with its texture's hash, its
// vertex count and their hash), and OX_PLAYTHROUGH_LOOK_AT_UPDATE=<n> a software picture of the frame at update n
// into it.
//
// The clock is a manual one that only the main thread's sleeps move: the main loop sleeps out its frame spans
// and so runs at game speed without waiting, while the other threads' sleeps (cursor thread, loaders) leave the
// game's time alone.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"

namespace Kite {
class WidgetManager;
}
namespace oxlin::kite {
class Control;
}

namespace oxlin::brackenfold::playthrough {

// Time that moves by the main thread's sleeps alone; a stall jumps it forward at once.
class ScriptClock final : public platform::Clock {
public:
    ScriptClock();
    std::uint64_t now_ns() override;
    void sleep(std::uint32_t ms) override;
    void stall(std::uint32_t ms);

private:
    std::thread::id main_;
    std::atomic<std::uint64_t> now_;
};

struct Frame {
    int update = 0;
    std::uint64_t hash = 0;
    bool operator==(const Frame&) const = default;
};

struct Shot {
    std::string name;
    int update = 0;
};

// Where the pointer goes for a click: a point in the window, found when the step acts.
using Target = std::function<std::optional<std::pair<int, int>>()>;

// One move of a player who plays on their own: a click of the left button, or of the right one, at a point; or,
// with an end, a drag with the left button from the point to the end.
struct Move {
    Move() = default;
    Move(std::string what_, int x_, int y_, bool right_ = false) : what(std::move(what_)), x(x_), y(y_), right(right_)
    {
    }
    static Move drag(std::string what, std::pair<int, int> from, std::pair<int, int> to)
    {
        Move move(std::move(what), from.first, from.second);
        move.drag_to = to;
        return move;
    }
    std::string what;
    int x = 0;
    int y = 0;
    bool right = false;
    std::optional<std::pair<int, int>> drag_to;
};
// The next move, or none while there is nothing to do.
using Chooser = std::function<std::optional<Move>()>;

class Driver {
public:
    enum class Mode { record, play };

    // Shots go to shot_dir as "<nn>-<name>.png"; a stall of stall_ms at update stall_update (0: none).
    Driver(Mode mode, std::filesystem::path shot_dir);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // ---- the script (built before the run) ----
    // Waits until the screen of this skin path is the top screen.
    Driver& wait_screen(const std::string& skin_path, int bound = 3000);
    // Waits until the screen of this skin path is shown, on top or under overlays.
    Driver& wait_shown(const std::string& skin_path, int bound = 3000);
    // Waits until a shown, enabled control of this skin path can be clicked (for screens without a path).
    Driver& wait_control(const std::string& skin_path, int bound = 3000);
    // Waits until a shown, enabled control of this skin path lies on the top screen, then clicks its centre.
    Driver& click(const std::string& skin_path, int bound = 3000);
    // Waits until the target can be found, then clicks it.
    Driver& click_target(const std::string& name, Target target, int bound = 3000);
    // The same with the right button.
    Driver& right_click_target(const std::string& name, Target target, int bound = 3000);
    // Waits until both ends can be found, then drags with the left button from one to the other: the pointer
    // comes over the start, the button goes down, the pointer moves halfway, then onto the end, and the button
    // goes up there.
    Driver& drag_target(const std::string& name, Target from, Target to, int bound = 3000);
    // Plays on its own until the condition holds: at each look the chooser gives the next move, which is made
    // as a click; then a few updates pass for the game to answer before the chooser looks again.
    Driver& play_until(const std::string& name, Chooser chooser, std::function<bool()> done, int bound);
    Driver& type(const std::wstring& text);
    Driver& key(int vk);
    // Lets n updates pass.
    Driver& wait_updates(int n);
    // Waits until the condition holds.
    Driver& wait_until(const std::string& name, std::function<bool()> condition, int bound = 3000);
    // The pointer leaves the window, one frame passes, then the software picture of the widget tree is written.
    Driver& shot(const std::string& name);
    // Asks the main window to close.
    Driver& close();

    // While playing: the shots to take, by the update counts of the recording.
    void expect_shots(std::vector<Shot> shots);
    // The clock jumps by ms at the first frame at or after the update count.
    void stall_at(int update, std::uint32_t ms);
    // While playing on the OpenGL device: at each shot the back buffer is read before it is presented and
    // compared with the software shot; a frame off by more than the tolerance is written beside it with a
    // picture of the differences. The other frames reach the device call for call, but their back buffer is not
    // rasterized nor presented (platform/d3d/gl/gl_testing.h): nobody reads it.
    void compare_with_device(bool on) { compare_device_ = on; }
    const std::vector<std::string>& device_differences() const { return device_differences_; }
    // Called at each drawn frame, before the script looks, with the update count (for timing the frames).
    void set_frame_observer(std::function<void(int update)> observer) { frame_observer_ = std::move(observer); }
    // The whole run's bound: past it the run fails and the program is closed.
    void limit_updates(int n) { update_limit_ = n; }
    // The readable-screens check (tests/game/readable/) looks at each shot and at each state of the screens that
    // stays settled for a moment; its failures and marked frames go into the folder ("report.txt", "<nn>-<look>.png").
    // The run itself does not fail by them: the entries game.readable.<run> read the report.
    void check_readable(std::filesystem::path dir);

    // ---- the run ----
    // Installs the clock and the frame hook; remove undoes both.
    void install();
    void remove();
    // Takes what the log holds after the last frame.
    void finish();

    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    // Every step done.
    bool complete() const { return next_ == steps_.size(); }
    std::size_t steps_done() const { return next_; }
    std::size_t step_count() const { return steps_.size(); }
    const std::vector<Frame>& frames() const { return frames_; }
    const std::vector<Shot>& shots() const { return shots_; }
    const std::filesystem::path& shot_dir() const { return shot_dir_; }
    ScriptClock& clock() { return clock_; }

    // The skin path of the top screen ("" when there is none or it has no path).
    static std::string top_screen();
    // The centre of the shown control of the path on the top screen (any shown one when none lies there).
    static std::optional<std::pair<int, int>> control_centre(const std::string& skin_path);
    // The centre of the shown button of the top screen that carries this label (buttons made without a path,
    // such as a dialog's answers).
    static std::optional<std::pair<int, int>> label_centre(const std::wstring& label);
    // The first shown, enabled control that the test accepts, in drawing order (null when none does): the way
    // to a game control without a path of its own, such as the shop panel or the farm field.
    static kite::Control* find_control(const std::function<bool(const kite::Control&)>& test);

private:
    struct Step {
        std::string name;
        // Answers true when the step is done; it may act on the way.
        std::function<bool(Driver&)> run;
        int bound = 0;
        int started = -1;
    };

    bool on_frame(Kite::WidgetManager& manager);
    void take_log();
    std::string stable_ids(const std::string& text);
    void run_script(int update);
    void take_due_shots(int update);
    void fail(const std::string& why);
    void write_shot(const std::string& file);
    void compare_device_frame(const std::string& name);
    void add(std::string name, std::function<bool(Driver&)> run, int bound);
    // The readable check at this frame: at a shot just taken, or when the screens have settled in a new state.
    void look_readable(int update, bool shot_taken);
    void finish_readable();
    // A click (left or right) at the target's point, found when the step starts.
    Driver& add_click(std::string name, Target target, int bound, bool right);

    Mode mode_;
    std::filesystem::path shot_dir_;
    ScriptClock clock_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::string failure_;
    bool closing_ = false;
    int update_limit_ = 200000;

    std::vector<Frame> frames_;
    std::uint64_t hash_ = 0;
    // The device's settings as the calls left them (setting -> hash of its value), and their hash.
    std::map<std::string, std::uint64_t> state_;
    std::uint64_t state_hash_ = 0;
    bool state_hash_valid_ = false;
    bool frame_open_ = false;
    // Past the widgets' drawing: what comes before the frame is presented is the Direct3D interface's own
    // cursor, drawn where the cursor thread last put it, and its animation, timed by the real clock.
    bool cursor_part_ = false;
    // The device's object numbers, by the order of their first use in a counted frame.
    std::map<unsigned long, std::size_t> first_use_;
    int last_update_ = 0;
    bool last_counted_ = false;

    std::vector<Shot> shots_;
    std::vector<Shot> expected_shots_;
    int stall_update_ = -1;
    std::uint32_t stall_ms_ = 0;
    bool installed_ = false;
    std::function<void(int)> frame_observer_;
    bool compare_device_ = false;
    std::vector<std::uint32_t> last_shot_;
    // The pixels of the last shot that a resampling draw wrote, left out of the device comparison.
    std::vector<bool> last_shot_resampled_;
    std::vector<std::string> device_differences_;

    std::filesystem::path readable_dir_;
    std::string readable_state_;
    int readable_since_ = 0;
    std::vector<std::string> readable_seen_;
    std::vector<std::string> readable_lines_;
    int readable_looks_ = 0;
};

// ---- files of a run ----
void write_frames(const std::filesystem::path& file, const std::vector<Frame>& frames);
std::vector<Frame> read_frames(const std::filesystem::path& file);
void write_shots(const std::filesystem::path& file, const std::vector<Shot>& shots);
std::vector<Shot> read_shots(const std::filesystem::path& file);

} // namespace oxlin::brackenfold::playthrough
