/*
 * Turns run-time choices of filter and pixel format into calls of the header's resampling
 * templates. Both public entries go through one shared routine, which checks the sides, filter and
 * buffers, copies P8 and nearest requests directly, and hands the rest to a switch over the area
 * filters. No state is kept between calls.
 */
#include "imaging/resample.h"

namespace oxlin::g {

namespace {

// At the limit, 32767 * 65536 = 2147418112 still fits a signed 32-bit int; 32768 would overflow
// it.
bool side_ok(int side) { return side >= 1 && side <= resample_max_side; }

template <class Fmt, bool Keyed>
void area(int filter, std::uint8_t* d, int dp, int dw, int dh, const std::uint8_t* s, int sp, int sw, int sh,
          std::uint32_t key)
{
    // Each case turns the run-time code into a template argument, so edge handling is settled at
    // compile time. The caller has already dealt with nearest.
    switch (filter) {
    case area_clamp:
        resample_area<area_clamp, Fmt, Keyed>(d, dp, dw, dh, s, sp, sw, sh, key);
        break;
    case area_wrap_x:
        resample_area<area_wrap_x, Fmt, Keyed>(d, dp, dw, dh, s, sp, sw, sh, key);
        break;
    case area_wrap_y:
        resample_area<area_wrap_y, Fmt, Keyed>(d, dp, dw, dh, s, sp, sw, sh, key);
        break;
    case area_wrap:
        resample_area<area_wrap, Fmt, Keyed>(d, dp, dw, dh, s, sp, sw, sh, key);
        break;
    default:
        break;
    }
}

template <bool Keyed>
void resample(int dw, int dh, int filter, const Image::Lock& dst, const Image::Lock& src, std::uint32_t key,
              const PelFmt& format, const Image& source)
{
    const int sw = source.width;
    const int sh = source.height;
    // The steps divide by the destination's sides, and a source side times 65536 must fit 32 bits.
    if (!side_ok(dw) || !side_ok(dh) || !side_ok(sw) || !side_ok(sh))
        detail::fail("resample: image side outside 1 to 32767");
    // Tested after the sides, so a bad side throws even when the filter is unknown or a buffer is
    // null.
    if (filter < nearest || filter > area_wrap || dst.buffer == nullptr || src.buffer == nullptr)
        return;
    std::uint8_t* d = dst.buffer;
    const std::uint8_t* s = src.buffer;
    // P8 pixels are palette indices, whose mean would name an unrelated colour, so every filter
    // copies them and the key is ignored.
    if (format.type == format_p8) {
        copy_nearest<1>(d, dst.pitch, dw, dh, s, src.pitch, sw, sh);
        return;
    }
    // Only the tag's type matters: it carries the channel layout as compile-time constants.
    with_rgb_format(format.type, [&](auto tag) {
        using Fmt = decltype(tag);
        // Nearest copies key pixels like any others, even in the keyed form.
        if (filter == nearest) {
            copy_nearest<Fmt::bytes>(d, dst.pitch, dw, dh, s, src.pitch, sw, sh);
            return;
        }
        std::uint32_t native_key = key & Fmt::value_mask;
        // Under the wrapping filter an Rgba8888 key is opaque: only opaque pixels can match it, and an area of key
        // pixels alone receives it with alpha 255.
        if (Fmt::code == format_rgba8888 && filter == area_wrap)
            native_key |= 0xFF000000u;
        area<Fmt, Keyed>(filter, d, dst.pitch, dw, dh, s, src.pitch, sw, sh, native_key);
    });
}

} // namespace

void resample_keyed(int dst_width, int dst_height, int filter, const Image::Lock& dst, const Image::Lock& src,
                    std::uint32_t key, const PelFmt& format, const Image& source)
{
    resample<true>(dst_width, dst_height, filter, dst, src, key, format, source);
}

// The key has no effect on the output here.
void resample_plain(int dst_width, int dst_height, int filter, const Image::Lock& dst, const Image::Lock& src,
                    std::uint32_t key, const PelFmt& format, const Image& source)
{
    resample<false>(dst_width, dst_height, filter, dst, src, key, format, source);
}

} // namespace oxlin::g
