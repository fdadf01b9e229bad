// The crash window on the X display (Xvfb in the test run), as a player meets it: a game in a child process holds
// the single-instance name and crashes; its box must fit the screen and close with Return, a kill of the stuck game
// must take the box with it, and the next start must find the name free.
#include <dirent.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appframework/app/crash_handler.h"
#include "appframework/app/crash_handler_testing.h"
#include "oxlin/core/report_folder.h"
#include "platform/files/paths_testing.h"
#include "platform/win32.h"
#include "tests/support/temp_dir.h"

// Last: Xlib's macros (None, Bool, Status) would otherwise meet the names of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

namespace CH = Kite::CrashHandler;

const char* const instance_name = "Local\\Brackenfold crash window test";

// The game: takes the name, then faults with the crash window switched on.
pid_t start_crashing_game(const std::string& folder)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    platform::testing::set_headless(false);
    if (chdir(folder.c_str()) != 0)
        _exit(100);
    HANDLE name = CreateMutexA(nullptr, TRUE, instance_name);
    if (name == nullptr || GetLastError() != ERROR_SUCCESS)
        _exit(101);
    CH::testing::set_switches(false, false, true);
    // The report goes into the test's folder, where the parent reads it.
    oxlin::set_report_folder(folder);
    CH::Install();
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
    _exit(0);
}

// The processes whose parent is this one, from /proc.
std::vector<pid_t> children_of(pid_t parent)
{
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return found;
    while (dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!stat || !std::getline(stat, line))
            continue;
        const std::size_t close = line.rfind(')');
        char state = 0;
        int ppid = 0;
        if (close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 &&
            ppid == parent)
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// True while the process exists and is not a zombie.
bool alive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!stat || !std::getline(stat, line))
        return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Other tests share the display, so a window found by the walk below may be gone by the time its title is read.
// Xlib's own handler ends the process on that BadWindow (leaving the crashed game waiting for a box nobody
// closes); here a vanished window is only one less to look at.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

Window find_named(Display* display, Window under, const char* name)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        // The title as stored, whatever its encoding (SDL stores UTF-8, which XFetchName does not return).
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* title = nullptr;
        XWindowAttributes attributes{};
        if (XGetWindowProperty(display, children[i], XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &items,
                               &left, &title) == Success &&
            title && std::string(reinterpret_cast<char*>(title), items) == name &&
            XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            found = children[i];
        if (title)
            XFree(title);
        if (found == 0)
            found = find_named(display, children[i], name);
    }
    if (children)
        XFree(children);
    return found;
}

// Waits (bounded) for the crash box to be on the screen.
Window wait_for_box(Display* display)
{
    for (int i = 0; i < 1000; ++i) {
        if (Window box = find_named(display, DefaultRootWindow(display), "Fatal Error!"))
            return box;
        usleep(10000);
    }
    return 0;
}

// Waits (bounded, in hundredths of a second) for the child to end; its wait status, or -1. The crashed game ends once its reporter has, which
// is a second process to start and end on a busy machine.
int wait_for_end(pid_t pid, int hundredths_max = 3000)
{
    for (int i = 0; i < hundredths_max; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        usleep(10000);
    }
    return -1;
}

class CrashWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr)
            GTEST_SKIP() << "the X display does not open";
        XSetErrorHandler(ignore_x_errors);
    }
    void TearDown() override
    {
        // A game whose box never came, or never went, is not left behind.
        int status = 0;
        if (game_ > 0 && waitpid(game_, &status, WNOHANG) == 0) {
            kill(game_, SIGKILL);
            waitpid(game_, &status, 0);
        }
        if (display_)
            XCloseDisplay(display_);
    }

    // Starts the game and waits for its box; 0 when none came.
    Window crash_game()
    {
        game_ = start_crashing_game(dir_.str());
        return wait_for_box(display_);
    }

    // Waits (bounded) for the game to end; its wait status, or -1.
    int wait_for_game()
    {
        const int status = wait_for_end(game_);
        if (status != -1)
            game_ = 0;
        return status;
    }

    Display* display_ = nullptr;
    pid_t game_ = 0;
    ox_test::TempDir dir_;
};

TEST_F(CrashWindow, TheBoxFitsTheScreenAndClosesWithReturn)
{
    const Window box = crash_game();
    ASSERT_NE(box, 0u);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display_, box, &attributes));
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display_, box, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    const int screen_width = DisplayWidth(display_, DefaultScreen(display_));
    const int screen_height = DisplayHeight(display_, DefaultScreen(display_));
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + attributes.width, screen_width);
    EXPECT_LE(y + attributes.height, screen_height);

    // On a desktop the window manager gives a new window the keyboard focus. This display has none, and its focus
    // is wherever the last SDL window left it: SDL takes the focus for its own window when no window manager runs,
    // and when that window goes (another test's, or another program's on the same display) the focus falls to
    // None, where every key is dropped. So the test gives the box the focus, as the window manager would, and
    // then presses Return once; another window that takes the focus in between is met by a second attempt.
    const KeyCode enter = XKeysymToKeycode(display_, XK_Return);
    int status = -1;
    for (int attempt = 0; attempt < 3 && status == -1; ++attempt) {
        XRaiseWindow(display_, box);
        XWarpPointer(display_, None, box, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
        XSetInputFocus(display_, box, RevertToPointerRoot, CurrentTime);
        XTestFakeKeyEvent(display_, enter, True, 0);
        XTestFakeKeyEvent(display_, enter, False, 0);
        XSync(display_, False);
        status = wait_for_end(game_, 1000);
    }
    if (status != -1)
        game_ = 0;
    ASSERT_NE(status, -1) << "Return did not close the box";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;

    std::ifstream report(dir_.path() / "crash.txt");
    EXPECT_TRUE(report.good());
}

TEST_F(CrashWindow, KillingTheStuckGameTakesTheBoxAndFreesTheName)
{
    ASSERT_NE(crash_game(), 0u);
    // The box's own process, if the window system shows it in one.
    const std::vector<pid_t> helpers = children_of(game_);

    ASSERT_EQ(kill(game_, SIGTERM), 0);
    const int status = wait_for_game();
    ASSERT_NE(status, -1) << "the crashed game ignored SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    for (pid_t helper : helpers) {
        bool gone = false;
        for (int i = 0; i < 500 && !gone; ++i) {
            gone = !alive(helper);
            if (!gone)
                usleep(10000);
        }
        EXPECT_TRUE(gone) << "the box's process " << helper << " outlived the game";
        if (!gone)
            kill(helper, SIGKILL);
    }

    // The next start.
    HANDLE name = CreateMutexA(nullptr, TRUE, instance_name);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(name);
}

} // namespace
