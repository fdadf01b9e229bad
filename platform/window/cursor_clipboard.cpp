// Cursors, icons, the clipboard and the global memory blocks the clipboard trades in.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <span>

#include <png.h>

#include "platform/core/encoding.h"
#include "platform/module/resources.h"
#include "platform/window/window_core.h"

namespace platform::windows {
namespace core {

namespace {

// The ids LoadCursorW accepts with a null instance; another id fails there with
// ERROR_FILE_NOT_FOUND.
constexpr int kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                                  32644, 32645, 32646, 32648, 32649, 32650, 32651};

// Handles are numbers, not addresses: the first is 0x20004, the next 0x20008. Cursors and loaded
// icons share the sequence, and the value of a destroyed cursor is not given out again. The
// counter has no lock of its own, so callers hold the state's lock.
HCURSOR next_cursor_handle()
{
    static std::uintptr_t next = 0x20000;
    next += 4;
    return reinterpret_cast<HCURSOR>(next);
}

HCURSOR system_cursor(State& s, int id)
{
    auto it = s.system_cursors.find(id);
    if (it != s.system_cursors.end())
        return it->second;
    auto c = std::make_unique<Cursor>();
    c->shape.system = id;
    c->shared = true;
    HCURSOR h = next_cursor_handle();
    s.cursors.emplace(h, std::move(c));
    s.system_cursors.emplace(id, h);
    return h;
}

// A separate flag is needed because a null current_cursor is a valid choice, made with
// SetCursor(nullptr). Testing the handle instead would bring the default cursor back after a
// program had hidden it.
void ensure_cursor(State& s)
{
    if (!s.cursor_initialised) {
        s.cursor_initialised = true;
        s.current_cursor = system_cursor(s, 32512);
    }
}

// Global memory blocks: movable blocks never move here, so a lock is the block's own address.
struct Block {
    // Sized once in GlobalAlloc and not resized afterwards, so a pointer from GlobalLock holds
    // until GlobalFree.
    std::vector<unsigned char> bytes;
    // Only decides what GlobalUnlock returns; GlobalFree does not look at it.
    int locks = 0;
};

// Allocated and not destroyed, like the set below, so blocks can still be used while static
// objects are torn down at exit. The mutex is not recursive: code that holds it must not call the
// Global functions. Where the state's lock is needed too, that one is taken first.
std::mutex& blocks_mutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

std::set<Block*>& blocks()
{
    static std::set<Block*>* b = new std::set<Block*>;
    return *b;
}

// Compares the pointer with the known blocks before anything reads through it, so a freed or
// foreign handle gives null. The caller holds blocks_mutex.
Block* block_of(HGLOBAL h)
{
    Block* b = static_cast<Block*>(h);
    return blocks().count(b) ? b : nullptr;
}

// Copies data into a new block, which the caller then owns; null when the allocation fails. Must
// be called without blocks_mutex, since each Global call takes it. For size 0 nothing is locked,
// and the unlock leaves the count at 0.
HGLOBAL block_with(const void* data, std::size_t size)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (h && size)
        std::memcpy(GlobalLock(h), data, size);
    if (h)
        GlobalUnlock(h);
    return h;
}

// The text of a block up to its first zero (or its end).
std::string narrow_text(HGLOBAL h)
{
    std::lock_guard<std::mutex> lock(blocks_mutex());
    Block* b = block_of(h);
    if (!b)
        return {};
    auto end = std::find(b->bytes.begin(), b->bytes.end(), '\0');
    return std::string(b->bytes.begin(), end);
}

std::wstring wide_text(HGLOBAL h)
{
    std::lock_guard<std::mutex> lock(blocks_mutex());
    Block* b = block_of(h);
    if (!b)
        return {};
    std::wstring out;
    // Bytes at the end that do not fill a whole character are left out: with a 4-byte wchar_t, a
    // 10-byte block yields at most two characters.
    for (std::size_t i = 0; i + sizeof(wchar_t) <= b->bytes.size(); i += sizeof(wchar_t)) {
        wchar_t c;
        std::memcpy(&c, b->bytes.data() + i, sizeof c);
        if (!c)
            break;
        out.push_back(c);
    }
    return out;
}

bool is_text_format(UINT format) { return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT; }

} // namespace

// Hands the current cursor and its visibility to the backend. Call it after a change of
// current_cursor or cursor_counter. A null handle, or one no longer in the table, gives a null
// shape and counts as hidden.
void refresh_cursor()
{
    auto& s = state();
    Lock lock(s.mutex);
    ensure_cursor(s);
    auto it = s.cursors.find(s.current_cursor);
    const CursorShape* shape = it == s.cursors.end() ? nullptr : &it->second->shape;
    backend().set_cursor(shape, shape && s.cursor_counter >= 0);
}

// EmptyClipboard and CloseClipboard call this with the state's lock already held, so that mutex
// has to allow the same thread to lock it again.
void release_clipboard_blocks()
{
    auto& s = state();
    Lock lock(s.mutex);
    for (auto& [format, h] : s.clipboard)
        GlobalFree(h);
    s.clipboard.clear();
}

} // namespace core

} // namespace platform::windows

using namespace platform::windows;
using core::Lock;
using core::state;

// ---- cursors ----

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    if (!instance && name && IS_INTRESOURCE(name)) {
        int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
        if (std::find(std::begin(core::kSystemCursors), std::end(core::kSystemCursors), id) !=
            std::end(core::kSystemCursors)) {
            auto& s = state();
            Lock lock(s.mutex);
            return core::system_cursor(s, id);
        }
    }
    // Cursors of a module's resources do not exist here.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    // A numeric id means the same in both character sets, so it can be passed on by a cast. Names
    // given as text are not found.
    if (name && IS_INTRESOURCE(name))
        return LoadCursorW(instance, reinterpret_cast<LPCWSTR>(name));
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

namespace {

// The pixels of a PNG icon resource, or none when the bytes are not a PNG of a sensible icon size.
std::optional<CursorShape> decode_png_icon(std::span<const unsigned char> bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    // The size is checked before the pixel buffer is allocated, which limits it to 256 * 256 * 4 =
    // 262144 bytes. The read has begun by now, so giving up must release libpng's state.
    if (image.width == 0 || image.height == 0 || image.width > 256 || image.height > 256) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Blue, green, red, alpha in memory: 0xAARRGGBB in a little-endian word.
    image.format = PNG_FORMAT_BGRA;
    CursorShape shape;
    shape.width = static_cast<int>(image.width);
    shape.height = static_cast<int>(image.height);
    shape.argb.resize(static_cast<std::size_t>(image.width) * image.height);
    // A row stride of 0 means tightly packed rows, which matches argb: a 32 x 32 icon fills 1024
    // words. The format has to be set before this call, since it decides how the pixels are
    // written.
    if (!png_image_finish_read(&image, nullptr, shape.argb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return shape;
}

} // namespace

HICON LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    // Standard icons are only a number, 0x30000 plus the id, so id 32512 (0x7F00) gives 0x37F00.
    // No entry is made in s.cursors and no picture is loaded.
    if (!instance && name && IS_INTRESOURCE(name))
        return reinterpret_cast<HICON>(static_cast<ULONG_PTR>(0x30000) + reinterpret_cast<ULONG_PTR>(name));
    // The executable's icons are the PNG resources compiled into it; each is made once and shared, as Windows
    // shares the icons LoadIcon gives.
    if (instance && name && IS_INTRESOURCE(name)) {
        const int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
        if (const auto bytes = platform::find_resource(instance, platform::RT_ICON_PNG, id)) {
            auto& s = state();
            Lock lock(s.mutex);
            static std::map<int, HICON> loaded;
            // The remembered handle counts only while its entry is still in the table; otherwise
            // the icon is decoded again. The state's lock also guards this map.
            if (const auto it = loaded.find(id); it != loaded.end() && s.cursors.count(it->second))
                return it->second;
            if (std::optional<CursorShape> shape = decode_png_icon(*bytes)) {
                auto icon = std::make_unique<core::Cursor>();
                icon->shape = std::move(*shape);
                icon->shared = true;
                const HICON h = core::next_cursor_handle();
                s.cursors.emplace(h, std::move(icon));
                loaded[id] = h;
                return h;
            }
            SetLastError(13L); // ERROR_INVALID_DATA
            return nullptr;
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (name && IS_INTRESOURCE(name))
        return LoadIconW(instance, reinterpret_cast<LPCWSTR>(name));
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

// Builds a colour picture from two one-bit masks. Each mask must hold stride * height bytes,
// because the loop reads them without knowing their real length. The new cursor belongs to the
// caller, who ends it with DestroyCursor.
HCURSOR CreateCursor(HINSTANCE, int hot_x, int hot_y, int width, int height, const void* and_mask, const void* xor_mask)
{
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || !and_mask || !xor_mask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto c = std::make_unique<core::Cursor>();
    CursorShape& shape = c->shape;
    shape.width = width;
    shape.height = height;
    // Keeps the hot spot inside the picture: a hot_x of 40 in a cursor 32 wide becomes 31.
    shape.hot_x = std::clamp(hot_x, 0, width - 1);
    shape.hot_y = std::clamp(hot_y, 0, height - 1);
    shape.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const auto* a = static_cast<const unsigned char*>(and_mask);
    const auto* x = static_cast<const unsigned char*>(xor_mask);
    // For a width of 20 this is 35 / 16 * 2 = 4 bytes, where 20 bits alone would need only 3.
    const int stride = (width + 15) / 16 * 2; // rows of monochrome bitmaps are padded to 16 bits
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            // The leftmost pixel is the highest bit of its byte. With a stride of 4, row 1 and
            // column 10 are found in byte 4 + 1 = 5, bit 7 - 2 = 5.
            int byte = row * stride + col / 8;
            int bit = 7 - col % 8;
            bool and_bit = (a[byte] >> bit) & 1;
            bool xor_bit = (x[byte] >> bit) & 1;
            std::uint32_t pixel;
            if (and_bit && !xor_bit)
                pixel = 0x00000000; // transparent
            else if (!and_bit && xor_bit)
                pixel = 0xFFFFFFFF; // white
            else
                pixel = 0xFF000000; // black, and black for the inverted pixels
            shape.argb[static_cast<std::size_t>(row * width + col)] = pixel;
        }
    auto& s = state();
    Lock lock(s.mutex);
    HCURSOR h = core::next_cursor_handle();
    s.cursors.emplace(h, std::move(c));
    return h;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    auto& s = state();
    Lock lock(s.mutex);
    auto it = s.cursors.find(cursor);
    if (it == s.cursors.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Shared cursors and icons stay for other users of the handle, and the call still reports
    // success.
    if (it->second->shared)
        return TRUE;
    bool shown = s.current_cursor == cursor;
    s.cursors.erase(it);
    if (shown) {
        // Cleared so that GetCursor does not go on returning a handle that names nothing; the
        // refresh then shows no cursor.
        s.current_cursor = nullptr;
        core::refresh_cursor();
    }
    return TRUE;
}

// Null is accepted and hides the pointer. An unknown handle is refused and leaves the current
// cursor in place. A null result can mean either that refusal or that no cursor was set before.
HCURSOR SetCursor(HCURSOR cursor)
{
    auto& s = state();
    Lock lock(s.mutex);
    core::ensure_cursor(s);
    if (cursor && !s.cursors.count(cursor)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HCURSOR old = s.current_cursor;
    s.current_cursor = cursor;
    if (old != cursor)
        core::refresh_cursor();
    return old;
}

HCURSOR GetCursor()
{
    auto& s = state();
    Lock lock(s.mutex);
    core::ensure_cursor(s);
    return s.current_cursor;
}

int ShowCursor(BOOL show)
{
    auto& s = state();
    Lock lock(s.mutex);
    // The calls are counted, not switched: from 0, two hides give -2, the first show gives -1 and
    // the pointer stays hidden, and the second gives 0 and it appears.
    s.cursor_counter += show ? 1 : -1;
    core::refresh_cursor();
    return s.cursor_counter;
}

// The pointer is not confined; callers are only told that it worked.
BOOL ClipCursor(const RECT*) { return TRUE; }

// ---- global memory ----

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes)
{
    auto* b = new (std::nothrow) core::Block;
    if (!b) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    try {
        // Blocks start zeroed whatever the flags say. A size of 0 still makes a valid block with a
        // handle of its own.
        b->bytes.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        delete b;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(core::blocks_mutex());
    core::blocks().insert(b);
    return b;
}

LPVOID GlobalLock(HGLOBAL h)
{
    std::lock_guard<std::mutex> lock(core::blocks_mutex());
    core::Block* b = core::block_of(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++b->locks;
    // An empty vector may have no address to give, so a shared byte stands in and null is left to
    // mean failure.
    static unsigned char empty = 0;
    return b->bytes.empty() ? &empty : b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL h)
{
    std::lock_guard<std::mutex> lock(core::blocks_mutex());
    core::Block* b = core::block_of(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (b->locks > 0)
        --b->locks;
    // FALSE has two meanings, told apart by the last error: ERROR_SUCCESS when the count has
    // reached 0, ERROR_INVALID_HANDLE for an unknown block. After two locks, the first unlock
    // returns TRUE and the second FALSE.
    SetLastError(ERROR_SUCCESS);
    return b->locks > 0;
}

// Gives the size exactly as requested, and 0 both for an empty block and for an unknown handle.
SIZE_T GlobalSize(HGLOBAL h)
{
    std::lock_guard<std::mutex> lock(core::blocks_mutex());
    core::Block* b = core::block_of(h);
    return b ? b->bytes.size() : 0;
}

// The result is reversed from most calls: null means freed, and the handle itself comes back on
// failure. Pointers obtained from GlobalLock end here, even if the block is still locked.
HGLOBAL GlobalFree(HGLOBAL h)
{
    if (!h)
        return nullptr;
    std::lock_guard<std::mutex> lock(core::blocks_mutex());
    core::Block* b = core::block_of(h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return h;
    }
    core::blocks().erase(b);
    delete b;
    return nullptr;
}

// ---- clipboard ----

BOOL OpenClipboard(HWND owner)
{
    auto& s = state();
    Lock lock(s.mutex);
    // A second open fails until CloseClipboard, even for the same owner.
    if (s.clipboard_open) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    s.clipboard_open = true;
    s.clipboard_owner = owner;
    s.clipboard_changed = false;
    return TRUE;
}

BOOL EmptyClipboard()
{
    auto& s = state();
    Lock lock(s.mutex);
    if (!s.clipboard_open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    core::release_clipboard_blocks();
    // From here on GetClipboardData no longer asks the desktop, and CloseClipboard replaces the
    // desktop's text, with an empty one if nothing is set in between.
    s.clipboard_changed = true;
    return TRUE;
}

// On success the clipboard owns the block and frees it when it is replaced, emptied or closed, so
// the caller must not free it.
HANDLE SetClipboardData(UINT format, HANDLE data)
{
    auto& s = state();
    Lock lock(s.mutex);
    if (!s.clipboard_open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (!data) {
        // Rendering on request is not offered.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    {
        // The scope ends before GlobalFree below, which locks the same mutex and would otherwise
        // wait for itself.
        std::lock_guard<std::mutex> blocks(core::blocks_mutex());
        if (!core::block_of(data)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
    }
    auto it = s.clipboard.find(format);
    // Setting the same handle again must not free the block that is about to be stored.
    if (it != s.clipboard.end() && it->second != data)
        GlobalFree(it->second);
    s.clipboard[format] = data;
    s.clipboard_changed = true;
    return data;
}

// Looks first at blocks already held, then at text converted from a block the program set, and
// last at the desktop's text. Results are kept in s.clipboard, so asking again returns the same
// handle. The block stays the clipboard's: callers copy what they need before CloseClipboard.
HANDLE GetClipboardData(UINT format)
{
    auto& s = state();
    Lock lock(s.mutex);
    if (!s.clipboard_open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    auto it = s.clipboard.find(format);
    if (it != s.clipboard.end())
        return it->second;
    if (s.clipboard_changed) {
        // Changed while open: only what was set is there, plus text made from the other text format.
        auto text = s.clipboard.find(CF_UNICODETEXT);
        auto narrow = s.clipboard.find(CF_TEXT);
        if (format == CF_TEXT || format == CF_OEMTEXT) {
            if (text == s.clipboard.end())
                return nullptr;
            std::string utf8 = platform::wide_to_utf8(core::wide_text(text->second));
            // The size includes the terminating zero: abc takes 4 bytes here, and 4 *
            // sizeof(wchar_t) as wide text.
            return s.clipboard[format] = core::block_with(utf8.c_str(), utf8.size() + 1);
        }
        if (format == CF_UNICODETEXT && narrow != s.clipboard.end()) {
            std::wstring wide = platform::utf8_to_wide(core::narrow_text(narrow->second));
            return s.clipboard[format] = core::block_with(wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
        }
        return nullptr;
    }
    std::optional<std::string> desktop = backend().clipboard_text();
    if (!desktop)
        return nullptr;
    HGLOBAL h = nullptr;
    switch (format) {
    case CF_TEXT:
    case CF_OEMTEXT:
        h = core::block_with(desktop->c_str(), desktop->size() + 1);
        break;
    case CF_UNICODETEXT: {
        std::wstring wide = platform::utf8_to_wide(*desktop);
        h = core::block_with(wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
        break;
    }
    case CF_LOCALE: {
        DWORD locale = 0x0409;
        h = core::block_with(&locale, sizeof locale);
        break;
    }
    default:
        return nullptr;
    }
    if (h)
        s.clipboard[format] = h;
    return h;
}

// Works without opening the clipboard. Unless the open clipboard has been changed, the answer
// comes from the desktop, where empty text counts as nothing available.
BOOL IsClipboardFormatAvailable(UINT format)
{
    auto& s = state();
    Lock lock(s.mutex);
    if (s.clipboard_open && s.clipboard_changed) {
        if (s.clipboard.count(format))
            return TRUE;
        return core::is_text_format(format) && (s.clipboard.count(CF_TEXT) || s.clipboard.count(CF_UNICODETEXT));
    }
    if (!core::is_text_format(format) && format != CF_LOCALE)
        return FALSE;
    auto text = backend().clipboard_text();
    return text && !text->empty();
}

BOOL CloseClipboard()
{
    auto& s = state();
    Lock lock(s.mutex);
    if (!s.clipboard_open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    // Without a change the desktop's text is left alone, so a program that only reads does not
    // write its text back.
    if (s.clipboard_changed) {
        std::string text;
        auto wide = s.clipboard.find(CF_UNICODETEXT);
        auto narrow = s.clipboard.find(CF_TEXT);
        // Wide text wins when both forms were set. It must be read here, before the blocks are
        // released below.
        if (wide != s.clipboard.end())
            text = platform::wide_to_utf8(core::wide_text(wide->second));
        else if (narrow != s.clipboard.end())
            text = core::narrow_text(narrow->second);
        backend().set_clipboard_text(text);
    }
    // The blocks were handed out for the time the clipboard was open; the desktop keeps the text.
    core::release_clipboard_blocks();
    s.clipboard_open = false;
    s.clipboard_owner = nullptr;
    s.clipboard_changed = false;
    return TRUE;
}
