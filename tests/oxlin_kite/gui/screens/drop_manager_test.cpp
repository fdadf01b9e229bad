// The drop manager over the headless window system: SDL's drop events on the application window reach the
// listener under the virtual cursor; registration follows the listeners; drags called directly.
#include <string>
#include <vector>

#include "appframework/app/kite_app_base.h"
#include "oxlin_kite/gui/screens/drop_manager.h"
#include "platform/window/ole_testing.h"
#include "tests/platform/window/window_fixture.h"

namespace {

using oxlin::kite::DropListener;
using oxlin::kite::DropManager;
using Log = std::vector<std::string>;
namespace wt = platform::windows::testing;

// Writes a point as "(x,y)", so a point (10,20) gives "(10,20)" in a log line.
std::string at(const Kite::Point& p) { return "(" + std::to_string(p.mX) + "," + std::to_string(p.mY) + ")"; }

// The bar goes in only once something has been written: two paths give "/tmp/a|/tmp/b", one path
// stands bare, and no files give an empty string.
std::string joined(const std::vector<std::string>& files)
{
    std::string out;
    for (const auto& f : files)
        out += (out.empty() ? "" : "|") + f;
    return out;
}

// Turns each callback into one line of a log that several listeners share, so a test can compare
// the order of calls between listeners and not just within one. The log is held by reference and
// must outlive the target. The manager is given the target's plain address, so a test takes it out
// again, or destroys the manager, before the target leaves its scope.
class RecordingDropTarget : public DropListener {
public:
    RecordingDropTarget(Log& log, std::string name, int x, int y, int w, int h, bool accepts = true)
        : log_(log), name_(std::move(name)), x_(x), y_(y), w_(w), h_(h), accepts_(accepts)
    {
    }
    Kite::Point position() override { return Kite::Point(x_, y_); }
    oxlin::math::Dimensions2<int> size() override { return {w_, h_}; }
    void on_drag_enter(const Kite::Point& p, const std::vector<std::string>& files) override
    {
        log_.push_back(name_ + " enter " + at(p) + " " + joined(files));
    }
    void on_drag_over(const Kite::Point& p) override { log_.push_back(name_ + " over " + at(p)); }
    void on_drag_leave() override { log_.push_back(name_ + " leave"); }
    void on_drop(const Kite::Point& p, const std::vector<std::string>& files) override
    {
        log_.push_back(name_ + " drop " + at(p) + " " + joined(files));
        last_files = files;
    }
    bool accepts_drop() override { return accepts_; }

    // The paths of the latest drop as separate strings, for comparing them whole where a joined
    // log line would be hard to read.
    std::vector<std::string> last_files;

private:
    Log& log_;
    std::string name_;
    int x_, y_, w_, h_;
    bool accepts_;
};

// Another's drop target, as far as the window knows.
class Foreign final : public IDropTarget {
public:
    // An instance lives on a test's stack, so the reference counts are constants: Release never
    // reports zero and nothing here deletes the object.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
};

SDL_Event drop_event(HWND hwnd, Uint32 type, const char* file = nullptr)
{
    SDL_Event e{};
    e.type = type;
    e.drop.windowID = window_test::window_id(hwnd);
    // The receiver of an SDL2 drop event frees the file name with SDL_free, so the event needs its
    // own copy from SDL's allocator. Begin and complete events carry none.
    e.drop.file = file ? SDL_strdup(file) : nullptr;
    return e;
}

// Puts an 800 by 600 window at screen position (100,100) and makes it the application's main
// window before the manager is created.
class Drops : public window_test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window = make_window(CS_DBLCLKS, kGameStyle, 100, 100, 800, 600);
        app.mMainWindow = window;
        DropManager::create();
    }
    void TearDown() override
    {
        // Taken down in reverse: the manager goes while the main window is still set, and the OLE
        // state is reset only after that. The app member is destroyed later than TearDown, so its
        // window handle is cleared here.
        DropManager::destroy();
        app.mMainWindow = nullptr;
        wt::reset_ole();
        WindowTest::TearDown();
    }

    DropManager& manager() { return *DropManager::instance(); }

    // Files dropped with the cursor at a point of the client area.
    void drop_at(int x, int y, const std::vector<std::string>& files)
    {
        // The events are given no point, so the cursor has to be in place before they are pumped.
        // Client points become screen points by adding the window's corner: (150,120) puts the
        // cursor at (250,220). This holds only while the window stays at (100,100).
        SetCursorPos(100 + x, 100 + y);
        push(drop_event(window, SDL_DROPBEGIN));
        for (const auto& f : files)
            push(drop_event(window, SDL_DROPFILE, f.c_str()));
        push(drop_event(window, SDL_DROPCOMPLETE));
        pump();
    }

    Kite::KiteAppBase app;
    HWND window = nullptr;
    Log log;
};

TEST_F(Drops, OfTwoOverlappingListenersTheLaterGetsTheDrop)
{
    // The point (150,120) lies in both rectangles, a reaching to 200 and b starting at 100, and b
    // was added last. The second drop at (50,50) lies in a alone.
    RecordingDropTarget a(log, "a", 0, 0, 200, 200), b(log, "b", 100, 100, 200, 200);
    manager().add_listener(&a);
    manager().add_listener(&b);
    drop_at(150, 120, {"/tmp/x.png"});
    EXPECT_EQ(log, (Log{"b enter (150,120) /tmp/x.png", "b drop (150,120) /tmp/x.png"}));
    EXPECT_EQ(manager().current_listener(), nullptr);
    EXPECT_FALSE(manager().is_dragging());
    log.clear();
    drop_at(50, 50, {"/tmp/y.png"});
    EXPECT_EQ(log, (Log{"a enter (50,50) /tmp/y.png", "a drop (50,50) /tmp/y.png"}));
    manager().remove_listener(&a);
    manager().remove_listener(&b);
}

TEST_F(Drops, AListenerThatRefusesDropsGetsTheDropButNoEnter)
{
    // The last argument makes accepts_drop() return false. That holds back the enter, but the drop
    // itself is still delivered with its files.
    RecordingDropTarget a(log, "a", 0, 0, 200, 200, false);
    manager().add_listener(&a);
    drop_at(10, 20, {"/tmp/x"});
    EXPECT_EQ(log, (Log{"a drop (10,20) /tmp/x"}));
    manager().remove_listener(&a);
}

TEST_F(Drops, TheWindowTakesDropsFromTheFirstListenerToTheLast)
{
    RecordingDropTarget a(log, "a", 0, 0, 10, 10), b(log, "b", 0, 0, 10, 10);
    EXPECT_FALSE(wt::accepts_files(window));
    manager().add_listener(&a);
    EXPECT_TRUE(wt::accepts_files(window));
    EXPECT_NE(wt::drop_target(window), nullptr);
    manager().add_listener(&b);
    // With b still listening the window must keep its target; only the removal of the last
    // listener revokes it.
    manager().remove_listener(&a);
    EXPECT_NE(wt::drop_target(window), nullptr);
    manager().remove_listener(&b);
    EXPECT_FALSE(wt::accepts_files(window));
    EXPECT_EQ(wt::drop_target(window), nullptr);
    // Registration has to work again after a full revoke, not just the first time.
    manager().add_listener(&a);
    EXPECT_TRUE(wt::accepts_files(window));
    EXPECT_NE(wt::drop_target(window), nullptr);
    manager().remove_listener(&a);

    // A registration that failed is not revoked: the window keeps the target it had.
    Foreign foreign;
    ASSERT_EQ(RegisterDragDrop(window, &foreign), S_OK);
    manager().add_listener(&a); // fails: the window has a target already
    manager().remove_listener(&a);
    EXPECT_EQ(wt::drop_target(window), &foreign);
    // The foreign target is a local object, so the window must let go of it before the test
    // returns.
    RevokeDragDrop(window);
    // The list went from empty to one listener three times, the last with a failed registration,
    // yet the count stands at 1: OLE initialisation does not pile up with registrations.
    EXPECT_EQ(wt::ole_initialize_count(), 1);
}

TEST_F(Drops, ADragLeaveTellsTheListenerOnceAndForgetsTheFiles)
{
    // The listeners leave a gap between x 300 and 400. The calls below pass screen points, so with
    // the window at (100,100) the point (110,120) arrives as (10,20) in a, and (550,120) as
    // (450,20) in b.
    RecordingDropTarget a(log, "a", 0, 0, 300, 300), b(log, "b", 400, 0, 300, 300);
    manager().add_listener(&a);
    manager().add_listener(&b);
    IDropTarget* target = wt::drop_target(window);
    ASSERT_NE(target, nullptr);
    IDataObject* data = wt::make_file_drop({"/tmp/f"}, POINT{});
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(data, 0, POINTL{110, 120}, &effect);
    EXPECT_TRUE(manager().is_dragging());
    EXPECT_EQ(manager().current_listener(), &a);
    target->DragOver(0, POINTL{120, 120}, &effect);
    // DragOver brings no data object, so the files in b's enter are those kept from DragEnter. The
    // step across logs a's leave and b's enter, but no over for b.
    target->DragOver(0, POINTL{550, 120}, &effect); // over to the other listener
    target->DragLeave();
    // No listener is current any more, so the second leave adds no line.
    target->DragLeave();
    EXPECT_EQ(log, (Log{"a enter (10,20) /tmp/f", "a over (20,20)", "a leave", "b enter (450,20) /tmp/f", "b leave"}));
    EXPECT_FALSE(manager().is_dragging());
    log.clear();
    // The files went with the leave: a drop without a new enter brings none.
    IDataObject* empty_enter = wt::make_file_drop({"/tmp/g"}, POINT{});
    // The data object passed here holds /tmp/g, but the log shows no files: a drop delivers what
    // the enter stored, not what comes with the drop. The listener is still found from the point,
    // although none was current.
    target->Drop(empty_enter, 0, POINTL{110, 120}, &effect);
    EXPECT_EQ(log, (Log{"a drop (10,20) "}));
    empty_enter->Release();
    data->Release();
    manager().remove_listener(&a);
    manager().remove_listener(&b);
}

TEST_F(Drops, PointsAreClientPointsOfTheMovedWindowAndLongPathsArriveWhole)
{
    // The flags make the call ignore the zero size and the null order, so the window only moves.
    // The origin is then asked for rather than assumed.
    SetWindowPos(window, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    RecordingDropTarget a(log, "a", 0, 0, 800, 600);
    manager().add_listener(&a);
    // 5 + 300 + 4 = 309 characters, more than the 260 of MAX_PATH, so a fixed buffer of that size
    // would cut the path.
    const std::string long_path = "/tmp/" + std::string(300, 'p') + ".txt";
    const std::string cyrillic = "/tmp/\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0/\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt";
    SetCursorPos(origin.x + 30, origin.y + 40);
    push(drop_event(window, SDL_DROPBEGIN));
    push(drop_event(window, SDL_DROPFILE, long_path.c_str()));
    push(drop_event(window, SDL_DROPFILE, cyrillic.c_str()));
    push(drop_event(window, SDL_DROPCOMPLETE));
    pump();
    // Both files come in one drop: one enter and one drop, not a pair for each file.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].rfind("a drop (30,40) ", 0), 0u) << log[1];
    EXPECT_EQ(a.last_files, (std::vector<std::string>{long_path, cyrillic}));
    manager().remove_listener(&a);
}

TEST_F(Drops, ADropOnAWindowWithoutATargetIsIgnored)
{
    RecordingDropTarget a(log, "a", 0, 0, 800, 600);
    manager().add_listener(&a);
    HWND other = make_window(CS_DBLCLKS, kGameStyle, 1000, 100, 200, 200);
    // Inside the second window, which starts at (1000,100), and beyond the right edge of the first
    // at x 900. The listener covers the whole first window, so an empty log shows that the drop
    // did not reach the manager.
    SetCursorPos(1050, 150);
    push(drop_event(other, SDL_DROPBEGIN));
    push(drop_event(other, SDL_DROPFILE, "/tmp/nowhere"));
    push(drop_event(other, SDL_DROPCOMPLETE));
    pump();
    EXPECT_TRUE(log.empty());
    manager().remove_listener(&a);
}

TEST_F(Drops, DestroyingTheManagerLeavesTheWindowWithoutItsTarget)
{
    RecordingDropTarget a(log, "a", 0, 0, 800, 600);
    manager().add_listener(&a);
    // The listener is still added at this point, so the manager itself has to revoke the target.
    DropManager::destroy();
    EXPECT_EQ(DropManager::instance(), nullptr);
    EXPECT_FALSE(wt::accepts_files(window));
    EXPECT_EQ(wt::drop_target(window), nullptr); // a later drop must not reach the freed target
    drop_at(10, 10, {"/tmp/late"});
    EXPECT_TRUE(log.empty());
    // TearDown destroys a manager after each test, so it finds one here too. The listener is not
    // added to this one and may go out of scope.
    DropManager::create();
}

} // namespace
