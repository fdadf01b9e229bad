#pragma once
// Helpers of the copying, blending and resampling tests: raw pixel access (X bits included) and small images made
// from lists of values.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "imaging/image.h"
#include "imaging/image_context.h"

namespace copy_test {

using oxlin::g::bytes_per_pixel;
using oxlin::g::Image;
using oxlin::g::ImageRow;
using oxlin::g::PelFmt;
using oxlin::g::Rect;

// The stored value at (x, y), every byte of the pixel.
inline std::uint32_t raw(Image& image, int x, int y)
{
    const Rect r{x, y, x + 1, y + 1};
    Image::Lock lock(image, &r, Image::lock_read);
    std::uint32_t v = 0;
    for (int b = 0; b < bytes_per_pixel(image.format.type); ++b)
        v |= std::uint32_t(lock.buffer[b]) << (8 * b);
    return v;
}

// Stores the low bytes of v at (x, y).
inline void put(Image& image, int x, int y, std::uint32_t v)
{
    const Rect r{x, y, x + 1, y + 1};
    Image::Lock lock(image, &r, Image::lock_write);
    for (int b = 0; b < bytes_per_pixel(image.format.type); ++b)
        lock.buffer[b] = static_cast<std::uint8_t>(v >> (8 * b));
}

// Every pixel, rows from top to bottom.
inline std::vector<std::uint32_t> pixels(Image& image)
{
    std::vector<std::uint32_t> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            out.push_back(raw(image, x, y));
    return out;
}

// Sets the pixels from a list in rows from top to bottom.
inline void set_pixels(Image& image, const std::vector<std::uint32_t>& values)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            put(image, x, y, values[std::size_t(y) * image.width + x]);
}

// A w x h image of the format, its pixels from a list.
inline ImageRow& make(ImageRow& image, int w, int h, const PelFmt& format, const std::vector<std::uint32_t>& values)
{
    image.create(w, h, format);
    set_pixels(image, values);
    return image;
}

// Runs a source operation the way its users do, through apply_with_source.
template <class OpT>
void run(Image& dst, int x, int y, Image& src, OpT& op, const Rect* src_rect = nullptr)
{
    const Rect q = src_rect != nullptr ? *src_rect : src.bounds();
    dst.apply_with_source(Rect{x, y, x + q.width(), y + q.height()}, src, src_rect, op);
}

inline void draw(Image& dst, int x, int y, Image& src, const Rect* src_rect = nullptr)
{
    auto op = dst.context()->draw();
    run(dst, x, y, src, *op, src_rect);
}

inline void alpha_k(Image& dst, int x, int y, Image& src, std::uint32_t k, const Rect* src_rect = nullptr)
{
    auto op = dst.context()->alpha_k(k);
    run(dst, x, y, src, *op, src_rect);
}

// The eight RGB format codes.
inline constexpr int rgb_codes[] = {1, 2, 3, 4, 5, 6, 7, 8};

// The X bits of a format code.
inline std::uint32_t x_mask(int code)
{
    switch (code) {
    case 2:
        return 0xFF000000u;
    case 5:
        return 0x8000u;
    case 7:
        return 0xF000u;
    default:
        return 0;
    }
}

inline std::uint32_t value_mask(int code)
{
    const int bytes = bytes_per_pixel(code);
    return bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
}

} // namespace copy_test
