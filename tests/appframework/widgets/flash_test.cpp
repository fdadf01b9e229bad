// The Flash widget over a recording fake control that a fake "flash.ocx" makes, and without any control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appframework/widgets/flash_widget.h"
#include "platform/core/encoding.h"
#include "platform/module/loader.h"
#include "platform/module/loader_testing.h"
#include "tests/appframework/widgets/stock_fixture.h"

namespace {

using Log = std::vector<std::string>;

// The log is a static inside the function, so it exists from the first call on, whatever the order
// of static initialisation. Every fake control writes to it, so a test with several widgets sees
// their calls mixed in the order they were made.
Log& calls()
{
    static Log log;
    return log;
}

void note(const std::string& s) { calls().push_back(s); }

// A null BSTR becomes an empty string, so a note can be built from whatever text the widget
// passes.
std::string narrow(BSTR text) { return text ? platform::wide_to_utf8(text) : std::string(); }

// One object behind every interface the widget asks the control for.
class FakeControl final : public IOleObject,
                          public IShockwaveFlash,
                          public IOleInPlaceObjectWindowless,
                          public IConnectionPointContainer,
                          public IConnectionPoint {
public:
    // IUnknown is reached through IOleObject because the class inherits it along several paths and
    // a direct cast would be ambiguous. The out pointer is cleared first and a reference is added
    // only on success. IConnectionPoint is not answered here; it is handed out by
    // FindConnectionPoint.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IOleObject)
            *object = static_cast<IOleObject*>(this);
        else if (iid == IID_IShockwaveFlash && !refuse_flash)
            *object = static_cast<IShockwaveFlash*>(this);
        else if (iid == IID_IOleInPlaceObjectWindowless || iid == IID_IOleInPlaceObject)
            *object = static_cast<IOleInPlaceObjectWindowless*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *object = static_cast<IConnectionPointContainer*>(this);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++count; }
    ULONG Release() override
    {
        // The new count is copied out before the delete, since the member can't be read once the
        // object is gone.
        const ULONG left = --count;
        if (left == 0)
            delete this;
        return left;
    }

    // IOleObject
    HRESULT SetClientSite(IOleClientSite* s) override
    {
        note("SetClientSite");
        site = s;
        // The control holds its own reference to the site until Close, which lets tests reach the
        // widget's site through made->site.
        if (site)
            site->AddRef();
        return S_OK;
    }
    HRESULT GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
    HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT Close(DWORD option) override
    {
        // The library's load count is noted at the moment of closing, so a test can tell whether
        // the library was still loaded while the control was being closed.
        note("Close " + std::to_string(option) + " loaded " +
             std::to_string(platform::testing::library_load_count("flash.ocx")));
        if (site)
            site->Release();
        site = nullptr;
        return S_OK;
    }
    HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT DoVerb(LONG verb, MSG*, IOleClientSite*, LONG, HWND, LPCRECT) override
    {
        note("DoVerb " + std::to_string(verb));
        return S_OK;
    }
    HRESULT EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT Update() override { return E_NOTIMPL; }
    HRESULT IsUpToDate() override { return E_NOTIMPL; }
    HRESULT GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    // IOleObject and IConnectionPoint both declare Unadvise with this signature, so one override
    // serves both. The two Advise methods take different parameters and stay separate overloads.
    HRESULT Unadvise(DWORD cookie) override
    {
        note("Unadvise " + std::to_string(cookie));
        if (sink)
            sink->Release();
        sink = nullptr;
        return S_OK;
    }
    HRESULT EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT GetMiscStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IShockwaveFlash
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    HRESULT put_WMode(BSTR mode) override
    {
        note("put_WMode " + narrow(mode));
        return S_OK;
    }
    HRESULT put_Movie(BSTR movie) override
    {
        note("put_Movie " + narrow(movie));
        return S_OK;
    }
    HRESULT Play() override
    {
        note("Play");
        // The call is noted even when it fails, but the movie counts as playing only if
        // play_result is a success code.
        playing = SUCCEEDED(play_result);
        return play_result;
    }
    // The playing flag is left as it was, so IsPlaying still reports true after a stop. A test
    // that wants the movie to end sets the flag to false itself.
    HRESULT StopPlay() override
    {
        note("StopPlay");
        return S_OK;
    }
    // This query is not noted, so the widget may poll it without changing the call lists the tests
    // expect.
    HRESULT IsPlaying(VARIANT_BOOL* p) override
    {
        *p = playing ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // IOleInPlaceObjectWindowless
    HRESULT GetWindow(HWND*) override { return E_NOTIMPL; }
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT InPlaceDeactivate() override { return E_NOTIMPL; }
    HRESULT UIDeactivate() override { return E_NOTIMPL; }
    HRESULT SetObjectRects(LPCRECT pos, LPCRECT clip) override
    {
        note("SetObjectRects " + rect(pos) + " " + rect(clip));
        return S_OK;
    }
    HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
    // Each half of lparam is cast to a signed 16-bit value before printing, so a point left of or
    // above the origin shows as negative: a low word of 0xFFFF prints as -1. The result pointer is
    // left untouched.
    HRESULT OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT*) override
    {
        note("msg " + std::to_string(message) + " " + std::to_string(wparam) + " " +
             std::to_string(static_cast<SHORT>(LOWORD(lparam))) + "," +
             std::to_string(static_cast<SHORT>(HIWORD(lparam))));
        return S_OK;
    }
    HRESULT GetDropTarget(IDropTarget**) override { return E_NOTIMPL; }

    // IConnectionPointContainer and IConnectionPoint
    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override
    {
        if (!(iid == DIID__IShockwaveFlashEvents)) {
            *point = nullptr;
            return E_NOINTERFACE;
        }
        *point = static_cast<IConnectionPoint*>(this);
        // The control is its own connection point, so the pointer handed out counts as one more
        // reference on the control and the caller has to release it.
        AddRef();
        return S_OK;
    }
    HRESULT GetConnectionInterface(IID*) override { return E_NOTIMPL; }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    HRESULT Advise(IUnknown* s, DWORD* cookie) override
    {
        note("Advise");
        // The query stores the sink together with a reference, which Unadvise gives back. The
        // fixed cookie 7 is what teardown is expected to return, as "Unadvise 7".
        s->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink));
        *cookie = 7;
        return S_OK;
    }
    HRESULT EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // Prints the four edges, not a size: a widget at 5,6 that is 30 wide and 40 high gives
    // "5,6,35,46". Both rectangle users pass the pointer straight on, so it must not be null.
    static std::string rect(LPCRECT r)
    {
        return std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) + "," +
               std::to_string(r->bottom);
    }

    // Starts at one for the creator. The factory leaves that reference to the test, so the control
    // outlives the widget and can still be inspected.
    ULONG count = 1;
    IOleClientSite* site = nullptr;
    IDispatch* sink = nullptr;
    bool playing = false;
    HRESULT play_result = S_OK;
    bool refuse_flash = false;

private:
    // Private, so a control can only be made with new and destroyed by its last Release.
    ~FakeControl() = default;
};

// The control the factory made last; every control made keeps a reference of the test's own until the test ends.
FakeControl* made = nullptr;
std::vector<FakeControl*> all_made;
// Copied into each control as it is made, so it has to be set before the widget is constructed.
// The fixture resets it for each test.
bool next_refuses_flash = false;

// The only instance is a static, so AddRef and Release return fixed values and no count governs
// its lifetime.
class FakeFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown*, REFIID iid, void** object) override
    {
        auto* control = new FakeControl;
        // The flag must be in place before the query below, which may already ask for the Flash
        // interface.
        control->refuse_flash = next_refuses_flash;
        // A successful query brings the count to two: one reference for the caller and the first
        // one for the test. A failed query still leaves the control listed, so the fixture
        // releases it.
        const HRESULT hr = control->QueryInterface(iid, object);
        made = control; // keeps the first reference
        all_made.push_back(control);
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

// Stands in for the library's exported entry point and answers for a single class and a single
// interface. The factory is handed out without AddRef because it doesn't count references.
HRESULT fake_get_class_object(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    static FakeFactory factory;
    if (!(clsid == CLSID_ShockwaveFlash) || !(iid == IID_IClassFactory))
        return CLASS_E_CLASSNOTAVAILABLE;
    *object = static_cast<IClassFactory*>(&factory);
    return S_OK;
}

// Registration happens during static initialisation, before any test runs. The result is kept so
// that the fixture can check it.
const bool registered =
    platform::register_library("flash.ocx", {{"DllGetClassObject", reinterpret_cast<void*>(&fake_get_class_object)}});

// Turns each callback into one line of text, so a single comparison checks the ids, the arguments,
// the order and the absence of further callbacks.
class RecordingFlashListener : public Kite::FlashListener {
public:
    void AnimationEnded(int id) override { log.push_back("ended " + std::to_string(id)); }
    void FlashCommand(int id, const std::string& c, const std::string& a) override
    {
        log.push_back("command " + std::to_string(id) + " " + c + " " + a);
    }
    Log log;
};

// The log, the last control and the refusal flag are globals shared by all tests, so the
// constructor resets them and the destructor restores the library. Widgets are locals of the test
// bodies and are therefore gone before the destructor runs.
class Flash : public ::testing::Test {
protected:
    Flash()
    {
        EXPECT_TRUE(registered);
        calls().clear();
        made = nullptr;
        next_refuses_flash = false;
    }
    ~Flash() override
    {
        // With the widgets already destroyed, this normally drops the last reference and deletes
        // each control.
        for (FakeControl* control : all_made)
            control->Release();
        all_made.clear();
        // Undoes the disabling done by the test without a control, so the tests can run in any
        // order.
        platform::testing::set_library_enabled("flash.ocx", true);
    }

    // Calls after construction, and forgets them.
    Log settle()
    {
        Log seen = calls();
        calls().clear();
        return seen;
    }

    stock_test::Stock stock;
    RecordingFlashListener listener;
};

// The inner scope ends the widget's life inside the test, so that the teardown calls can be read
// afterwards.
TEST_F(Flash, ConstructionAndTeardownOrder)
{
    {
        Kite::FlashWidget w(3, &listener);
        // The site is set first, the window mode comes before the verb, and the event sink is
        // connected last.
        EXPECT_EQ(settle(), (Log{"SetClientSite", "put_WMode Transparent", "DoVerb -5", "Advise"}));
        EXPECT_EQ(w.mCOMCount, 2);
        EXPECT_EQ(platform::testing::library_load_count("flash.ocx"), 1);
    }
    // "loaded 1" shows that the library was still loaded when Close ran; the next check shows that
    // it was unloaded afterwards. Unloading it earlier would pull the code from under a real
    // control.
    EXPECT_EQ(calls(), (Log{"Unadvise 7", "Close 1 loaded 1"}));
    EXPECT_EQ(platform::testing::library_load_count("flash.ocx"), 0);
    EXPECT_EQ(made->count, 1u); // only the test's own reference is left
}

TEST_F(Flash, StartPlaysAnAbsolutePathUnlessPausedAndReportsAFailedPlay)
{
    Kite::FlashWidget w(3, &listener);
    settle();
    char folder[4096];
    ASSERT_GT(GetCurrentDirectoryA(sizeof folder, folder), 0u);
    EXPECT_TRUE(w.StartAnimation("movies/intro.swf"));
    // The relative path is joined to the current directory before it reaches the control, while
    // "/m.swf" further down arrives unchanged.
    EXPECT_EQ(settle(), (Log{"put_Movie " + std::string(folder) + "/movies/intro.swf", "Play"}));
    EXPECT_EQ(w.mState, Kite::FlashWidget::STATE_PLAYING);

    Kite::FlashWidget failing(4, &listener);
    // Since the second widget was constructed, made points to its control, so only that widget's
    // Play fails.
    made->play_result = E_FAIL;
    settle();
    EXPECT_FALSE(failing.StartAnimation("/m.swf"));
    EXPECT_EQ(failing.mState, Kite::FlashWidget::STATE_IDLE);

    Kite::FlashWidget paused(5, &listener);
    paused.Pause();
    settle();
    EXPECT_TRUE(paused.StartAnimation("/m.swf"));
    // Starting while paused succeeds and hands over the movie, but Play is held back.
    EXPECT_EQ(settle(), (Log{"put_Movie /m.swf"}));
}

TEST_F(Flash, PausesNestAndAMovieEndingWhilePausedIsNotReported)
{
    Kite::FlashWidget w(3, &listener);
    w.StartAnimation("/m.swf");
    settle();
    w.Pause();
    w.Pause();
    w.Unpause();
    // Two pauses and one resume leave one pause outstanding. Only the first Pause reached the
    // control, and only the Unpause that brings the count to zero will play again.
    EXPECT_EQ(settle(), (Log{"StopPlay"}));
    EXPECT_EQ(w.mState, Kite::FlashWidget::STATE_IDLE);
    w.Unpause();
    EXPECT_EQ(settle(), (Log{"Play"}));
    EXPECT_EQ(w.mState, Kite::FlashWidget::STATE_PLAYING);

    // Started while paused, it counts as playing; the end comes while still paused.
    w.Pause();
    w.StartAnimation("/n.swf");
    // StopPlay didn't clear this flag, so the end of the movie has to be simulated by hand. Update
    // then finds the movie over, but the outstanding pause keeps the listener from hearing of it.
    made->playing = false;
    w.Update();
    EXPECT_EQ(w.mState, Kite::FlashWidget::STATE_STOPPED);
    EXPECT_TRUE(listener.log.empty());
    w.Unpause(); // a stopped movie stays stopped
    EXPECT_EQ(w.mState, Kite::FlashWidget::STATE_STOPPED);

    Kite::FlashWidget ending(9, &listener);
    ending.StartAnimation("/e.swf");
    // This is the second widget's control. With no pause outstanding, the same ending is reported
    // with id 9.
    made->playing = false;
    ending.Update();
    EXPECT_EQ(listener.log, (Log{"ended 9"}));
}

TEST_F(Flash, PausesWhileTheWindowHasNoFocus)
{
    Kite::FlashWidget w(3, &listener);
    w.StartAnimation("/m.swf");
    settle();
    stock.app.mActive = false;
    w.Update();
    w.Update();
    // Two updates without the focus stop the movie once and add a single pause, so regaining the
    // focus takes away exactly one.
    EXPECT_EQ(settle(), (Log{"StopPlay"}));
    EXPECT_EQ(w.mPauseCount, 1);
    stock.app.mActive = true;
    w.Update();
    EXPECT_EQ(settle(), (Log{"Play"}));
    EXPECT_EQ(w.mPauseCount, 0);

    // Made without the focus: it starts paused for it and plays when the focus comes.
    stock.app.mActive = false;
    // The missing focus already counts as a pause during construction, so StartAnimation doesn't
    // play and the first Update with the focus does.
    Kite::FlashWidget later(4, &listener);
    later.StartAnimation("/m.swf");
    settle();
    stock.app.mActive = true;
    later.Update();
    EXPECT_EQ(settle(), (Log{"Play"}));
    EXPECT_EQ(later.mPauseCount, 0);
}

TEST_F(Flash, InvalidationsGrowTheDirtyRectangle)
{
    Kite::FlashWidget w(3, &listener);
    IOleInPlaceSiteWindowless* site = nullptr;
    // The site is reached through the pointer the control stored in SetClientSite. The query adds
    // a reference, which the test releases when done.
    ASSERT_EQ(made->site->QueryInterface(IID_IOleInPlaceSiteWindowless, reinterpret_cast<void**>(&site)), S_OK);
    const RECT a{0, 0, 10, 10}, b{20, 20, 25, 25};
    site->InvalidateRect(&a, TRUE);
    site->InvalidateRect(&b, TRUE);
    // The union of 0,0 to 10,10 and 20,20 to 25,25 spans 0,0 to 25,25, including the gap between
    // them.
    EXPECT_EQ(w.mDirtyRect, Kite::Rect(0, 0, 25, 25));
    EXPECT_TRUE(w.mFlashDirty);
    site->Release();

    w.Resize(5, 6, 30, 40);
    // Resizing replaces the dirty rectangle rather than growing it: a union with the earlier one
    // would have been 0,0,35,46.
    EXPECT_EQ(w.mDirtyRect, Kite::Rect(5, 6, 30, 40));
    EXPECT_EQ(calls().back(), "SetObjectRects 5,6,35,46 5,6,35,46");
}

TEST_F(Flash, TheSiteAnswers)
{
    Kite::FlashWidget w(3, &listener);
    w.Resize(2, 3, 40, 50);
    IOleInPlaceSiteWindowless* site = nullptr;
    ASSERT_EQ(made->site->QueryInterface(IID_IOleInPlaceSiteWindowless, reinterpret_cast<void**>(&site)), S_OK);
    // Out pointers start with a non-null dummy value, so finding null afterwards proves that the
    // site cleared them.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(site->QueryInterface(IID_IDropTarget, &other), E_NOTIMPL);
    EXPECT_EQ(other, nullptr);
    HWND window = reinterpret_cast<HWND>(1);
    EXPECT_EQ(site->GetWindow(&window), E_FAIL);
    EXPECT_EQ(site->CanWindowlessActivate(), S_OK);
    EXPECT_EQ(site->RequestUIActivate(), S_FALSE);
    EXPECT_EQ(site->GetCapture(), S_FALSE);
    EXPECT_EQ(site->OnDefWindowMessage(0, 0, 0, nullptr), S_FALSE);
    HDC dc;
    EXPECT_EQ(site->GetDC(nullptr, 0, &dc), E_INVALIDARG);
    EXPECT_EQ(site->AdjustRect(nullptr), E_INVALIDARG);
    IOleInPlaceFrame* frame = reinterpret_cast<IOleInPlaceFrame*>(1);
    IOleInPlaceUIWindow* doc = reinterpret_cast<IOleInPlaceUIWindow*>(1);
    RECT pos{}, clip{};
    // The window and the accelerator count start non-zero to show that the site overwrites them,
    // while the size field has to keep its value.
    OLEINPLACEFRAMEINFO info{sizeof(OLEINPLACEFRAMEINFO), TRUE, reinterpret_cast<HWND>(1), nullptr, 3};
    EXPECT_EQ(site->GetWindowContext(&frame, &doc, &pos, &clip, &info), S_OK);
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(FakeControl::rect(&pos), "2,3,42,53");
    EXPECT_EQ(FakeControl::rect(&clip), "2,3,42,53");
    EXPECT_EQ(info.cb, sizeof(OLEINPLACEFRAMEINFO));
    EXPECT_EQ(info.hwndFrame, nullptr);
    EXPECT_EQ(info.cAccelEntries, 0u);
    IMoniker* moniker = reinterpret_cast<IMoniker*>(1);
    EXPECT_EQ(made->site->GetMoniker(0, 0, &moniker), E_NOTIMPL);
    EXPECT_EQ(moniker, nullptr);
    IOleContainer* container;
    EXPECT_EQ(made->site->GetContainer(&container), E_NOINTERFACE);
    EXPECT_EQ(made->site->SaveObject(), S_OK);
    EXPECT_EQ(made->site->ShowObject(), E_NOTIMPL);
    site->Release();
}

TEST_F(Flash, ScriptCommandsReachTheListener)
{
    Kite::FlashWidget w(3, &listener);
    // Borrowed from the control without an extra reference, so it is valid only while the widget
    // stays connected.
    IDispatch* sink = made->sink;
    ASSERT_NE(sink, nullptr);
    VARIANT args[2];
    // DISPPARAMS lists arguments last to first, so args[1] holds the command "quit" and args[0]
    // its argument "now".
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(L"quit");
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(L"now");
    DISPPARAMS two{args, nullptr, 2, 0};
    EXPECT_EQ(sink->Invoke(150, IID_NULL, 0, DISPATCH_METHOD, &two, nullptr, nullptr, nullptr), S_OK);
    DISPPARAMS one{args, nullptr, 1, 0};
    EXPECT_EQ(sink->Invoke(150, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), S_OK);
    // Only the type tag changes; the string pointer stays in the union so that it can be freed at
    // the end. A call with one argument or with a non-string argument returns S_OK but doesn't
    // reach the listener.
    args[0].vt = VT_I4;
    EXPECT_EQ(sink->Invoke(150, IID_NULL, 0, DISPATCH_METHOD, &two, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(listener.log, (Log{"command 3 quit now"}));
    EXPECT_EQ(sink->Invoke(1958, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(sink->Invoke(-609, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(sink->Invoke(151, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    void* self = nullptr;
    EXPECT_EQ(sink->QueryInterface(DIID__IShockwaveFlashEvents, &self), S_OK);
    EXPECT_EQ(self, sink);
    // Balances the reference added by the successful query above. The failing query below adds
    // none.
    sink->Release();
    EXPECT_EQ(sink->QueryInterface(IID_IOleObject, &self), E_NOTIMPL);
    // The strings are freed directly, since args[0] is now tagged as an integer and clearing it as
    // a variant would not free its string.
    SysFreeString(args[1].bstrVal);
    SysFreeString(args[0].bstrVal);
}

TEST_F(Flash, InputGoesToTheControlAtTheAbsolutePoint)
{
    Kite::Widget parent;
    parent.Resize(100, 50, 300, 200);
    Kite::FlashWidget w(3, &listener);
    w.Resize(10, 20, 100, 100);
    parent.AddWidget(&w);
    stock.wm.AddWidget(&parent);
    settle();
    w.MouseDown(5, 6, 0, 1);
    w.MouseDown(5, 6, 1, 1); // the right button is not forwarded
    w.MouseUp(5, 6, 0, 1);
    w.MouseDrag(7, 8); // no button held: nothing
    // The drag takes the held buttons from the widget manager, so the widget must be in its tree
    // for this to count.
    stock.wm.mDownButtons = 1;
    w.MouseDrag(7, 8);
    stock.wm.mDownButtons = 0;
    w.MouseLeave();
    // The parent at 100,50 and the widget at 10,20 add up to 110,70, so the local point 5,6
    // arrives as 115,76. Leaving is sent as a move to the local point -1,-1, just outside the
    // widget, which gives 109,69.
    EXPECT_EQ(calls(), (Log{"msg 513 1 115,76", "msg 514 0 115,76", "msg 512 1 117,78", "msg 512 0 109,69"}));
    // The manager belongs to the fixture and outlives both local widgets, so they are detached
    // before they are destroyed.
    stock.wm.RemoveWidget(&parent);
    parent.RemoveWidget(&w);
}

TEST_F(Flash, TheControlsCursorBecomesTheOverrideCursor)
{
    Kite::FlashWidget w(3, &listener);
    HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
    SetCursor(beam);
    // The widget picks up whatever cursor is current in the system, here set by the test in the
    // control's place. The beam becomes the override with cursor 1; the arrow clears the override
    // and gives cursor 0.
    w.UpdateCursor();
    EXPECT_EQ(stock.app.mOverrideCursor, beam);
    EXPECT_EQ(stock.app.CurrentCursor(), 1);
    EXPECT_EQ(w.mControlCursor, 1);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    w.UpdateCursor();
    EXPECT_EQ(stock.app.mOverrideCursor, nullptr);
    EXPECT_EQ(stock.app.CurrentCursor(), 0);
    EXPECT_EQ(w.mControlCursor, 0);

    // The arrow has just cleared the override, so it is set again by hand to show that leaving the
    // widget clears it and selects cursor 0.
    stock.app.mOverrideCursor = beam;
    stock.app.SelectCursor(1);
    w.MouseLeave();
    EXPECT_EQ(stock.app.mOverrideCursor, nullptr);
    EXPECT_EQ(stock.app.CurrentCursor(), 0);
}

TEST_F(Flash, WithoutAControlNothingPlaysAndNothingIsCalled)
{
    // Must come before the widget is made, because the constructor is what loads the library and
    // creates the control.
    platform::testing::set_library_enabled("flash.ocx", false);
    {
        Kite::FlashWidget w(3, &listener);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(w.mOleObject, nullptr);
        EXPECT_FALSE(w.StartAnimation("/m.swf"));
        EXPECT_EQ(w.mState, Kite::FlashWidget::STATE_IDLE);
        w.Pause();
        w.Pause();
        w.Unpause();
        // Pauses are counted even with no control to stop: two up and one down leave one.
        EXPECT_EQ(w.mPauseCount, 1);
        EXPECT_EQ(w.mState, Kite::FlashWidget::STATE_IDLE);
        w.Resize(0, 0, 10, 10);
        w.MouseDown(1, 1, 0, 1);
        w.Update();
        EXPECT_EQ(w.mCOMCount, 2);
    }
    // Checked after the scope ends, so it also covers the destructor.
    EXPECT_TRUE(calls().empty());

    // A control without the Flash interface: set up as far as it goes, nothing plays.
    platform::testing::set_library_enabled("flash.ocx", true);
    next_refuses_flash = true;
    Kite::FlashWidget w(3, &listener);
    // Compared with a full control only put_WMode is missing, since it needs the refused
    // interface. The site, the verb and the event connection go through other interfaces.
    EXPECT_EQ(settle(), (Log{"SetClientSite", "DoVerb -5", "Advise"}));
    EXPECT_FALSE(w.StartAnimation("/m.swf"));
}

} // namespace
