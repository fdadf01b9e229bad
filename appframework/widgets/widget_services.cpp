// Fonts, cursors and the clipboard for the stock widgets.
#include "appframework/widgets/widget_services.h"

#include <cstring>

#include "appframework/app/kite_app_base.h"
#include "appframework/fonts/font_host.h"
#include "appframework/fonts/system_font.h"
#include "appframework/widgets/widget_manager.h"
#include "platform/win32.h"

namespace Kite {

// Each call makes a new font object; nothing is cached here, so a caller that wants to share one
// must keep the pointer.
std::shared_ptr<Font> make_widget_font(int point_size, int char_set)
{
    FontHost* host = GetKiteApp() != nullptr ? static_cast<FontHost*>(GetKiteApp()) : GetGlobalFontHost();
    return std::make_shared<SysFont>(host, "Arial Unicode MS", point_size, char_set, false, false, false);
}

// The widget may be null or not yet attached to a manager; both cases fall through to the global
// application.
void select_widget_cursor(Widget* widget, int kind)
{
    KiteAppBase* app = nullptr;
    if (widget != nullptr && widget->mWidgetManager != nullptr)
        app = widget->mWidgetManager->mApp;
    if (app == nullptr)
        app = GetKiteApp();
    if (app != nullptr)
        app->SelectCursor(kind);
}

namespace {

HWND clipboard_owner()
{
    KiteAppBase* app = GetKiteApp();
    return app != nullptr ? app->mMainWindow : nullptr;
}

} // namespace

std::string read_clipboard_text()
{
    // The application's clipboard passes through the demo: what a widget pastes is recorded and replayed.
    if (KiteAppBase* app = GetKiteApp())
        return app->ReadClipboardText();
    if (!OpenClipboard(clipboard_owner()))
        return std::string();
    std::string text;
    // The block returned here still belongs to the clipboard: it is copied while the clipboard is
    // open and is never freed. If the format is missing or the lock fails, the text stays empty.
    if (HANDLE block = GetClipboardData(CF_TEXT); block != nullptr) {
        if (const auto* bytes = static_cast<const char*>(GlobalLock(block)); bytes != nullptr) {
            // The block need not end with a zero: read no further than its size.
            const SIZE_T size = GlobalSize(block);
            text.assign(bytes, strnlen(bytes, size));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return text;
}

void put_clipboard_text(const std::string& text)
{
    if (KiteAppBase* app = GetKiteApp()) {
        app->PutClipboardText(text);
        return;
    }
    if (!OpenClipboard(clipboard_owner()))
        return;
    EmptyClipboard();
    // The extra byte holds the terminating zero that CF_TEXT requires. The block must be movable
    // for the clipboard to accept it.
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1); block != nullptr) {
        if (auto* bytes = static_cast<char*>(GlobalLock(block)); bytes != nullptr) {
            std::memcpy(bytes, text.c_str(), text.size() + 1);
            GlobalUnlock(block);
            // Once SetClipboardData succeeds the system owns the block, so it is freed here only
            // on failure; freeing it after success would destroy the clipboard's data.
            if (SetClipboardData(CF_TEXT, block) == nullptr)
                GlobalFree(block);
        } else {
            GlobalFree(block);
        }
    }
    // Reached on every path after a successful open, failed allocation included; a clipboard left
    // open would lock out other programs.
    CloseClipboard();
}

} // namespace Kite
