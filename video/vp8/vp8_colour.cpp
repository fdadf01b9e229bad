/*
 * Converts decoded VP8 pictures into 4-byte image pixels, one routine for colour and one for
 * alpha. Both cut the picture to the image, lock that area for writing and walk each row in pairs,
 * because one chroma sample covers a 2x2 block. They share one set of tables, filled on the first
 * request and only read afterwards. Colour writes bytes 0 to 2 of a pixel and alpha writes byte 3,
 * so neither disturbs the other's result.
 */
#include "video/vp8/vp8_colour.h"

#include <vpx/vpx_image.h>

#include <algorithm>
#include <mutex>

#include "appframework/image/memory_image.h"
#include "oxlin/core/profiler.h"
#include "video/vp8/vp8_video_image.h"

namespace Kite {

namespace {

VP8ColourTables g_tables;
std::once_flag g_tables_once;

void build(VP8ColourTables& t)
{
    for (int i = 0; i < 256; ++i) {
        // Chroma offsets are in unscaled luma units, since the clamp table scales the finished
        // sum: 89858 / 65536 is 1.371, and times 1.164 that gives 1.596 for red.
        t.red_from_v[i] = static_cast<std::int16_t>((89858 * (i - 128) + 32768) >> 16);
        // Green keeps its 16 fraction bits until both parts are added. Only this table carries the
        // rounding half, so the sum is rounded once.
        t.green_from_u[i] = -22014 * (i - 128) + 32768;
        t.green_from_v[i] = -45773 * (i - 128);
        t.blue_from_u[i] = static_cast<std::int16_t>((113618 * (i - 128) + 32768) >> 16);
    }
    // Blue has the widest offsets, -222 to 220, so luma plus offset stays within -222..475 and
    // inside this table. Entry 16 becomes 0 and entry 235 becomes 255.
    for (int k = -VP8ColourTables::clamp_offset; k <= 481; ++k) {
        const int v = (76283 * (k - 16) + 32768) >> 16;
        t.clamp[k + VP8ColourTables::clamp_offset] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
}

// The part of the picture that lands inside the image: a picture larger than the image is cut to it.
bool locked_area(const vpx_image_t* picture, MemoryImage* image, int* width, int* height)
{
    if (picture == nullptr || image == nullptr)
        return false;
    *width = std::min(static_cast<int>(picture->d_w), image->GetWidth());
    *height = std::min(static_cast<int>(picture->d_h), image->GetHeight());
    return *width > 0 && *height > 0;
}

} // namespace

const VP8ColourTables& vp8_colour_tables()
{
    // A thread arriving during the build waits here, so none reads half-filled tables.
    std::call_once(g_tables_once, [] { build(g_tables); });
    return g_tables;
}

void VP8VideoImage::copy_to_texture(const vpx_image_t* picture, MemoryImage* image)
{
    oxlin::ProfileScope scope("VP8VideoImage::copy_to_texture", false, false);
    int width = 0;
    int height = 0;
    if (!locked_area(picture, image, &width, &height))
        return;
    const VP8ColourTables& t = vp8_colour_tables();
    const std::uint8_t* clamp = t.clamp + VP8ColourTables::clamp_offset;
    Image::Lock lock(image, Rect(0, 0, width, height), Image::Lock::Write);
    if (lock.bits == nullptr)
        return;
    auto* out_row = reinterpret_cast<std::uint8_t*>(lock.bits);
    for (int y = 0; y < height; ++y, out_row += lock.pitch) {
        const std::uint8_t* luma = picture->planes[0] + static_cast<std::ptrdiff_t>(y) * picture->stride[0];
        const std::uint8_t* u = picture->planes[1] + static_cast<std::ptrdiff_t>(y / 2) * picture->stride[1];
        const std::uint8_t* v = picture->planes[2] + static_cast<std::ptrdiff_t>(y / 2) * picture->stride[2];
        std::uint8_t* out = out_row;
        // Two pixels share one chroma sample; the last column of an odd width converts alone.
        for (int x = 0; x < width; x += 2, ++u, ++v) {
            // Luma 81, u 90, v 240 give offsets red 154, green -65, blue -66; the sums 235, 16 and
            // 15 clamp to 255, 0 and 0, pure red.
            const int red = t.red_from_v[*v];
            const int green = (t.green_from_u[*u] + t.green_from_v[*v]) >> 16;
            const int blue = t.blue_from_u[*u];
            const int pair = std::min(2, width - x);
            for (int k = 0; k < pair; ++k, out += 4) {
                const int luma_value = luma[x + k];
                out[0] = clamp[luma_value + blue];
                out[1] = clamp[luma_value + green];
                out[2] = clamp[luma_value + red];
            }
        }
    }
}

void VP8VideoImage::copy_to_texture_alpha_mode(const vpx_image_t* picture, MemoryImage* image)
{
    oxlin::ProfileScope scope("VP8VideoImage::copy_to_texture_alpha_mode", false, false);
    int width = 0;
    int height = 0;
    if (!locked_area(picture, image, &width, &height))
        return;
    const VP8ColourTables& t = vp8_colour_tables();
    const std::uint8_t* clamp = t.clamp + VP8ColourTables::clamp_offset;
    Image::Lock lock(image, Rect(0, 0, width, height), Image::Lock::Write);
    if (lock.bits == nullptr)
        return;
    auto* out_row = reinterpret_cast<std::uint8_t*>(lock.bits);
    for (int y = 0; y < height; ++y, out_row += lock.pitch) {
        const std::uint8_t* luma = picture->planes[0] + static_cast<std::ptrdiff_t>(y) * picture->stride[0];
        const std::uint8_t* u = picture->planes[1] + static_cast<std::ptrdiff_t>(y / 2) * picture->stride[1];
        std::uint8_t* out = out_row;
        for (int x = 0; x < width; x += 2, ++u) {
            // Alpha is the blue value the colour routine would compute, so v is not needed. With
            // neutral u (128) the offset is 0 and luma 16..235 spans alpha 0..255.
            const int blue = t.blue_from_u[*u];
            const int pair = std::min(2, width - x);
            for (int k = 0; k < pair; ++k, out += 4)
                out[3] = clamp[luma[x + k] + blue];
        }
    }
}

} // namespace Kite
