// The clipboard, links opened with the desktop, and whole files read into a bit buffer.
//
// Clipboard text reaches the game from outside, so a read passes through the demo: recorded while recording,
// replaced by the recorded text while replaying; a write while a demo plays would change the user's clipboard
// for nothing and is left out. A link cannot tell whether the desktop opened it; the window timer decides later
// from the activation (check_url_opening).
#include <cstring>
#include <vector>

#include "appframework/app/kite_app_base.h"
#include "appframework/pak/pak_interface.h"

namespace Kite {

namespace {

// A moveable shared block holding the bytes.
HGLOBAL block_with(const void* bytes, std::size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    if (block == nullptr)
        return nullptr;
    void* data = GlobalLock(block);
    if (data == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(data, bytes, size);
    GlobalUnlock(block);
    return block;
}

} // namespace

void KiteAppBase::PutClipboardText(const std::string& text)
{
    if (IsPlayingDemo())
        return;
    if (!OpenClipboard(mMainWindow))
        return;
    EmptyClipboard();
    if (HGLOBAL narrow = block_with(text.c_str(), text.size() + 1)) {
        // The clipboard owns the block once it took it; one it refused stays ours to free.
        if (SetClipboardData(CF_TEXT, narrow) == nullptr) {
            GlobalFree(narrow);
        } else {
            SetClipboardData(CF_OEMTEXT, narrow);
            SetClipboardData(CF_LOCALE, narrow);
        }
    }
    const int length =
        MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::vector<wchar_t> wide(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.c_str(), static_cast<int>(text.size()), wide.data(), length);
    if (HGLOBAL unicode = block_with(wide.data(), wide.size() * sizeof(wchar_t)))
        if (SetClipboardData(CF_UNICODETEXT, unicode) == nullptr)
            GlobalFree(unicode);
    CloseClipboard();
}

std::string KiteAppBase::ReadClipboardText()
{
    std::string text;
    if (!IsPlayingDemo() && OpenClipboard(mMainWindow)) {
        if (HANDLE block = GetClipboardData(CF_TEXT)) {
            const char* data = static_cast<const char*>(GlobalLock(block));
            if (data != nullptr) {
                // The block need not end with a zero: read no further than it reaches.
                const std::size_t size = GlobalSize(block);
                text.assign(data, strnlen(data, size));
                GlobalUnlock(block);
            }
        }
        CloseClipboard();
    }
    PassThroughDemo(text);
    return text;
}

bool KiteAppBase::OpenLink(const std::string& url, bool shut_down_after)
{
    if (mIsOpeningUrl && url == mOpeningUrl)
        return true;
    mShutdownOnUrlOpen = shut_down_after;
    mIsOpeningUrl = true;
    mOpeningUrl = url;
    mOpeningUrlTick = GetTickCount();
    const auto result =
        reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32)
        return true;
    OnUrlOpenFailed(url);
    return false;
}

void KiteAppBase::OnUrlOpenFailed(const std::string&) { mIsOpeningUrl = false; }

void KiteAppBase::OnUrlOpenSucceeded(const std::string&)
{
    mIsOpeningUrl = false;
    if (mShutdownOnUrlOpen)
        Shutdown();
}

void KiteAppBase::check_url_opening(bool timer)
{
    if (!mIsOpeningUrl)
        return;
    if (!timer) {
        // The activation went to another program: the desktop opened the link.
        if (!mActive)
            OnUrlOpenSucceeded(mOpeningUrl);
        return;
    }
    const std::uint32_t tick = GetTickCount();
    // Right after a gap in the timer (the program was stopped) the activation says nothing yet.
    if (tick - mLastTimerGapTick <= 5000)
        return;
    const std::uint32_t since = tick - mOpeningUrlTick;
    if (!mActive && since > 8000)
        OnUrlOpenSucceeded(mOpeningUrl);
    else if (mActive && since > 12000)
        OnUrlOpenFailed(mOpeningUrl);
}

bool KiteAppBase::LoadFileIntoBuffer(const std::string& path, Buffer& buffer)
{
    PakInterface* pak = get_pak_interface();
    PakFile* file = p_fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::vector<unsigned char> bytes;
    bool ok = false;
    if (pak != nullptr) {
        pak->FSeek(file, 0, SEEK_END);
        const long size = pak->FTell(file);
        pak->FSeek(file, 0, SEEK_SET);
        if (size >= 0 && size <= 0x7FFFFFFF / 8) {
            bytes.resize(static_cast<std::size_t>(size));
            ok = size == 0 || pak->FRead(bytes.data(), 1, static_cast<int>(size), file) == size;
        }
        pak->FClose(file);
    } else {
        std::fseek(file->file, 0, SEEK_END);
        const long size = std::ftell(file->file);
        std::fseek(file->file, 0, SEEK_SET);
        if (size >= 0 && size <= 0x7FFFFFFF / 8) {
            bytes.resize(static_cast<std::size_t>(size));
            ok = size == 0 || std::fread(bytes.data(), 1, bytes.size(), file->file) == static_cast<std::size_t>(size);
        }
        std::fclose(file->file);
        delete file;
    }
    // A short read would hand on a torn file as if it were whole.
    if (!ok)
        return false;
    buffer.Clear();
    buffer.AssignData(bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

} // namespace Kite
