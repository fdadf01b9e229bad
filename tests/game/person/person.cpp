/*
 * Turns steps given in the game's 800 x 600 coordinates into pointer, button and key events on the
 * desktop, and turns captures of the window back into frames of that size for the scripts'
 * conditions to judge. Looking and aiming both go through the window rectangle that ensure_window
 * refreshes and the scaling in game_area, so a window that moves or changes size is followed at
 * the next step. Waiting is a loop of looks that ends in a frame, a time-out or a StepFailed with
 * its picture saved. Pauses, speeds and curves draw on one seeded generator, so an added or
 * removed draw shifts the timing of what follows.
 */
#include "tests/game/person/person.h"

#include <X11/keysym.h>

#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>

namespace oxlin::brackenfold::person {

namespace {

// The number leads, padded to two digits, so that a folder listing follows the order of saving up
// to 99. Characters other than letters and digits become underscores, which keeps slashes and
// quotes of a step's name out of the path: 7 and "bouquet 1.0" give "07-bouquet_1_0.png".
std::string file_name(int n, const std::string& name)
{
    std::ostringstream out;
    out << std::setw(2) << std::setfill('0') << n << "-";
    for (char c : name)
        out << (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    out << ".png";
    return out.str();
}

} // namespace

Person::Person(Desktop& desktop, const Skin& skin, std::filesystem::path frames_dir, unsigned seed)
    : desktop_(desktop), skin_(skin), frames_dir_(std::move(frames_dir)), random_(seed),
      started_(std::chrono::steady_clock::now())
{
    std::filesystem::create_directories(frames_dir_);
}

double Person::seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

// Both ends are included.
int Person::draw(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

void Person::sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void Person::pause(int low_ms, int high_ms) { sleep(draw(low_ms, high_ms)); }

// When no window is found the last known rectangle stays in use, and have_window_ stays set until
// wait_program_end clears it.
void Person::ensure_window()
{
    if (const auto at = desktop_.program_window()) {
        window_ = *at;
        have_window_ = true;
    }
}

// The smaller of the two ratios fits both sides: a 1280 x 720 window gives min(1.6, 1.2) = 1.2, so
// the area is 960 x 720 and starts 160 pixels in from the window's left edge.
Rect Person::game_area() const
{
    // The game draws its 800 x 600 area scaled into the window, kept at 4:3 in the middle of it.
    const double scale = std::min(window_.width / 800.0, window_.height / 600.0);
    const int w = int(std::lround(800 * scale)), h = int(std::lround(600 * scale));
    return Rect{window_.x + (window_.width - w) / 2, window_.y + (window_.height - h) / 2, w, h};
}

// The half aims at the middle of a game pixel rather than its edge: in an area 1024 wide, x = 400
// lands 400.5 * 1.28 = 512 pixels in. It relies on window_ being fresh, so callers run
// ensure_window first.
std::pair<int, int> Person::on_screen(int x, int y) const
{
    const Rect area = game_area();
    return {area.x + int((x + 0.5) * area.width / 800.0), area.y + int((y + 0.5) * area.height / 600.0)};
}

Frame Person::look()
{
    ensure_window();
    // An empty frame stands for "no window yet"; seen_within takes it as not seen and goes on
    // waiting.
    if (!have_window_)
        return {};
    const Rect area = game_area();
    const Frame seen = desktop_.capture(area);
    if (seen.empty() || (seen.width == 800 && seen.height == 600))
        return seen;
    // What the person sees, brought back to the game's own pixels.
    Frame game;
    game.width = 800;
    game.height = 600;
    game.pixels.resize(800 * 600);
    // Each game pixel takes the one screen pixel under its centre, without blending, so colours
    // stay exact for the matching. The min keeps the index inside the capture.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            game.pixels[static_cast<std::size_t>(y) * 800 + x] =
                seen.at(std::min(seen.width - 1, int((x + 0.5) * seen.width / 800.0)),
                        std::min(seen.height - 1, int((y + 0.5) * seen.height / 600.0)));
    return game;
}

void Person::keep(const std::string& name) { keep(name, look()); }

// The counter is shared with fail, so kept and failed frames form one numbered sequence.
void Person::keep(const std::string& name, const Frame& frame)
{
    write_png(frame, frames_dir_ / file_name(++kept_, name));
}

void Person::fail(const std::string& what, const Frame& frame)
{
    const auto file = frames_dir_ / file_name(++kept_, "failed-" + what);
    write_png(frame, file);
    std::ostringstream out;
    out << "the step \"" << what << "\" did not come at " << std::fixed << std::setprecision(1) << seconds()
        << " s; the frame is " << file.string();
    throw StepFailed(out.str());
}

// The condition is tried at least once, even with a time-out of 0, since the deadline is checked
// only after a look. It is not asked about an empty frame.
std::optional<Frame> Person::seen_within(const std::string& what, const std::function<bool(const Frame&)>& seen,
                                         int timeout_ms, Frame* last)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    Frame frame;
    for (;;) {
        // An ended program can show nothing more, so this fails at once, even in a wait whose
        // time-out the caller would accept. The frame saved is the one from the previous round,
        // the last sight of the program.
        if (const auto status = desktop_.program_status())
            fail(what + " (the program ended with status " + std::to_string(*status) + ")", frame);
        frame = look();
        if (!frame.empty() && seen(frame)) {
            std::cerr << "person: " << std::fixed << std::setprecision(1) << seconds() << " s: " << what << std::endl;
            return frame;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            if (last != nullptr)
                *last = std::move(frame);
            return std::nullopt;
        }
        sleep(60);
    }
}

Frame Person::wait_for(const std::string& what, const std::function<bool(const Frame&)>& seen, int timeout_ms)
{
    Frame last;
    if (auto frame = seen_within(what, seen, timeout_ms, &last))
        return std::move(*frame);
    // The frame saved is the very one the condition last turned down, not a newer look that might
    // already differ.
    fail(what, last);
}

void Person::move_to(int x, int y)
{
    ensure_window();
    const auto [tx, ty] = on_screen(x, y);
    move_to_screen(tx, ty);
}

// The path starts from pointer_x_ and pointer_y_, the place the last move is known to have ended,
// so whatever moves the pointer must update them.
void Person::move_to_screen(int tx, int ty)
{
    const double dx = tx - pointer_x_, dy = ty - pointer_y_;
    const double distance = std::sqrt(dx * dx + dy * dy);
    // A hand covers 600-1400 pixels a second, on a slight curve, and slows down as it arrives.
    const double speed = draw(600, 1400);
    // One step takes 12 ms: 600 pixels at 1000 pixels a second give 50 steps. At least two are
    // made, even for no distance.
    const int steps = std::max(2, int(distance / speed * 1000.0 / 12.0));
    const double bend = draw(-15, 15) / 100.0;
    const int sx = pointer_x_, sy = pointer_y_;
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        // Fast at first, slow at the end: half the time covers 0.75 of the way. The sideways part
        // runs along (-dy, dx), at right angles to the path, and its sine is zero at the start and
        // the end, so the curve still meets the target.
        const double eased = 1.0 - (1.0 - t) * (1.0 - t);
        const double side = std::sin(t * M_PI) * bend;
        const int px = int(std::lround(sx + dx * eased - dy * side));
        const int py = int(std::lround(sy + dy * eased + dx * side));
        desktop_.pointer_to(px, py);
        sleep(12);
    }
    desktop_.pointer_to(tx, ty);
    pointer_x_ = tx;
    pointer_y_ = ty;
}

void Person::click(std::pair<int, int> at, int button)
{
    move_to(at);
    pause(150, 700);
    desktop_.button(button, true);
    pause(60, 150);
    desktop_.button(button, false);
    desktop_.sync();
}

void Person::quick_click(std::pair<int, int> at, bool jump)
{
    ensure_window();
    if (jump) {
        const auto [tx, ty] = on_screen(at.first, at.second);
        desktop_.pointer_to(tx, ty);
        // The jump goes round move_to_screen, so the position is recorded here for the next path
        // to start from.
        pointer_x_ = tx;
        pointer_y_ = ty;
    } else {
        move_to(at);
    }
    pause(30, 80);
    desktop_.button(1, true);
    pause(60, 120);
    desktop_.button(1, false);
    desktop_.sync();
}

void Person::long_click(std::pair<int, int> at)
{
    ensure_window();
    move_to(at);
    pause(30, 80);
    desktop_.button(1, true);
    desktop_.sync();
    pause(250, 450);
    desktop_.button(1, false);
    desktop_.sync();
}

void Person::click_control(const std::string& skin_path)
{
    const auto at = skin_.centre(skin_path);
    if (!at)
        throw StepFailed("the skin documents do not place " + skin_path);
    click(*at);
}

// Unlike move_to_screen the held path is straight and even, about 6 pixels a step: 300 pixels make
// 50 steps. A short drag still gets 8, so that it does not shrink to a single jump.
void Person::drag(std::pair<int, int> from, std::pair<int, int> to)
{
    move_to(from);
    pause(200, 500);
    desktop_.button(1, true);
    pause(120, 250);
    // The held button travels in small moves, as a hand drags.
    const int sx = pointer_x_, sy = pointer_y_;
    const auto [tx, ty] = on_screen(to.first, to.second);
    const double dx = tx - sx, dy = ty - sy;
    const int steps = std::max(8, int(std::sqrt(dx * dx + dy * dy) / 6.0));
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        desktop_.pointer_to(int(std::lround(sx + dx * t)), int(std::lround(sy + dy * t)));
        sleep(draw(10, 20));
    }
    pointer_x_ = tx;
    pointer_y_ = ty;
    pause(150, 400);
    desktop_.button(1, false);
    desktop_.sync();
}

// Shift goes down before the key and up after it, so that it covers the whole press.
void Person::press_key(unsigned long keysym)
{
    const bool shift = desktop_.needs_shift(keysym);
    if (shift) {
        desktop_.key(XK_Shift_L, true);
        pause(40, 90);
    }
    desktop_.key(keysym, true);
    pause(50, 120);
    desktop_.key(keysym, false);
    if (shift) {
        pause(20, 60);
        desktop_.key(XK_Shift_L, false);
    }
    desktop_.sync();
}

void Person::press_with_alt(unsigned long keysym)
{
    desktop_.key(XK_Alt_L, true);
    pause(80, 160);
    desktop_.key(keysym, true);
    pause(50, 120);
    desktop_.key(keysym, false);
    pause(30, 80);
    desktop_.key(XK_Alt_L, false);
    desktop_.sync();
}

bool Person::window_framed()
{
    ensure_window();
    const auto extents = desktop_.frame_extents();
    // The third extent is the height of the frame's top edge; below 8 pixels it does not count as
    // a title bar.
    return extents && (*extents)[2] >= 8;
}

bool Person::window_framed_and_still()
{
    if (!window_framed())
        return false;
    // A copy, because the second window_framed call below refreshes window_ itself.
    const Rect before = window_;
    const auto frame_before = desktop_.frame_extents();
    sleep(350);
    if (!window_framed())
        return false;
    const Rect& now = window_;
    const bool still = now.x == before.x && now.y == before.y && now.width == before.width &&
                       now.height == before.height && desktop_.frame_extents() == frame_before;
    if (!still)
        std::cerr << "person: " << std::fixed << std::setprecision(1) << seconds() << " s: the window moved from "
                  << before.x << "," << before.y << " " << before.width << "x" << before.height << " to " << now.x
                  << "," << now.y << " " << now.width << "x" << now.height << std::endl;
    return still;
}

void Person::type(const std::string& text)
{
    for (char c : text) {
        pause(90, 260);
        // The X key symbols of letters and digits equal their character codes, so the character
        // serves as the symbol. Going through unsigned char keeps a negative char from widening
        // into a huge value.
        press_key(c == ' ' ? XK_space : static_cast<unsigned long>(static_cast<unsigned char>(c)));
    }
}

int Person::wait_program_end(int timeout_ms)
{
    const auto status = desktop_.wait_program(timeout_ms);
    // Cleared even after a time-out: look then returns empty frames until a window is found again.
    have_window_ = false;
    if (status)
        std::cerr << "person: " << std::fixed << std::setprecision(1) << seconds() << " s: the program ended with "
                  << *status << std::endl;
    return status.value_or(-1);
}

void Person::close_window()
{
    ensure_window();
    const auto extents = desktop_.frame_extents();
    if (!extents || (*extents)[2] < 8)
        throw StepFailed("the window has no title bar to close it by");
    // The close button is the last of the title bar's buttons, at its right end, as tall as the bar less its
    // margins: it is looked for as the rightmost column of the bar that differs from the bar itself.
    const int top = (*extents)[2];
    // The extents come as left, right, top. The bar lies above the client area and spans both side
    // borders, so the strip's coordinates count from its corner and bar.x and bar.y are added back
    // before the move.
    const Rect bar{window_.x - (*extents)[0], window_.y - top, window_.width + (*extents)[0] + (*extents)[1], top};
    const Frame strip = desktop_.capture(bar);
    const int row = top / 2;
    const std::uint32_t background = strip.at(strip.width / 2, 1);
    int right = -1;
    // The walk goes leftwards over the last 78 columns and skips pixels that look like the bar or
    // like its outermost column, which may be a border.
    for (int x = strip.width - 2; x > strip.width - 80 && right < 0; --x)
        if (strip.at(x, row) != background && strip.at(x, row) != strip.at(strip.width - 1, row))
            right = x;
    // From the button's right edge the aim goes back half its size: a bar 24 high gives a size of
    // 16, and an edge at column 190 gives 190 - 8 + 1 = 183. When no column differs, the aim is a
    // guess half a bar's height and 2 pixels in from the right end.
    const int size = std::max(8, top - 8);
    const int cx = right >= 0 ? right - size / 2 + 1 : strip.width - top / 2 - 2;
    move_to_screen(cx + bar.x, row + bar.y);
    pause(150, 700);
    desktop_.button(1, true);
    pause(60, 150);
    desktop_.button(1, false);
    desktop_.sync();
}

} // namespace oxlin::brackenfold::person
