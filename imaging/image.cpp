/*
 * Keeps an image's size, pixel format, colour key and clip, and hands out its pixels through
 * scoped locks. Building a Lock calls the virtual lock(), which sets the buffer; the destructor
 * calls unlock() if that buffer is set. create() and attach() check their arguments first, then
 * call free() and set the new fields, so a rejected call leaves the image as it was. fill() stores
 * no pixels itself: it gets an operation from the context, points it at this image and passes it
 * to apply().
 */
#include "imaging/image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "imaging/image_context.h"
#include "oxlin/core/exception.h"

namespace oxlin::g {

void detail::fail(const char* message) { throw oxlin::Exception(message); }

// Left and top are placed first, and right and bottom may then not fall before them. Against an
// area of 0 to 10, a span of -5 to 3 becomes 0 to 3, and 12 to 15 becomes the empty 10 to 10. The
// std::max calls keep the upper limit at or above the lower one, as std::clamp requires, even for
// an inverted area.
Rect clip_rect(const Rect& r, const Rect& area)
{
    Rect out;
    out.left = std::clamp(r.left, area.left, std::max(area.left, area.right));
    out.top = std::clamp(r.top, area.top, std::max(area.top, area.bottom));
    out.right = std::clamp(r.right, out.left, std::max(out.left, area.right));
    out.bottom = std::clamp(r.bottom, out.top, std::max(out.top, area.bottom));
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Image::Lock

Image::Lock::Lock(Image& img, const Rect* r, int lock_mode) : image(&img), mode(lock_mode)
{
    img.lock(*this, r, lock_mode);
}

Image::Lock::~Lock()
{
    if (buffer != nullptr && image != nullptr)
        image->unlock(*this);
}

// ---------------------------------------------------------------------------------------------------------------
// Image

Image::~Image() = default;

void Image::set_color_key(std::uint32_t key)
{
    has_color_key = true;
    color_key = key;
    color_key_rgb = format.convert(key, format_rgbx8888);
}

void Image::clear_color_key() { has_color_key = false; }

std::uint32_t Image::get_pixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        detail::fail("Image::get_pixel: point outside the image");
    const Rect r{x, y, x + 1, y + 1};
    Lock lock(*this, &r, lock_read);
    if (lock.buffer == nullptr)
        return 0;
    switch (format.type) {
    case format_rgb888:
    case format_rgbx8888:
        return load_pixel<3>(lock.buffer); // the X byte is not read
    case format_rgba8888:
        return load_pixel<4>(lock.buffer);
    case format_rgb565:
    case format_rgbx5551:
    case format_rgba5551:
    case format_rgbx4444:
    case format_rgba4444:
        return load_pixel<2>(lock.buffer);
    case format_p8:
        return load_pixel<1>(lock.buffer);
    default:
        return 0;
    }
}

Rect* Image::get_rect(Rect* out) const
{
    *out = bounds();
    return out;
}

namespace {

// Bounding box of the pixels whose masked bits differ from the key's; false when there is none.
template <int Bytes>
bool find_opaque(const Image::Lock& lock, int w, int h, std::uint32_t mask, std::uint32_t key, Rect* out)
{
    // The minimums start past the last column and row and the maximums before the first, so the
    // first pixel found sets all four. Pixels at (2, 1) and (5, 3) give (2, 1, 6, 4).
    int min_x = w, min_y = h, max_x = -1, max_y = -1;
    const std::uint8_t* row = lock.buffer;
    for (int y = 0; y < h; ++y, row += lock.pitch) {
        const std::uint8_t* p = row;
        for (int x = 0; x < w; ++x, p += Bytes) {
            if (((load_pixel<Bytes>(p) ^ key) & mask) == 0)
                continue;
            min_x = std::min(min_x, x);
            max_x = std::max(max_x, x);
            min_y = std::min(min_y, y);
            max_y = y;
        }
    }
    if (max_x < 0)
        return false;
    *out = Rect{min_x, min_y, max_x + 1, max_y + 1};
    return true;
}

} // namespace

void Image::opaque_bounds(Rect* out)
{
    if (format.type <= format_none || format.type > format_code12)
        return;
    std::uint32_t key = color_key;
    std::uint32_t mask = 0;
    switch (format.type) {
    case format_rgbx8888:
        mask = 0x00FFFFFFu;
        break;
    case format_rgba8888:
        mask = 0xFF000000u; // alpha alone decides
        key = 0;
        break;
    case format_rgbx5551:
        mask = 0x7FFFu;
        break;
    case format_rgbx4444:
        mask = 0x0FFFu;
        break;
    default:
        // The other formats compare all their stored bits, so the alpha of Rgba5551 and Rgba4444
        // takes part. The calls below cut the mask to the pixel size; otherwise key bits above a
        // 2-byte pixel would make every pixel differ.
        mask = 0xFFFFFFFFu;
        break;
    }
    Lock lock(*this, nullptr, lock_read);
    bool found = false;
    if (lock.buffer != nullptr) {
        switch (bytes_per_pixel(format.type)) {
        case 1:
            found = find_opaque<1>(lock, width, height, mask & 0xFFu, key, out);
            break;
        case 2:
            found = find_opaque<2>(lock, width, height, mask & 0xFFFFu, key, out);
            break;
        case 3:
            found = find_opaque<3>(lock, width, height, mask & 0xFFFFFFu, key, out);
            break;
        default:
            found = find_opaque<4>(lock, width, height, mask, key, out);
            break;
        }
    }
    if (!found)
        *out = Rect{};
}

ImageContext* Image::context() const { return &ImageContext::instance(); }

void Image::create(int new_width, int new_height, const PelFmt& new_format)
{
    if (new_width < 0 || new_height < 0)
        detail::fail("Image::create: negative size");
    if (new_format.type < format_none || new_format.type > format_code12)
        detail::fail("Image::create: unknown pixel format");
    if (new_format.palette != nullptr && new_format.type != format_p8)
        detail::fail("Image::create: a palette needs the P8 format");
    // Computed in 64 bits because a row's size must fit the 32-bit pitch: 4-byte pixels at a width
    // of 536870912 need 2147483648 bytes, one more than INT_MAX.
    if (static_cast<long long>(new_width) * bytes_per_pixel(new_format.type) > INT_MAX)
        detail::fail("Image::create: image too wide");
    // The old storage goes while the fields still describe it; alloc() comes after the new size
    // and format because it reads them.
    free();
    height = new_height;
    width = new_width;
    format = new_format;
    alloc();
    if (has_clip)
        clip = bounds();
}

void Image::set_color_key_rgb(const std::uint32_t& colour)
{
    // set_color_key() derives color_key_rgb back from the native key, which can have lost low
    // colour bits, so the exact colour is stored after it.
    set_color_key(format.from_rgb(colour));
    color_key_rgb = colour;
}

void Image::set_clip(const Rect* r)
{
    has_clip = r != nullptr;
    if (r != nullptr)
        clip = *r;
}

void Image::fill(std::uint32_t colour, const Rect* r)
{
    std::unique_ptr<UOpFillStd> op = context()->fill(colour);
    op->dst = this;
    op->dst_rect = r;
    apply(*op);
}

Rect Image::checked_lock_rect(const Rect* r) const
{
    // Empty rectangles pass: (5, 5, 5, 5) is valid in a 10 x 10 image. Left and top need no upper
    // test, since they may not exceed right and bottom, which have one.
    const Rect rect = r != nullptr ? *r : bounds();
    if (rect.left < 0 || rect.top < 0 || rect.right < rect.left || rect.bottom < rect.top || rect.right > width ||
        rect.bottom > height)
        detail::fail("Image::lock: rectangle outside the image");
    return rect;
}

// ---------------------------------------------------------------------------------------------------------------
// ImageRow

ImageRow::~ImageRow() { ImageRow::free(); }

std::unique_ptr<Image> ImageRow::clone()
{
    auto copy = std::make_unique<ImageRow>();
    copy->create(width, height, format);
    if (pixels != nullptr && width > 0 && height > 0) {
        Lock from(*this, nullptr, lock_read);
        Lock to(*copy, nullptr, lock_discard);
        // Each side steps by its own pitch and only pixel bytes are copied, because attached rows
        // can be padded: ten Rgb565 pixels in a 32-byte pitch copy 20 bytes.
        const std::size_t row_bytes = std::size_t(bytes_per_pixel(format.type)) * width;
        for (int y = 0; y < height; ++y)
            std::memcpy(to.buffer + std::ptrdiff_t(y) * to.pitch, from.buffer + std::ptrdiff_t(y) * from.pitch,
                        row_bytes);
    }
    // Every pixel is copied, transparent ones included, so the copy keeps the key to stay transparent where this
    // image is.
    if (has_color_key) {
        // Copied field by field, since set_color_key() would derive color_key_rgb anew and could
        // lose the exact colour.
        copy->has_color_key = true;
        copy->color_key = color_key;
        copy->color_key_rgb = color_key_rgb;
    }
    return copy;
}

void ImageRow::alloc()
{
    if (owns_pixels)
        delete[] pixels;
    // Cleared before the allocation, so that if new throws, no pointer to the deleted rows
    // remains.
    pixels = nullptr;
    owns_pixels = false;
    pitch = bytes_per_pixel(format.type) * width;
    pixels = new std::uint8_t[std::size_t(pitch) * std::size_t(height)]();
    owns_pixels = true;
}

// Attached rows are only forgotten, since the caller owns them. Size and format stay, and a second
// call finds nothing to delete.
void ImageRow::free()
{
    if (owns_pixels)
        delete[] pixels;
    pixels = nullptr;
    owns_pixels = false;
    has_color_key = false;
}

void ImageRow::lock(Lock& lock, const Rect* r, int mode)
{
    if (pixels == nullptr)
        detail::fail("Image::lock: the image has no pixels");
    const Rect rect = checked_lock_rect(r);
    lock.image = this;
    lock.mode = mode;
    lock.rect = rect;
    lock.pitch = pitch;
    // The offset is in bytes: with 4-byte pixels and a pitch of 40, a rectangle at (3, 2) starts
    // at 2 * 40 + 3 * 4 = 92.
    lock.buffer = pixels + std::ptrdiff_t(rect.top) * pitch + std::ptrdiff_t(rect.left) * bytes_per_pixel(format.type);
}

void ImageRow::unlock(Lock&) {}

void ImageRow::attach(int w, int h, const PelFmt& fmt, std::uint8_t* rows, int row_pitch)
{
    if (w < 0 || h < 0 || fmt.type < format_none || fmt.type > format_code12)
        detail::fail("ImageRow::attach: bad size or format");
    if (fmt.palette != nullptr && fmt.type != format_p8)
        detail::fail("ImageRow::attach: a palette needs the P8 format");
    if (static_cast<long long>(w) * bytes_per_pixel(fmt.type) > row_pitch || rows == nullptr)
        detail::fail("ImageRow::attach: rows too short");
    // Must run before pixels takes the new pointer, because it deletes owned rows and clears the
    // field.
    free();
    width = w;
    height = h;
    format = fmt;
    pixels = rows;
    pitch = row_pitch;
    owns_pixels = false;
    if (has_clip)
        clip = bounds();
}

} // namespace oxlin::g
