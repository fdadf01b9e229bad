/*
 * Turns planar Y'CbCr into packed pixels with integer table lookups. theora_convert resolves the
 * mode to a Layout and runs the walk compiled for its kind, which calls put for each pixel, so the
 * kind is not tested inside the pixel loop. The tables are one shared set, filled before the first
 * conversion and only read after that.
 */
#include "video/theora/theora_colour.h"

#include <theora/codec.h>

#include <cstring>
#include <mutex>

namespace {

struct Tables {
    std::int32_t luma[256];
    std::int32_t red_from_cr[256];
    std::int32_t green_from_cr[256];
    std::int32_t blue_from_cb[256];
    std::int32_t green_from_cb[256];
};

Tables g_tables;
std::once_flag g_once;

void build(Tables& t)
{
    // The factors are scaled by 8192, which put undoes with its shift by 13. For y = 235, 219 *
    // 9535.988 gives 2088381, and shifted that is 254.
    for (int i = 0; i < 256; ++i) {
        t.luma[i] = static_cast<std::int32_t>((i - 16) * 9535.988);
        t.red_from_cr[i] = static_cast<std::int32_t>((i - 128) * 13074.932);
        t.green_from_cr[i] = static_cast<std::int32_t>((i - 128) * 6660.596);
        t.blue_from_cb[i] = static_cast<std::int32_t>((i - 128) * 16531.956);
        t.green_from_cb[i] = static_cast<std::int32_t>((i - 128) * 3203.572);
    }
}

// Sums do leave the byte range: with neutral chroma, y = 255 gives 278 and y = 0 gives -19.
std::uint8_t clamp(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

enum class Kind { Rgb, Bgr, Grey, YCbCr };

// The offset is the first byte written within a pixel; with 1, byte 0 keeps what it held.
struct Layout {
    Kind kind;
    int bytes;
    int offset;
};

Layout layout_of(int mode)
{
    switch (mode) {
    case 1:
        return {Kind::Rgb, 3, 0};
    case 2:
        return {Kind::Rgb, 4, 0};
    case 3:
        return {Kind::Rgb, 4, 1};
    case 4:
        return {Kind::Bgr, 3, 0};
    case 5:
        return {Kind::Bgr, 4, 0};
    case 6:
        return {Kind::Bgr, 4, 1};
    case 7:
        return {Kind::Grey, 1, 0};
    case 8:
        return {Kind::Grey, 3, 0};
    case 9:
        return {Kind::Grey, 4, 0};
    case 10:
        return {Kind::Grey, 4, 1};
    case 11:
        return {Kind::YCbCr, 3, 0};
    case 12:
        return {Kind::YCbCr, 4, 0};
    case 13:
        return {Kind::YCbCr, 4, 1};
    default:
        // An unknown mode is treated like mode 5.
        return {Kind::Bgr, 4, 0};
    }
}

template <Kind K>
inline void put(std::uint8_t* out, int y, int cb, int cr, int single_byte)
{
    const Tables& t = g_tables;
    if constexpr (K == Kind::Rgb || K == Kind::Bgr) {
        const int l = t.luma[y];
        // Luma and chroma are added before the shift, so rounding happens once. Chroma of 128 adds
        // nothing and leaves a grey.
        const std::uint8_t r = clamp((l + t.red_from_cr[cr]) >> 13);
        const std::uint8_t g = clamp((l - (t.green_from_cb[cb] + t.green_from_cr[cr])) >> 13);
        const std::uint8_t b = clamp((l + t.blue_from_cb[cb]) >> 13);
        if constexpr (K == Kind::Rgb) {
            out[0] = r;
            out[1] = g;
            out[2] = b;
        } else {
            out[0] = b;
            out[1] = g;
            out[2] = r;
        }
    } else if constexpr (K == Kind::Grey) {
        out[0] = static_cast<std::uint8_t>(y);
        // In a one-byte mode the next two bytes belong to the following pixels, or lie past the
        // buffer at its end.
        if (!single_byte) {
            out[1] = static_cast<std::uint8_t>(y);
            out[2] = static_cast<std::uint8_t>(y);
        }
    } else {
        out[0] = static_cast<std::uint8_t>(y);
        out[1] = static_cast<std::uint8_t>(cb);
        out[2] = static_cast<std::uint8_t>(cr);
    }
}

// Two rows at a time: each chroma sample serves a 2 x 2 block of luma samples.
template <Kind K>
void walk(const th_img_plane* planes, std::uint8_t* out, int stride, const Layout& layout)
{
    const int width = planes[0].width;
    const int height = planes[0].height;
    // The stride counts pixels, so it is scaled to bytes here.
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(stride) * layout.bytes;
    const int single = layout.bytes == 1;
    for (int r = 0; r < height; r += 2) {
        const std::uint8_t* y0 = planes[0].data + static_cast<std::ptrdiff_t>(r) * planes[0].stride;
        const std::uint8_t* y1 = y0 + planes[0].stride;
        const std::uint8_t* cb = planes[1].data + static_cast<std::ptrdiff_t>(r / 2) * planes[1].stride;
        const std::uint8_t* cr = planes[2].data + static_cast<std::ptrdiff_t>(r / 2) * planes[2].stride;
        std::uint8_t* o0 = out + r * row + layout.offset;
        std::uint8_t* o1 = o0 + row;
        // With an odd height the last row has no partner, and writing one would run past the
        // output.
        const bool second_row = r + 1 < height;
        for (int c = 0; c < width; ++c) {
            // Columns 0 and 1 share chroma sample 0, columns 2 and 3 sample 1.
            const int u = cb[c / 2];
            const int v = cr[c / 2];
            put<K>(o0 + c * layout.bytes, y0[c], u, v, single);
            if (second_row)
                put<K>(o1 + c * layout.bytes, y1[c], u, v, single);
        }
    }
}

} // namespace

int theora_bytes_per_pixel(int output_mode) { return layout_of(output_mode).bytes; }

void theora_build_colour_tables()
{
    std::call_once(g_once, [] { build(g_tables); });
}

// The size comes from the luma plane, so out must hold planes[0].height rows of stride pixels, and
// stride must be at least the plane's width.
void theora_convert(int output_mode, const th_img_plane* planes, std::uint8_t* out, int stride)
{
    theora_build_colour_tables();
    const Layout layout = layout_of(output_mode);
    switch (layout.kind) {
    case Kind::Rgb:
        walk<Kind::Rgb>(planes, out, stride, layout);
        break;
    case Kind::Bgr:
        walk<Kind::Bgr>(planes, out, stride, layout);
        break;
    case Kind::Grey:
        walk<Kind::Grey>(planes, out, stride, layout);
        break;
    case Kind::YCbCr:
        walk<Kind::YCbCr>(planes, out, stride, layout);
        break;
    }
}
