// PNG reader and writer over libpng. libpng reports errors by a long jump back to the function that set it, so
// the functions that call libpng keep every object with a destructor in their caller: nothing is skipped.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstring>

#include "appframework/codecs/image_files.h"
#include "oxlin/core/log.h"

// Decodes and encodes PNG files with rows going directly between libpng and the Image's pixel
// array. That works because a little-endian pixel word lies in memory as blue, green, red, alpha,
// the order both directions ask libpng for. GetPNGImage and WritePNGImage own the file and a state
// struct; decode and encode record in it each object they create, so the caller can clean up
// whether they return or are left by a long jump.
static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

namespace ImageLib {

namespace {

struct PngRead {
    ImageFile* file = nullptr;
    const std::string* path = nullptr;
    // The library objects and the picture start as null and are set as they are made, which tells
    // GetPNGImage what there is to free.
    png_structp png = nullptr;
    png_infop info = nullptr;
    Image* image = nullptr;
};

struct PngWrite {
    std::FILE* file = nullptr;
    const std::string* path = nullptr;
    const Image* image = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

void log_png_error(const std::string& path, const char* message)
{
    image_log() << path << ": PNG: " << message << std::endl;
}

[[noreturn]] void on_read_error(png_structp png, png_const_charp message)
{
    // This is the state address that decode gave to png_create_read_struct.
    auto* state = static_cast<PngRead*>(png_get_error_ptr(png));
    log_png_error(*state->path, message);
    png_longjmp(png, 1);
}

[[noreturn]] void on_write_error(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngWrite*>(png_get_error_ptr(png));
    log_png_error(*state->path, message);
    png_longjmp(png, 1);
}

// Warnings are dropped without a log line, and the work goes on.
void on_warning(png_structp, png_const_charp) {}

void read_data(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<PngRead*>(png_get_io_ptr(png));
    // A short read becomes a libpng error, which does not return: it is logged by on_read_error
    // and ends decode.
    if (!state->file->read_exact(data, length))
        png_error(png, "Read Error");
}

bool decode(PngRead& s)
{
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, on_read_error, on_warning);
    if (s.png == nullptr)
        return false;
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr)
        return false;
    // The jump buffer is inside the png struct, so it can be set only once that exists, and must
    // be set before the calls below can fail.
    if (setjmp(png_jmpbuf(s.png)))
        return false;

    png_set_read_fn(s.png, &s, read_data);
    // Makes libpng itself refuse a side above 65535 while reading the header; the limit on the
    // pixel count is left to acceptable_size.
    png_set_user_limits(s.png, static_cast<png_uint_32>(max_image_side), static_cast<png_uint_32>(max_image_side));
    png_read_info(s.png, s.info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour_type = 0;
    int interlace = 0;
    png_get_IHDR(s.png, s.info, &width, &height, &depth, &colour_type, &interlace, nullptr, nullptr);
    if (!acceptable_size(width, height, *s.path))
        return false;

    // Everything becomes 8-bit blue, green, red, alpha: palettes and transparency chunks expanded, grey spread
    // to the three channels, 16-bit samples cut to 8, opaque alpha added where the file has none.
    png_set_expand(s.png);
    png_set_strip_16(s.png);
    png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
    png_set_gray_to_rgb(s.png);
    png_set_bgr(s.png);
    // Gives 7 passes for an interlaced file and 1 otherwise. It has to be called before
    // png_read_update_info.
    int passes = png_set_interlace_handling(s.png);
    // Brings the info up to date with the conversions requested above, so the row size tested next
    // is that of the converted rows.
    png_read_update_info(s.png, s.info);
    // Rows are written straight into the array, so any other size would misplace or overrun them;
    // a width of 100 needs exactly 400 bytes.
    if (png_get_rowbytes(s.png, s.info) != std::size_t(width) * 4) {
        log_png_error(*s.path, "unexpected row layout");
        return false;
    }

    s.image = make_image(width, height, *s.path);
    if (s.image == nullptr)
        return false;
    // Pixels an interlaced pass has not reached yet are read by libpng as they stand.
    std::memset(s.image->pixels, 0, std::size_t(width) * height * 4);
    // Each pass goes over all the rows again, and libpng adds its new pixels to what the earlier
    // passes left there.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(s.png, reinterpret_cast<png_bytep>(s.image->pixels + std::size_t(y) * width), nullptr);
    }
    // Reads the chunks after the pixels; an error here still discards the whole picture.
    png_read_end(s.png, nullptr);
    return true;
}

bool encode(PngWrite& s)
{
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, on_write_error, on_warning);
    if (s.png == nullptr)
        return false;
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr)
        return false;
    if (setjmp(png_jmpbuf(s.png)))
        return false;

    const Image& image = *s.image;
    png_init_io(s.png, s.file);
    png_color_8 bits{};
    // Records that all 8 bits of each channel are significant.
    bits.red = bits.green = bits.blue = bits.alpha = 8;
    png_set_sBIT(s.png, s.info, &bits);
    png_set_bgr(s.png);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    for (std::int32_t y = 0; y < image.height; ++y) {
        // png_write_rows takes pointers to non-const rows, hence the cast below.
        png_const_bytep row = reinterpret_cast<png_const_bytep>(image.pixels + std::size_t(y) * image.width);
        png_write_rows(s.png, const_cast<png_bytepp>(&row), 1);
    }
    png_write_end(s.png, nullptr);
    return true;
}

} // namespace

Image* GetPNGImage(const std::string& path)
{
    ImageFile file;
    if (!file.open(path))
        return nullptr;
    PngRead state;
    state.file = &file;
    state.path = &path;
    bool ok = decode(state);
    // Null stands for a struct that was never created, as when decode fails at its first step.
    png_destroy_read_struct(state.png != nullptr ? &state.png : nullptr, state.info != nullptr ? &state.info : nullptr,
                            nullptr);
    if (!ok) {
        delete state.image;
        return nullptr;
    }
    return state.image;
}

bool WritePNGImage(const std::string& path, const Image& image)
{
    if (!writable(image, path))
        return false;
    OutputFile out;
    if (!out.open(path))
        return false;
    PngWrite state;
    state.file = out.get();
    state.path = &path;
    state.image = &image;
    // encode only borrows the stream; closing it is left to commit, after the libpng structs are
    // gone.
    bool ok = encode(state);
    png_destroy_write_struct(state.png != nullptr ? &state.png : nullptr,
                             state.info != nullptr ? &state.info : nullptr);
    return out.commit(ok);
}

} // namespace ImageLib
