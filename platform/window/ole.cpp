// OLE drag and drop over the desktop's file drops: the counted OLE start, the drop targets of windows, the
// shell's file list in global memory and the data object that offers it, and the delivery of a completed drop.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/encoding.h"
#include "platform/window/ole_testing.h"
#include "platform/win32/ref_counted.h"
#include "platform/window/window_core.h"

using namespace platform::windows;
using namespace platform::windows::core;

namespace {

// Starts not yet matched by a stop. It is atomic because OleInitialize and OleUninitialize change
// it without taking the window layer's mutex.
std::atomic<int> ole_count{0};

// The shell's file list: DROPFILES, then each path with its zero, then a closing zero.
HGLOBAL make_file_list(const std::vector<std::string>& files, POINT point)
{
    // The 1 is the closing zero of the list, and each path adds its own. Paths of 8 and 10 bytes
    // ask for sizeof(DROPFILES) + 1 + 9 + 11 bytes.
    SIZE_T bytes = sizeof(DROPFILES) + 1;
    for (const auto& f : files)
        bytes += f.size() + 1;
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    if (!block)
        return nullptr;
    auto* base = static_cast<unsigned char*>(GlobalLock(block));
    // The first field is the offset of the paths, here right behind the header. The two FALSE are
    // fNC, so DragQueryPoint answers TRUE, and fWide, so readers take the paths as byte strings.
    DROPFILES header{static_cast<DWORD>(sizeof(DROPFILES)), point, FALSE, FALSE};
    std::memcpy(base, &header, sizeof header);
    unsigned char* at = base + sizeof(DROPFILES);
    // The paths must not be empty: a lone zero reads as the end of the list, so everything after
    // it would be lost to read_file_list.
    for (const auto& f : files) {
        std::memcpy(at, f.data(), f.size());
        at += f.size();
        *at++ = 0;
    }
    *at = 0;
    GlobalUnlock(block);
    return block;
}

// Aspect and medium are bit masks in which a caller may name several choices, so one matching bit
// is enough. An lindex of -1 asks for the whole content.
bool offers_file_list(const FORMATETC* format)
{
    return format && format->cfFormat == CF_HDROP && (format->dwAspect & DVASPECT_CONTENT) && format->lindex == -1 &&
           (format->tymed & TYMED_HGLOBAL);
}

// Repeats the tests of offers_file_list in the same order and names the first one that fails. Call
// it only for a refused format: one that fits would fall through to DV_E_TYMED.
HRESULT format_error(const FORMATETC* format)
{
    if (!format)
        return E_INVALIDARG;
    if (format->cfFormat != CF_HDROP)
        return DV_E_FORMATETC;
    if (!(format->dwAspect & DVASPECT_CONTENT))
        return DV_E_DVASPECT;
    if (format->lindex != -1)
        return DV_E_LINDEX;
    return DV_E_TYMED;
}

// The data of a drop: the file list, made afresh for every GetData, since the receiver frees its medium.
class FileDropData final : public platform::RefCounted<IDataObject> {
public:
    FileDropData(std::vector<std::string> files, POINT point) : files_(std::move(files)), point_(point) {}

    // The pointer handed out carries a reference of its own, which the caller must release. A
    // refused interface leaves null in *object, not the caller's old value.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDataObject) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!medium)
            return E_INVALIDARG;
        if (!offers_file_list(format))
            return format_error(format);
        HGLOBAL block = make_file_list(files_, point_);
        if (!block)
            return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        // With no owner named here, the block belongs to the receiver, and ReleaseStgMedium frees
        // it with GlobalFree.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* format) override { return offers_file_list(format) ? S_OK : format_error(format); }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out)
            out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    // There is no enumerator, so a target has to ask for CF_HDROP by name through QueryGetData or
    // GetData. The null keeps a caller from using an unset pointer.
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override
    {
        if (formats)
            *formats = nullptr;
        return E_NOTIMPL;
    }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    // Private, so that an object cannot live on the stack or be deleted through this class;
    // holders let go with Release.
    ~FileDropData() override = default;

    std::vector<std::string> files_;
    POINT point_;
};

// The paths of a file list, read within the block's size; empty when it is not one.
std::vector<std::string> read_file_list(HDROP drop)
{
    std::vector<std::string> out;
    HGLOBAL block = reinterpret_cast<HGLOBAL>(drop);
    const SIZE_T size = block ? GlobalSize(block) : 0;
    if (size < sizeof(DROPFILES))
        return out;
    const auto* base = static_cast<const unsigned char*>(GlobalLock(block));
    if (!base)
        return out;
    // Copied out of the block instead of read through a cast pointer, so nothing depends on the
    // block's alignment.
    DROPFILES header;
    std::memcpy(&header, base, sizeof header);
    // This offset comes from the block, so both loops compare it with size before they read. An
    // offset equal to size gives an empty list.
    SIZE_T at = header.pFiles;
    if (header.fWide) {
        // The step is the width of this platform's wchar_t. Each character is copied with memcpy,
        // because the offset need not be a multiple of that width.
        const SIZE_T unit = sizeof(wchar_t);
        while (at + unit <= size) {
            std::wstring path;
            wchar_t c;
            while (at + unit <= size && (std::memcpy(&c, base + at, unit), c != L'\0')) {
                path.push_back(c);
                at += unit;
            }
            // An empty path is the closing zero of the list. If no room is left for a zero, the
            // path ran into the end of the block and is dropped.
            if (path.empty() || at + unit > size)
                break;
            at += unit;
            out.push_back(platform::wide_to_utf8(path));
        }
    } else {
        // Traced from the start of the paths, "a", 0, "bc", 0, 0 gives "a" with the next start at
        // 2, then "bc" with the next start at 5, where the closing zero ends the loop. The bytes
        // are handed on without conversion.
        while (at < size && base[at] != 0) {
            SIZE_T end = at;
            while (end < size && base[end] != 0)
                ++end;
            if (end >= size)
                break; // a path without its zero: the block is cut short
            out.emplace_back(reinterpret_cast<const char*>(base + at), end - at);
            at = end + 1;
        }
    }
    GlobalUnlock(block);
    return out;
}

} // namespace

namespace platform::windows::core {

void release_drop_target(Window& w)
{
    if (IDropTarget* target = w.drop_target) {
        // Cleared before Release, which may destroy the target: code run from there already finds
        // the window without one.
        w.drop_target = nullptr;
        target->Release();
    }
}

// Collects a drop from its parts: begin empties the window's list, each file adds to it, and
// complete hands the list to the target. The target is called after the lock is gone, because its
// code is free to call back into the window layer.
void drop_input(const Input& in)
{
    auto& s = state();
    IDropTarget* target = nullptr;
    std::vector<std::string> files;
    POINT at{};
    {
        Lock lock(s.mutex);
        Window* w = find(in.hwnd);
        if (!w)
            return;
        switch (in.kind) {
        case Input::Kind::drop_begin:
            w->dropped_files.clear();
            return;
        case Input::Kind::drop_file:
            w->dropped_files.push_back(in.text);
            return;
        case Input::Kind::drop_complete:
            break;
        default:
            return;
        }
        // The swap empties the window's list even when no target is registered, so these files
        // cannot turn up in a later drop.
        files.swap(w->dropped_files);
        if (files.empty() || !w->drop_target)
            return;
        target = w->drop_target;
        // A reference of our own keeps the target alive if it is revoked between the end of the
        // lock and the calls below.
        target->AddRef();
        at = s.cursor;
    }
    // No drag came before: the drop enters and lands at once, so that the target finds in Drop the files it
    // read in DragEnter.
    auto* data = new FileDropData(std::move(files), at);
    const POINTL point{at.x, at.y};
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(data, 0, point, &effect);
    // The effect goes in and out: DragEnter may have overwritten it, so the offer of a copy is set
    // again for Drop.
    effect = DROPEFFECT_COPY;
    target->Drop(data, 0, point, &effect);
    // Gives up the reference the object was made with. A target that wants the data after Drop
    // must have taken its own.
    data->Release();
    target->Release();
}

} // namespace platform::windows::core

// fetch_add returns the count before the call, so the first start gets S_OK and a nested one
// S_FALSE. Both count as success and need their own OleUninitialize.
HRESULT OleInitialize(LPVOID) { return ole_count.fetch_add(1) == 0 ? S_OK : S_FALSE; }

void OleUninitialize()
{
    int n = ole_count.load();
    // A failed exchange loads the current count into n and the test runs again. Stopping at 0
    // keeps surplus calls from driving the count negative.
    while (n > 0 && !ole_count.compare_exchange_weak(n, n - 1)) {
    }
}

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target)
{
    LockedWindow w(hwnd, LockedWindow::quiet);
    if (!w)
        return DRAGDROP_E_INVALIDHWND;
    if (!target)
        return E_INVALIDARG;
    if (w->drop_target)
        return DRAGDROP_E_ALREADYREGISTERED;
    // The window owns this reference until RevokeDragDrop or release_drop_target gives it back. A
    // second target is refused above, so none is overwritten while still held.
    target->AddRef();
    w->drop_target = target;
    return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd)
{
    IDropTarget* target = nullptr;
    {
        LockedWindow w(hwnd, LockedWindow::quiet);
        if (!w)
            return DRAGDROP_E_INVALIDHWND;
        if (!w->drop_target)
            return DRAGDROP_E_NOTREGISTERED;
        target = w->drop_target;
        w->drop_target = nullptr;
    }
    // The window's reference was moved into target under the lock and is released after it, since
    // the target's destructor may run here.
    target->Release();
    return S_OK;
}

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    LockedWindow w(hwnd);
    if (!w)
        return;
    w->accept_files = accept != FALSE;
    if (accept)
        w->ex_style |= WS_EX_ACCEPTFILES;
    else
        w->ex_style &= ~static_cast<DWORD>(WS_EX_ACCEPTFILES);
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size)
{
    const std::vector<std::string> files = read_file_list(drop);
    if (index == 0xFFFFFFFFu)
        return static_cast<UINT>(files.size());
    if (index >= files.size())
        return 0;
    const std::string& path = files[index];
    if (!buffer)
        return static_cast<UINT>(path.size());
    // Without this test, size - 1 would wrap around to a huge length.
    if (size == 0)
        return 0;
    // One byte is kept for the zero: a path of 10 bytes with a size of 5 copies 4 bytes and
    // returns 4. The length asked for with a null buffer leaves the zero out too.
    const std::size_t n = std::min<std::size_t>(path.size(), size - 1);
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point)
{
    HGLOBAL block = reinterpret_cast<HGLOBAL>(drop);
    if (!point || !block || GlobalSize(block) < sizeof(DROPFILES))
        return FALSE;
    DROPFILES header;
    std::memcpy(&header, GlobalLock(block), sizeof header);
    GlobalUnlock(block);
    *point = header.pt;
    return header.fNC ? FALSE : TRUE;
}

void DragFinish(HDROP drop)
{
    if (drop)
        GlobalFree(reinterpret_cast<HGLOBAL>(drop));
}

void ReleaseStgMedium(STGMEDIUM* medium)
{
    if (!medium)
        return;
    // A named owner frees the data itself, so the block must not be freed here as well. The fields
    // are cleared afterwards, which makes a second call do nothing.
    if (medium->pUnkForRelease) {
        medium->pUnkForRelease->Release();
    } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
        GlobalFree(medium->hGlobal);
    }
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}

BOOL GetWindowInfo(HWND hwnd, PWINDOWINFO info)
{
    if (!info)
        return FALSE;
    LockedWindow w(hwnd);
    if (!w)
        return FALSE;
    const RECT outer = window_rect(*w);
    const RECT insets = frame_insets(w->style, w->ex_style, false);
    info->rcWindow = outer;
    info->rcClient = w->client;
    info->dwStyle = w->style;
    info->dwExStyle = w->ex_style;
    info->dwWindowStatus = state().active == hwnd ? 1u : 0u;
    info->cxWindowBorders = static_cast<UINT>(insets.left);
    // Taken from the bottom inset, because the top one also holds the caption.
    info->cyWindowBorders = static_cast<UINT>(insets.bottom);
    info->atomWindowType = 0;
    info->wCreatorVersion = 0x0500;
    return TRUE;
}

namespace platform::windows::testing {

int ole_initialize_count() { return ole_count.load(); }
void reset_ole() { ole_count.store(0); }

bool accepts_files(HWND hwnd)
{
    LockedWindow w(hwnd, LockedWindow::quiet);
    return w && w->accept_files;
}

IDropTarget* drop_target(HWND hwnd)
{
    LockedWindow w(hwnd, LockedWindow::quiet);
    // No reference is added: the pointer is good only as long as the target stays registered or
    // the caller holds its own.
    return w ? w->drop_target : nullptr;
}

IDataObject* make_file_drop(const std::vector<std::string>& files, POINT point)
{
    return new FileDropData(files, point);
}

} // namespace platform::windows::testing
