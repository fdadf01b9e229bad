// Files dropped on a window: SDL's drop events reach the window's OLE drop target as a drag that enters and
// lands at the pointer, with the shell's file list; and the registration calls around it.
#include <string>
#include <vector>

#include "platform/window/ole_testing.h"
#include "tests/platform/window/window_fixture.h"

namespace {

using namespace window_test;
namespace wt = platform::windows::testing;

// A drop target that records the calls and the files and points it was given.
class RecordingTarget final : public IDropTarget {
public:
    // Answers for the two interfaces it has and adds a reference for the pointer handed out; for
    // others the caller gets null and no reference.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = (iid == IID_IUnknown || iid == IID_IDropTarget) ? this : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // The count is only kept for the tests to read. Release does not delete at zero, because the
    // targets live on the stack.
    ULONG AddRef() override { return ++count; }
    ULONG Release() override { return --count; }
    HRESULT DragEnter(IDataObject* data, DWORD, POINTL p, DWORD*) override
    {
        calls.push_back("enter");
        points.push_back(p);
        files = read(data);
        return S_OK;
    }
    // Recorded so that comparing the whole call list also proves that no DragOver came between
    // entering and landing.
    HRESULT DragOver(DWORD, POINTL, DWORD*) override
    {
        calls.push_back("over");
        return S_OK;
    }
    HRESULT DragLeave() override
    {
        calls.push_back("leave");
        return S_OK;
    }
    HRESULT Drop(IDataObject* data, DWORD, POINTL p, DWORD*) override
    {
        calls.push_back("drop");
        points.push_back(p);
        dropped = read(data);
        return S_OK;
    }

    // Copies the paths out of the data object, so the result stays valid after the medium is
    // released. An object that refuses the format gives an empty list.
    static std::vector<std::string> read(IDataObject* data)
    {
        FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m{};
        std::vector<std::string> out;
        if (FAILED(data->GetData(&f, &m)))
            return out;
        auto drop = static_cast<HDROP>(m.hGlobal);
        // The index 0xFFFFFFFF asks for the number of files instead of a path.
        const UINT n = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            // Without a buffer the call returns the length without the terminator. For "/tmp/b"
            // that is 6, so the buffer gets 7; the second call returns the 6 characters copied,
            // and the resize cuts the terminator off again.
            std::string path(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
            path.resize(DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size())));
            out.push_back(path);
        }
        ReleaseStgMedium(&m);
        return out;
    }

    ULONG count = 1;
    std::vector<std::string> calls;
    std::vector<POINTL> points;
    std::vector<std::string> files;
    std::vector<std::string> dropped;
};

SDL_Event drop_event(HWND hwnd, Uint32 type, const char* file = nullptr)
{
    SDL_Event e{};
    e.type = type;
    e.drop.windowID = window_id(hwnd);
    e.drop.file = file ? SDL_strdup(file) : nullptr; // freed by whoever takes the event
    return e;
}

class Drops : public WindowTest {
protected:
    // This replaces the base TearDown and so has to call it itself. The OLE state is reset first,
    // so that no registration or count reaches the next test.
    void TearDown() override
    {
        wt::reset_ole();
        WindowTest::TearDown();
    }

    // Queues one whole drop: a begin, one event for each file, then the end. The target is
    // expected to hear of it once pump has run.
    void drop(HWND hwnd, const std::vector<std::string>& paths)
    {
        push(drop_event(hwnd, SDL_DROPBEGIN));
        for (const auto& p : paths)
            push(drop_event(hwnd, SDL_DROPFILE, p.c_str()));
        push(drop_event(hwnd, SDL_DROPCOMPLETE));
        pump();
    }
};

TEST_F(Drops, ACompletedDropEntersAndLandsAtThePointerWithTheFiles)
{
    HWND w = make_window();
    RecordingTarget target;
    ASSERT_EQ(RegisterDragDrop(w, &target), S_OK);
    // The drop events are given no position, so the points checked below must come from the
    // cursor.
    SetCursorPos(150, 160);
    const std::string cyrillic = "/tmp/\xD0\xBB\xD0\xBE\xD0\xB3\xD0\xBE.png";
    drop(w, {"/tmp/a.txt", cyrillic});
    // Two files still make one drag: a single enter and a single drop, both with the full list.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "drop"}));
    ASSERT_EQ(target.points.size(), 2u);
    EXPECT_EQ(target.points[0].x, 150);
    EXPECT_EQ(target.points[0].y, 160);
    EXPECT_EQ(target.files, (std::vector<std::string>{"/tmp/a.txt", cyrillic}));
    EXPECT_EQ(target.dropped, target.files);
    // The target is a local that dies with the test body, before TearDown runs, so the window must
    // let go of it here.
    RevokeDragDrop(w);
}

TEST_F(Drops, DropsWithoutATargetOrWithoutFilesReachNothing)
{
    HWND w = make_window();
    drop(w, {"/tmp/lost.txt"}); // no target: ignored, and the file is not kept for a later drop
    RecordingTarget target;
    ASSERT_EQ(RegisterDragDrop(w, &target), S_OK);
    // A begin followed directly by the end, with no file between them, must not even enter the
    // target.
    drop(w, {});
    EXPECT_TRUE(target.calls.empty());
    drop(w, {"/tmp/b"});
    // Only the new file is listed, which also shows that the one dropped before the registration
    // was not kept.
    EXPECT_EQ(target.files, (std::vector<std::string>{"/tmp/b"}));
    RevokeDragDrop(w);
}

TEST_F(Drops, RegistrationHoldsAReferenceUntilRevokedOrTheWindowGoes)
{
    HWND w = make_window();
    RecordingTarget target, other;
    EXPECT_EQ(RegisterDragDrop(w, &target), S_OK);
    // One reference is the test's own and one belongs to the registration.
    EXPECT_EQ(target.count, 2u);
    EXPECT_EQ(wt::drop_target(w), &target);
    // A window has at most one target, and the first one stays. The refused calls must not keep a
    // reference to the other target, or its count would not be back at 1 at the end.
    EXPECT_EQ(RegisterDragDrop(w, &other), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(RegisterDragDrop(w, nullptr), E_INVALIDARG);
    EXPECT_EQ(RegisterDragDrop(reinterpret_cast<HWND>(0x5), &other), DRAGDROP_E_INVALIDHWND);
    EXPECT_EQ(RevokeDragDrop(w), S_OK);
    EXPECT_EQ(target.count, 1u);
    EXPECT_EQ(RevokeDragDrop(w), DRAGDROP_E_NOTREGISTERED);

    EXPECT_EQ(RegisterDragDrop(w, &other), S_OK);
    // Destroying the window gives up the registration's reference without a call to
    // RevokeDragDrop.
    DestroyWindow(w);
    EXPECT_EQ(other.count, 1u);
}

TEST_F(Drops, AcceptFilesOleCountAndWindowInfo)
{
    HWND w = make_window(CS_DBLCLKS, kGameStyle, 120, 90, 400, 300);
    DragAcceptFiles(w, TRUE);
    EXPECT_TRUE(wt::accepts_files(w));
    // The setting also shows as a bit in the extended window style, where other code can read it.
    EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    DragAcceptFiles(w, FALSE);
    EXPECT_FALSE(wt::accepts_files(w));

    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    // S_FALSE still counts as success: OLE was already initialised, and this call needs its own
    // OleUninitialize.
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    EXPECT_EQ(wt::ole_initialize_count(), 2);
    OleUninitialize();
    OleUninitialize();
    OleUninitialize(); // one too many stays at zero
    EXPECT_EQ(wt::ole_initialize_count(), 0);

    WINDOWINFO info{};
    // GetWindowInfo expects the caller to fill in the structure's size before the call.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetWindowInfo(w, &info));
    // The client area has the position and size passed to make_window: 120 + 400 gives 520 and 90
    // + 300 gives 390.
    EXPECT_EQ(info.rcClient.left, 120);
    EXPECT_EQ(info.rcClient.top, 90);
    EXPECT_EQ(info.rcClient.right, 520);
    EXPECT_EQ(info.rcClient.bottom, 390);
    EXPECT_FALSE(GetWindowInfo(reinterpret_cast<HWND>(0x5), &info));
}

TEST_F(Drops, TheFileListAnswersCountsLengthsAndCutCopies)
{
    // At 300 characters the path is longer than MAX_PATH, so a fixed buffer of that size would cut
    // it.
    const std::string long_path = "/" + std::string(299, 'x');
    IDataObject* data = wt::make_file_drop({"/a/b.txt", long_path}, POINT{7, 8});
    FORMATETC wrong{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    // The medium is right and only the format is wrong, so the refusal is about the format.
    EXPECT_EQ(data->GetData(&wrong, &m), DV_E_FORMATETC);
    FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    ASSERT_EQ(data->GetData(&f, &m), S_OK);
    auto drop = static_cast<HDROP>(m.hGlobal);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 300u);
    char small[5];
    // Five bytes hold four characters and the terminator, so "/a/b.txt" is cut to "/a/b" and the
    // return value is what was copied, not the full length.
    EXPECT_EQ(DragQueryFileA(drop, 0, small, sizeof small), 4u);
    EXPECT_STREQ(small, "/a/b");
    // Two files have the indices 0 and 1, so 2 is just past the end and gives 0.
    EXPECT_EQ(DragQueryFileA(drop, 2, small, sizeof small), 0u);
    POINT at{};
    EXPECT_TRUE(DragQueryPoint(drop, &at));
    EXPECT_EQ(at.x, 7);
    // The medium and the data object are held separately, so each needs its own release.
    ReleaseStgMedium(&m);
    data->Release();
}

} // namespace
