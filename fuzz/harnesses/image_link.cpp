// Image links (".ilnk"): the input is the link file of a picture beside a small atlas drawn once by the PNG
// writer; the registry reads the link and makes a view of the atlas, which is then released.
// Links: appframework
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "appframework/codecs/image_files.h"
#include "appframework/image/memory_image.h"
#include "appframework/resources/linked_textures.h"
#include "fuzz/support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool atlas_written = [] {
        ImageLib::Image atlas;
        atlas.width = 16;
        atlas.height = 8;
        atlas.pixels = new std::uint32_t[16 * 8];
        for (int i = 0; i < 16 * 8; ++i)
            atlas.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010203);
        ox_fuzz::write_input(nullptr, 0, "links/atlas.png");
        return ImageLib::WritePNGImage(ox_fuzz::scratch_folder() + "/links/atlas.png", atlas);
    }();
    (void)atlas_written;
    ox_fuzz::write_input(data, size, "links/sub/picture.ilnk");
    Kite::LinkedTextureRegistry registry;
    std::shared_ptr<Kite::MemoryImage> view =
        registry.link_image(ox_fuzz::scratch_folder() + "/links/sub/picture.png", true);
    if (view) {
        std::uint32_t sum = 0;
        const std::uint32_t* bits = view->GetBits();
        for (int i = 0; bits && i < view->GetWidth() * view->GetHeight(); ++i)
            sum += bits[i];
        volatile std::uint32_t keep = sum;
        (void)keep;
    }
    return 0;
}
