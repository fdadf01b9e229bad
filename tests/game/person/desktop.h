#pragma once
// A desktop of its own for the person's driver: an Xvfb display started and stopped here, a small window
// manager on it (so that the program's window has a frame, focus and placement as on a person's desktop), the
// program started on it as a child process, and the only two ways a person has into it: the pointer and keys
// through XTest, and the pixels of the screen.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace oxlin::brackenfold::person {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// What the screen shows, 0xRRGGBB per pixel, row after row.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool empty() const { return pixels.empty(); }
};

class Desktop {
public:
    // Starts the display, of the screen's size in pixels, and the window manager; their files (logs, the
    // manager's settings) go under dir.
    explicit Desktop(const std::filesystem::path& dir, int screen_width = 1024, int screen_height = 768);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    const std::string& display_name() const { return display_name_; }
    // The whole screen.
    Rect screen() const { return Rect{0, 0, screen_width_, screen_height_}; }

    // Starts the program with its folder as working folder and these variables added to the environment.
    void start_program(const std::filesystem::path& exe, const std::map<std::string, std::string>& env,
                       const std::filesystem::path& log);
    // The program's exit status once it has ended (without waiting), or none while it runs.
    std::optional<int> program_status();
    // Waits up to ms for the program to end by itself.
    std::optional<int> wait_program(int ms);
    // Ends a program that does not end by itself.
    void stop_program();

    // The program's top-level window, once it is mapped: its client area and its frame's extents.
    std::optional<Rect> program_window();
    // The frame's extents around the client area (left, right, top, bottom), as the window manager states them.
    std::optional<std::array<int, 4>> frame_extents();

    Frame capture(const Rect& area);

    void pointer_to(int x, int y);
    void button(int number, bool down);
    // A key by its X key symbol, with or without shift.
    void key(unsigned long keysym, bool down);
    bool needs_shift(unsigned long keysym);
    void sync();

private:
    unsigned long find_client(unsigned long window, int depth);

    Display* display_ = nullptr;
    std::string display_name_;
    int server_pid_ = -1;
    int manager_pid_ = -1;
    int program_pid_ = -1;
    std::optional<int> program_status_;
    unsigned long client_ = 0;
    int screen_width_ = 0, screen_height_ = 0;
};

} // namespace oxlin::brackenfold::person
