// The drop manager and the OLE drop target it registers for the application window.
#include "oxlin_kite/gui/screens/drop_manager.h"

#include <algorithm>
#include <optional>

#include "appframework/app/kite_app_base.h"
#include "platform/win32.h"

namespace oxlin::kite {

// Declared ahead because Impl holds a pointer to it; make_shared needs the whole class, so Impl's
// constructor is defined below it.
class DropTarget;

// The state shared by the manager and its drop target. The target points back here without owning,
// and is held here so that the two end together.
struct DropManager::Impl {
    std::vector<DropListener*> listeners;
    std::shared_ptr<DropTarget> drop_target;
    // Negative, so it counts as a failure until RegisterDragDrop answers; only S_OK leads to a
    // RevokeDragDrop later.
    HRESULT registration_result = -1;
    // Tells that registration was attempted on the window, whatever its result;
    // registration_result holds the outcome.
    bool registered = false;
    DropListener* current_listener = nullptr;
    // Read when the drag enters and kept until it leaves or drops, since DragOver brings no data
    // with it.
    std::vector<std::string> dropped_files;
    bool dragging = false;

    Impl();

    // The listener added last that holds the point (and accepts drops, when asked), or null.
    DropListener* find(const Kite::Point& point, bool must_accept) const;
    // Becomes the current listener at the point, which is told that the drag entered.
    void enter(const Kite::Point& point);
};

namespace {

DropManager* the_instance = nullptr;

HWND app_window()
{
    Kite::KiteAppBase* app = Kite::GetKiteApp();
    return app ? app->mMainWindow : nullptr;
}

bool window_exists(HWND window) { return window && IsWindow(window); }

// A screen point in the application window's client coordinates.
Kite::Point client_point(const POINTL& screen)
{
    // GetWindowInfo needs cbSize filled in beforehand. With the client area's corner at screen
    // (100, 50), the screen point (130, 70) becomes (30, 20). If the call fails, the screen point
    // is returned unchanged.
    WINDOWINFO info{};
    info.cbSize = sizeof info;
    if (!GetWindowInfo(app_window(), &info))
        return Kite::Point(screen.x, screen.y);
    return Kite::Point(screen.x - info.rcClient.left, screen.y - info.rcClient.top);
}

// The right and bottom edges are outside: a listener at x 10 with width 20 holds 10 to 29, not 30.
// One of zero width or height holds no point.
bool inside(DropListener* listener, const Kite::Point& point)
{
    const Kite::Point at = listener->position();
    const math::Dimensions2<int> size = listener->size();
    return point.mX >= at.mX && point.mX < at.mX + size.width && point.mY >= at.mY && point.mY < at.mY + size.height;
}

// The shell's file list of the data, when it gives one. Each path is read with a buffer of its own length, so
// that no path is cut (Linux paths reach 4096 bytes).
std::optional<std::vector<std::string>> read_files(IDataObject* data)
{
    if (!data)
        return std::nullopt;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    // No value means the data offers no file list, which callers treat differently from a list
    // that is empty.
    if (FAILED(data->GetData(&format, &medium)))
        return std::nullopt;
    std::vector<std::string> files;
    HDROP drop = static_cast<HDROP>(medium.hGlobal);
    // The index 0xFFFFFFFF asks for the number of files instead of a path.
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // A null buffer gives the length without the terminator. A path of 8 bytes gets a buffer
        // of 9, 8 are reported as copied, and the resize drops the terminator from the string.
        const UINT length = DragQueryFileA(drop, i, nullptr, 0);
        std::string path(static_cast<std::size_t>(length) + 1, '\0');
        const UINT copied = DragQueryFileA(drop, i, path.data(), length + 1);
        path.resize(copied);
        files.push_back(std::move(path));
    }
    // Ends the life of the file list handle, so the paths have to be copied out before this.
    ReleaseStgMedium(&medium);
    return files;
}

} // namespace

// The OLE face of the manager. Its life belongs to the manager, so its reference count is not kept.
class DropTarget final : public IDropTarget {
public:
    explicit DropTarget(DropManager::Impl* owner) : owner_(owner) {}
    virtual ~DropTarget() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDropTarget) {
            *object = static_cast<IDropTarget*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed answers: releases by OLE never delete the target, which goes with the Impl that holds
    // it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 0; }

    HRESULT DragEnter(IDataObject* data, DWORD, POINTL screen, DWORD*) override
    {
        const std::optional<std::vector<std::string>> files = read_files(data);
        if (files && !files->empty()) {
            // Cleared first because enter leaves the current listener alone when it finds none.
            // The files must also be stored before enter, which hands them to the listener.
            owner_->current_listener = nullptr;
            owner_->dropped_files = *files;
            owner_->enter(client_point(screen));
        }
        // An empty file list still counts as dragging, though no listener is told of it.
        if (files)
            owner_->dragging = true;
        return S_OK;
    }

    HRESULT DragOver(DWORD, POINTL screen, DWORD*) override
    {
        const Kite::Point point = client_point(screen);
        DropListener* current = owner_->current_listener;
        // The current listener keeps the drag while it holds the point and accepts drops, even
        // where a listener added later overlaps it.
        if (current && inside(current, point) && current->accepts_drop()) {
            current->on_drag_over(point);
            return S_OK;
        }
        if (current) {
            // Cleared before the call, so the listener no longer finds itself current while it
            // handles the leave.
            owner_->current_listener = nullptr;
            current->on_drag_leave();
        }
        owner_->enter(point);
        if (HWND window = app_window())
            SetFocus(window);
        return S_OK;
    }

    HRESULT DragLeave() override
    {
        if (DropListener* current = owner_->current_listener) {
            owner_->current_listener = nullptr;
            current->on_drag_leave();
        }
        owner_->dropped_files.clear();
        owner_->dragging = false;
        return S_OK;
    }

    HRESULT Drop(IDataObject* data, DWORD, POINTL screen, DWORD*) override
    {
        const std::optional<std::vector<std::string>> files = read_files(data);
        // The list read here only decides whether this is a file drop; the listener is given the
        // files stored by DragEnter.
        if (files && !files->empty()) {
            const Kite::Point point = client_point(screen);
            // The listener under the point takes over from the one that followed the drag. If
            // there is none, the old one stays current, but the inside test below keeps the drop
            // from it.
            if (DropListener* under = owner_->find(point, false))
                owner_->current_listener = under;
            DropListener* current = owner_->current_listener;
            // The listener may change the manager; it gets its own copy of the files.
            const std::vector<std::string> dropped = owner_->dropped_files;
            if (current && inside(current, point))
                current->on_drop(point, dropped);
            owner_->current_listener = nullptr;
            owner_->dropped_files.clear();
        }
        if (files)
            owner_->dragging = false;
        return S_OK;
    }

private:
    DropManager::Impl* owner_;
};

DropManager::Impl::Impl() : drop_target(std::make_shared<DropTarget>(this)) {}

// Searches from the back, so where listeners overlap the one added last wins.
DropListener* DropManager::Impl::find(const Kite::Point& point, bool must_accept) const
{
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        if (inside(*it, point) && (!must_accept || (*it)->accepts_drop()))
            return *it;
    return nullptr;
}

// Leaves current_listener unchanged when nobody accepts, so callers clear it beforehand. The files
// are copied because the listener may change the manager during the call.
void DropManager::Impl::enter(const Kite::Point& point)
{
    DropListener* found = find(point, true);
    if (!found)
        return;
    current_listener = found;
    const std::vector<std::string> files = dropped_files;
    found->on_drag_enter(point, files);
}

DropManager::DropManager() : impl_(std::make_unique<Impl>()) {}
DropManager::~DropManager() = default;

// OleInitialize runs only when an instance is made, so it pairs with the one OleUninitialize in
// destroy.
void DropManager::create()
{
    if (the_instance)
        return;
    the_instance = new DropManager;
    OleInitialize(nullptr);
}

void DropManager::destroy()
{
    DropManager* manager = the_instance;
    if (!manager)
        return;
    // Cleared first, so instance() gives null during the teardown. The window is released next,
    // then the manager with its drop target is deleted, and OLE ends last because revoking still
    // needs it.
    the_instance = nullptr;
    Impl& impl = *manager->impl_;
    HWND window = app_window();
    if (window_exists(window) && impl.registered) {
        DragAcceptFiles(window, FALSE);
        // The window must not keep the target that is about to go: a later drop would reach freed memory.
        if (impl.registration_result == S_OK)
            RevokeDragDrop(window);
    }
    delete manager;
    OleUninitialize();
}

DropManager* DropManager::instance() { return the_instance; }

// Without a window the listener is still stored, and the next add tries the registration again.
// RegisterDragDrop relies on the OleInitialize done in create. A listener added twice has two
// entries and needs two removals.
void DropManager::add_listener(DropListener* listener)
{
    HWND window = app_window();
    if (window_exists(window) && !impl_->registered) {
        DragAcceptFiles(window, TRUE);
        impl_->registered = true;
        impl_->registration_result = RegisterDragDrop(window, impl_->drop_target.get());
    }
    impl_->listeners.push_back(listener);
}

void DropManager::remove_listener(DropListener* listener)
{
    // Dropped without on_drag_leave, so a listener that is being removed gets no further call for
    // this drag.
    if (impl_->current_listener == listener)
        impl_->current_listener = nullptr;
    auto it = std::find(impl_->listeners.begin(), impl_->listeners.end(), listener);
    if (it != impl_->listeners.end())
        impl_->listeners.erase(it);
    HWND window = app_window();
    if (impl_->listeners.empty() && impl_->registered && window_exists(window)) {
        DragAcceptFiles(window, FALSE);
        impl_->registered = false;
        if (impl_->registration_result == S_OK)
            RevokeDragDrop(window);
    }
}

DropListener* DropManager::current_listener() const { return impl_->current_listener; }
bool DropManager::is_dragging() const { return impl_->dragging; }

} // namespace oxlin::kite
