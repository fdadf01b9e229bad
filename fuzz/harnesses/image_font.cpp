// Image-font descriptors: the input is a font's descriptor; it is loaded as the framework loads fonts, with a host
// that serves one blank glyph sheet for every image the descriptor names, and the font is measured.
// Links: appframework
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "appframework/fonts/font_host.h"
#include "appframework/fonts/image_font.h"
#include "appframework/image/memory_image.h"
#include "fuzz/support/fuzz_input.h"

namespace {

class SheetHost : public Kite::FontHost {
public:
    std::shared_ptr<Kite::Image> GetImageByPath(const std::string&, bool) override
    {
        auto image = std::make_shared<Kite::MemoryImage>(&image_host_);
        image->Create(64, 32);
        return image;
    }
    void ShowErrorMessage(const std::string&) override {}
    HWND GetMainWindow() override { return nullptr; }
    Kite::MemoryImageHost* GetMemoryImageHost() override { return &image_host_; }

private:
    Kite::BasicMemoryImageHost image_host_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = ox_fuzz::write_input(data, size, "fonts/input.txt");
    SheetHost host;
    Kite::ImageFont font(&host, path);
    font.StringWidth(L"Brackenfold 0123 \x0416\x0436");
    font.CharWidthKern(L'A', L'V');
    font.StringWidthNarrow("farm");
    font.SetPointSize(font.GetDefaultPointSize() + 2);
    font.Prepare();
    font.StringWidth(L"AVAV");
    return 0;
}
