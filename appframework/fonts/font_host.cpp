/*
 * Gives fonts a fallback host that decodes glyph images into memory images and reports errors, and
 * holds the process-wide host pointer that an application may replace.
 */
#include "appframework/fonts/font_host.h"

#include <atomic>

#include "appframework/codecs/image_files.h"
#include "appframework/image/memory_image.h"
#include "oxlin/core/log.h"

namespace Kite {

std::shared_ptr<Image> BasicFontHost::GetImageByPath(const std::string& path, bool)
{
    std::unique_ptr<ImageLib::Image> picture(ImageLib::GetImage(path, true));
    // A picture that cannot be decoded or has no area, such as width 0, ends as null.
    if (!picture || picture->pixels == nullptr || picture->width <= 0 || picture->height <= 0)
        return nullptr;
    auto image = std::make_shared<MemoryImage>(GetMemoryImageHost());
    image->SetBits(picture->pixels, picture->width, picture->height, true);
    image->mPath = path;
    return image;
}

void BasicFontHost::ShowErrorMessage(const std::string& text)
{
    oxlin::error_log << text << std::endl;
    MessageBoxA(nullptr, text.c_str(), "FATAL ERROR", MB_OK | MB_ICONERROR);
}

MemoryImageHost* BasicFontHost::GetMemoryImageHost() { return GetGlobalImageHost(); }

namespace {

std::atomic<FontHost*> g_font_host{nullptr};

} // namespace

FontHost* GetGlobalFontHost()
{
    // Made on the first call and kept, so callers get a usable host even when none is installed.
    static BasicFontHost built_in;
    FontHost* host = g_font_host.load();
    return host != nullptr ? host : &built_in;
}

void SetGlobalFontHost(FontHost* host) { g_font_host.store(host); }

} // namespace Kite
