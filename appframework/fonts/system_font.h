#pragma once
// A font of the system's text rasteriser (the GDI of platform/win32/gdi.h), named by face, point size and style.
// It measures with GDI, and draws through an image font that it renders from itself the first time it draws, so
// that system and image fonts draw text the same way.
#include <mutex>
#include <string>

#include "appframework/fonts/font.h"
#include "platform/win32.h"

namespace Kite {

class FontHost;
class ImageFont;

class SysFont : public Font {
public:
    // For the global application (GetGlobalFontHost), Cyrillic character set, 96 pixels per inch.
    SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline);
    // Sized at the pixels per inch of the application window's device context.
    SysFont(FontHost* app, const std::string& face, int pointSize, int charSet, bool bold, bool italic, bool underline);
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    int StringWidth(const std::wstring& text) override;
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect& clip) override;
    Font* Duplicate() override;

    // An image font whose glyphs are this font's characters 31 to 255 and U+0400 to U+04FF; the caller owns it.
    ImageFont* CreateImageFont();

    HFONT mHFont = nullptr;
    FontHost* mApp = nullptr;
    ImageFont* mDrawFont = nullptr;

private:
    SysFont(const SysFont& other);
    void Init(const std::string& face, int pointSize, int charSet, bool bold, bool italic, bool underline,
              bool screen_dpi);
    void ReadMetrics();

    // The first draw builds the image font; two threads drawing first at once must not both build it.
    std::mutex mDrawFontLock;
};

} // namespace Kite
