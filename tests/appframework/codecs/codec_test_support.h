#pragma once
// Picture files made in the test with the format libraries (GIF and TGA by hand), and a pak archive of them
// published for the readers.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appframework/codecs/image_files.h"
#include "appframework/pak/pak_interface.h"

namespace codec_test {

using Pixels = std::vector<std::uint32_t>;

// ---- PNG (libpng) -----------------------------------------------------------------------------------------
struct PngLayout {
    int width = 0;
    int height = 0;
    int colour_type = 6; // PNG_COLOR_TYPE_*
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<std::uint8_t> rows;    // packed rows as libpng takes them (16-bit samples big-endian)
    std::vector<std::uint8_t> palette; // red, green, blue per entry
    std::vector<std::uint8_t> transparency;
};
std::string encode_png(const PngLayout& layout);

// ---- JPEG (libjpeg): components 1 (grey), 3 (RGB) or 4 (CMYK) -----------------------------------------------
std::string encode_jpeg(int width, int height, int components, const std::vector<std::uint8_t>& samples,
                        int quality = 95);

// ---- WebP (libwebp, lossless) ---------------------------------------------------------------------------------
std::string encode_webp(int width, int height, const Pixels& pixels);

// ---- JPEG 2000 (OpenJPEG, lossless): samples per component, planar ------------------------------------------
std::string encode_j2k(int width, int height, const std::vector<std::vector<int>>& components, bool jp2);

// ---- TGA by hand ------------------------------------------------------------------------------------------------
// 32-bit, rows stored bottom-up unless top_down; id bytes of image ID after the header.
std::string make_tga(int width, int height, const Pixels& top_down_pixels, int depth = 32,
                     const std::string& id = std::string(), bool top_down = false, int image_type = 2);

// ---- GIF by hand ------------------------------------------------------------------------------------------------
// LZW data of the indices as sub-blocks (with the terminating empty block). Without clear_when_full, a full
// code table is kept (no clear code) for the rest of the data.
std::string lzw_sub_blocks(const std::vector<std::uint8_t>& indices, int minimum_code_size,
                           bool clear_when_full = true);

struct GifFrame {
    GifFrame(int w, int h, std::vector<std::uint8_t> data, std::vector<std::uint32_t> local = {},
             bool interlace = false, int transparent_index = -1, int code_size = 0)
        : width(w), height(h), indices(std::move(data)), local_table(std::move(local)), interlaced(interlace),
          transparent(transparent_index), minimum_code_size(code_size)
    {
    }
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint32_t> local_table; // RGB entries (0xRRGGBB); empty: none
    bool interlaced = false;
    int transparent = -1;      // a graphic control extension before the frame when >= 0
    int minimum_code_size = 0; // 0: from the table size
};
// A GIF89a file (screen as the first frame unless given) with the global table (none when empty).
std::string make_gif(const std::vector<std::uint32_t>& global_table, const std::vector<GifFrame>& frames,
                     int screen_width = 0, int screen_height = 0);
// GIF pieces for hand-made files.
std::string le16(int value);

// ---- Reading -----------------------------------------------------------------------------------------------
// The pixels of a picture (empty for null); deletes it.
struct Decoded {
    int width = 0;
    int height = 0;
    Pixels pixels;
    bool null = true;
};
Decoded take(ImageLib::Image* image);

// Files in a pak archive, published for the readers for the life of the object.
class PakFiles {
public:
    explicit PakFiles(const std::map<std::string, std::string>& files);
    ~PakFiles();
    PakFiles(const PakFiles&) = delete;
    PakFiles& operator=(const PakFiles&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace codec_test
