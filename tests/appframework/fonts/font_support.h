#pragma once
// Shared pieces of the font tests: an application that serves glyph images and keeps the error reports, a
// destination image that records the glyph draws, and descriptors written to a scratch folder.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appframework/fonts/font_data.h"
#include "appframework/fonts/font_host.h"
#include "appframework/image/image.h"
#include "appframework/image/memory_image.h"
#include "tests/support/temp_dir.h"

namespace font_test {

class TestHost : public Kite::FontHost {
public:
    std::shared_ptr<Kite::Image> GetImageByPath(const std::string& path, bool) override
    {
        requested.push_back(path);
        const auto found = images.find(path);
        return found == images.end() ? nullptr : found->second;
    }
    void ShowErrorMessage(const std::string& text) override { errors.push_back(text); }
    HWND GetMainWindow() override { return nullptr; }
    Kite::MemoryImageHost* GetMemoryImageHost() override { return &image_host; }

    // A blank image of that size served under the path.
    std::shared_ptr<Kite::Image> add_image(const std::string& path, int width, int height)
    {
        auto image = std::make_shared<Kite::MemoryImage>(&image_host);
        image->Create(width, height);
        images[path] = image;
        return image;
    }

    Kite::BasicMemoryImageHost image_host;
    std::map<std::string, std::shared_ptr<Kite::Image>> images;
    std::vector<std::string> requested;
    std::vector<std::string> errors;
};

// One glyph draw as the destination image received it.
struct Draw {
    Kite::Image* source;
    int x;
    int y;
    Kite::Rect rect;
    Kite::Color color;
    int mode;
};

class RecordingImage : public Kite::Image {
public:
    RecordingImage(int w, int h)
    {
        mWidth = w;
        mHeight = h;
    }
    void Blt(Kite::Image* src, int x, int y, const Kite::Rect& rect, const Kite::Color& color, int mode) override
    {
        draws.push_back({src, x, y, rect, color, mode});
    }
    void StretchBlt(Kite::Image* src, const Kite::Rect& dest, const Kite::Rect& rect, const Kite::Rect&,
                    const Kite::Color& color, int mode, bool) override
    {
        stretches.push_back({src, dest.x, dest.y, rect, color, mode});
    }
    std::vector<Draw> draws;
    std::vector<Draw> stretches;
};

// A descriptor in a scratch folder, read by fresh font data.
struct Descriptor {
    ox_test::TempDir dir;
    TestHost host;

    std::string write(const std::string& text, const std::string& name = "font.txt") const
    {
        return dir.write(name, text);
    }
    // Loads the text as a descriptor; the font data belongs to the caller.
    std::unique_ptr<Kite::FontData> load(const std::string& text)
    {
        auto data = std::make_unique<Kite::FontData>();
        data->Load(&host, write(text));
        return data;
    }
    std::string header() const { return "Font Descriptor Error in " + (dir.path() / "font.txt").string() + "\r\n"; }
};

// A descriptor text as a UTF-16 little-endian file with its byte-order mark.
inline std::string utf16le(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text)
        bytes += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    return bytes;
}

inline const Kite::FontLayer* layer_named(Kite::FontData& data, const std::wstring& name)
{
    const auto found = data.mFontLayerMap.find(name);
    return found == data.mFontLayerMap.end() ? nullptr : found->second;
}

} // namespace font_test
