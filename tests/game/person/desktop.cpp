/*
 * Runs a private X display with a window manager and one program on it, and gives a test the
 * pointer, the keys and the screen's pixels. The constructor brings up the server, the connection
 * and the manager in that order, waiting for each, and the destructor takes them down after the
 * program. Child processes are started by one helper and ended by another, which marks a pid as
 * gone by setting it to -1. The program's window is found through its process id and remembered
 * until it is no longer visible.
 */
#include "tests/game/person/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace oxlin::brackenfold::person {

namespace {

using namespace std::chrono_literals;

// Starts a child with these arguments and the environment plus extra; its output goes to log.
int spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra,
          const std::filesystem::path& log, const std::filesystem::path& cwd = {}, int keep_fd = -1)
{
    // Names in extra replace inherited ones: an inherited DISPLAY=:0 is skipped and DISPLAY=:5
    // added, so the child never sees two entries for one name.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos && extra.count(entry.substr(0, eq)) != 0)
            continue;
        env.push_back(entry);
    }
    for (const auto& [name, value] : extra)
        env.push_back(name + "=" + value);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0)
            dup2(null, 0);
        // Keeps the child from holding the parent's files, pipes and X connection open. The one
        // exception is the descriptor that the child was told to write to.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keep_fd)
                close(fd);
        // A failed change of folder ends the child with 126 and a failed start with 127. _exit
        // leaves out the exit handlers and buffered output copied from the parent.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Ends a child we started: a polite signal first, then a hard one.
void end_child(int& pid, int grace_ms)
{
    // To kill, 0 or a negative number means a group of processes, so a child that is not running
    // must stop here.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int waited = 0; waited < grace_ms; waited += 20) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    // The grace time is over. SIGKILL cannot be caught, so the blocking wait ends, and it also
    // collects the child so that no zombie stays.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Xlib's default handler ends the whole process on a protocol error. A window can vanish between
// two calls, so errors are dropped here and the callers look at the return values.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

bool wm_running(Display* d)
{
    // A window manager that follows the EWMH standard sets this property on the root window, so
    // its presence shows that the manager is running.
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &rest, &data) == Success &&
                       count == 1;
    if (data != nullptr)
        XFree(data);
    return found;
}

} // namespace

Desktop::Desktop(const std::filesystem::path& dir, int screen_width, int screen_height)
    : screen_width_(screen_width), screen_height_(screen_height)
{
    std::filesystem::create_directories(dir);
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    // The server picks a free display number itself and writes it to the pipe once it listens.
    server_pid_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                         std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24", "-nolisten", "tcp",
                         "-noreset"},
                        {}, dir / "xvfb.log", {}, fds[1]);
    // The parent's copy of the write end must go, or the read below would never report the end of
    // the pipe if the server died early.
    close(fds[1]);
    std::string number;
    char c = 0;
    // Reading must not block, or the deadline would not be looked at while the server is silent.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        // Collects the digits up to the newline, so "5" and a newline become the display ":5". A
        // result of 0 means that the writer has closed the pipe, and a negative one that nothing
        // has come yet.
        const ssize_t n = read(fds[0], &c, 1);
        if (n == 1) {
            if (c == '\n')
                break;
            number.push_back(c);
        } else if (n == 0) {
            break;
        } else {
            std::this_thread::sleep_for(10ms);
        }
    }
    close(fds[0]);
    if (number.empty())
        throw std::runtime_error("the X server did not start (see " + (dir / "xvfb.log").string() + ")");
    display_name_ = ":" + number;
    display_ = XOpenDisplay(display_name_.c_str());
    if (display_ == nullptr)
        throw std::runtime_error("cannot open the display " + display_name_);
    // The handler holds for the whole process, not for this connection alone.
    XSetErrorHandler(ignore_x_errors);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor))
        throw std::runtime_error("the X server has no XTest");
    // A home of its own keeps the manager away from the settings of whoever runs the tests.
    const auto home = dir / "wm";
    std::filesystem::create_directories(home);
    manager_pid_ = spawn({"openbox", "--sm-disable"},
                         {{"DISPLAY", display_name_},
                          {"HOME", home.string()},
                          {"XDG_CONFIG_HOME", home.string()},
                          {"XDG_CACHE_HOME", home.string()}},
                         dir / "openbox.log");
    const auto wm_deadline = std::chrono::steady_clock::now() + 20s;
    // The constructor returns only once the manager is running, so a program started afterwards
    // gets its frame and placement.
    while (!wm_running(display_)) {
        if (std::chrono::steady_clock::now() > wm_deadline)
            throw std::runtime_error("the window manager did not start (see " + (dir / "openbox.log").string() + ")");
        std::this_thread::sleep_for(50ms);
    }
}

Desktop::~Desktop()
{
    // The program goes first, while its display still exists. The connection is closed before the
    // server ends, because Xlib treats a lost server as fatal to the process.
    stop_program();
    if (display_ != nullptr)
        XCloseDisplay(display_);
    end_child(manager_pid_, 2000);
    end_child(server_pid_, 2000);
}

void Desktop::start_program(const std::filesystem::path& exe, const std::map<std::string, std::string>& env,
                            const std::filesystem::path& log)
{
    auto all = env;
    // Set after the copy, so it wins over a DISPLAY that the caller passed.
    all["DISPLAY"] = display_name_;
    // The status and the window of an earlier program must not be taken for those of the new one.
    program_status_.reset();
    client_ = 0;
    program_pid_ = spawn({exe.string()}, all, log, exe.parent_path());
}

std::optional<int> Desktop::program_status()
{
    if (program_pid_ > 0) {
        int status = 0;
        // A child can be collected only once, so its status is kept for later calls. Death by a
        // signal is reported as in a shell: signal 9 gives 137.
        if (waitpid(program_pid_, &status, WNOHANG) == program_pid_) {
            program_pid_ = -1;
            program_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    return program_status_;
}

std::optional<int> Desktop::wait_program(int ms)
{
    // The status is asked before the first sleep, so a wait of 0 still notices a program that has
    // already ended.
    for (int waited = 0; waited <= ms; waited += 20) {
        if (const auto status = program_status())
            return status;
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

void Desktop::stop_program()
{
    if (program_pid_ > 0)
        end_child(program_pid_, 5000);
}

// Searches depth first from the given window, because the manager puts the program's window inside
// a frame of its own. A match carries the program's process id, is visible and is at least 100
// pixels wide, which passes over small helper windows.
unsigned long Desktop::find_client(unsigned long window, int depth)
{
    const Atom pid_atom = XInternAtom(display_, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &rest,
                           &data) == Success &&
        data != nullptr) {
        // Xlib hands out 32-bit property items as longs, whatever the size of a long is.
        const long pid = count == 1 ? *reinterpret_cast<long*>(data) : 0;
        XFree(data);
        XWindowAttributes attributes{};
        if (pid == program_pid_ && XGetWindowAttributes(display_, window, &attributes) &&
            attributes.map_state == IsViewable && attributes.width >= 100)
            return window;
    }
    // The root has depth 0, so windows down to depth 4 are examined, but the children of those are
    // not.
    if (depth > 3)
        return 0;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display_, window, &root, &parent, &children, &n))
        return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < n && found == 0; ++i)
        found = find_client(children[i], depth + 1);
    if (children != nullptr)
        XFree(children);
    return found;
}

std::optional<Rect> Desktop::program_window()
{
    if (client_ == 0 && program_pid_ > 0)
        client_ = find_client(DefaultRootWindow(display_), 0);
    if (client_ == 0)
        return std::nullopt;
    XWindowAttributes attributes{};
    // A window that is gone or hidden is forgotten, and the next call searches anew.
    if (!XGetWindowAttributes(display_, client_, &attributes) || attributes.map_state != IsViewable) {
        client_ = 0;
        return std::nullopt;
    }
    int x = 0, y = 0;
    Window child = 0;
    // The window's own position counts from its parent, the frame, so its corner is translated to
    // the root's coordinates.
    XTranslateCoordinates(display_, client_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return Rect{x, y, attributes.width, attributes.height};
}

std::optional<std::array<int, 4>> Desktop::frame_extents()
{
    if (client_ == 0)
        return std::nullopt;
    const Atom extents = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    std::optional<std::array<int, 4>> out;
    if (XGetWindowProperty(display_, client_, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &rest,
                           &data) == Success &&
        data != nullptr && count == 4) {
        const long* v = reinterpret_cast<long*>(data);
        out = std::array<int, 4>{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    }
    if (data != nullptr)
        XFree(data);
    return out;
}

Frame Desktop::capture(const Rect& area)
{
    Frame frame;
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
    // A failed grab gives an empty frame, which the caller can tell by empty().
    if (image == nullptr)
        return frame;
    frame.width = area.width;
    frame.height = area.height;
    frame.pixels.resize(static_cast<std::size_t>(area.width) * area.height);
    // XGetPixel copes with the image's byte order and depth, and the mask keeps the 24 colour
    // bits.
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            frame.pixels[static_cast<std::size_t>(y) * area.width + x] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
    XDestroyImage(image);
    return frame;
}

void Desktop::pointer_to(int x, int y)
{
    // The -1 stands for the screen the pointer is on. The flush sends the request now instead of
    // leaving it in Xlib's buffer.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
}

void Desktop::button(int number, bool down)
{
    XTestFakeButtonEvent(display_, static_cast<unsigned>(number), down ? True : False, CurrentTime);
    XFlush(display_);
}

bool Desktop::needs_shift(unsigned long keysym)
{
    // One key carries several symbols. For "A" the key gives "a" without shift and "A" with it, so
    // the answer is true; for "a" it is false.
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    return code != 0 && XkbKeycodeToKeysym(display_, code, 0, 0) != keysym &&
           XkbKeycodeToKeysym(display_, code, 0, 1) == keysym;
}

void Desktop::key(unsigned long keysym, bool down)
{
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code == 0)
        throw std::runtime_error("no key for the symbol " + std::to_string(keysym));
    // Moves just this one key; holding shift around it is up to the caller.
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XFlush(display_);
}

// Unlike a flush, this waits until the server has handled the requests sent so far, and it keeps
// the events in the queue.
void Desktop::sync() { XSync(display_, False); }

} // namespace oxlin::brackenfold::person
