#pragma once
// What fonts need of the application: glyph images by path, the error pop-up, the window whose device context
// system fonts measure with, and the set that memory images register with. The application object implements
// it; until one is installed as the global host, a built-in host reads images through the image files layer,
// shows errors in a "FATAL ERROR" message box, has no window and registers images with the global image host.
#include <memory>
#include <string>

#include "appframework/image/image.h"
#include "platform/win32.h"

namespace Kite {

class MemoryImageHost;

class FontHost {
public:
    virtual ~FontHost() = default;
    // The image of a path, or null when it cannot be loaded; the flag is not used.
    virtual std::shared_ptr<Image> GetImageByPath(const std::string& path, bool flag) = 0;
    // The application's error pop-up.
    virtual void ShowErrorMessage(const std::string& text) = 0;
    // The main window (null: the screen).
    virtual HWND GetMainWindow() = 0;
    // Where the memory images that fonts make are registered.
    virtual MemoryImageHost* GetMemoryImageHost() = 0;
};

class BasicFontHost : public FontHost {
public:
    std::shared_ptr<Image> GetImageByPath(const std::string& path, bool flag) override;
    void ShowErrorMessage(const std::string& text) override;
    HWND GetMainWindow() override { return nullptr; }
    MemoryImageHost* GetMemoryImageHost() override;
};

// The application fonts are made for when none is named: the installed one, else the built-in host.
FontHost* GetGlobalFontHost();
// Installs the application as the global host (null: back to the built-in one).
void SetGlobalFontHost(FontHost* host);

} // namespace Kite
