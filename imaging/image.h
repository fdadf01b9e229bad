#pragma once
// Software images: the abstract image the pixel operations work on, its scoped lock, and memory-backed rows.
//
// Storage belongs to the subclasses: ImageRow keeps its rows in memory; a texture surface can expose one level of a
// texture through the same lock/unlock pair. Pixels are reached only through scoped Image::Lock objects.
#include <cstdint>
#include <memory>

#include "imaging/pixel_format.h"

namespace oxlin::g {

// Right and bottom are exclusive.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

namespace detail {
// Throws oxlin::Exception with the message (the imaging layer's one way of reporting a caller error).
[[noreturn]] void fail(const char* message);
} // namespace detail

// The rectangle r cut to `area`: never inverted, and always placed inside `area` even when empty.
Rect clip_rect(const Rect& r, const Rect& area);

class ImageContext;
class Op;
class BOp;

class Image {
public:
    enum LockMode : int { lock_write = 0, lock_read = 1, lock_discard = 3 };

    // A scoped lock of a rectangle of pixels. The destructor unlocks when the lock holds a buffer, so an exception
    // thrown while pixels are locked still releases them.
    class Lock {
    public:
        Lock() = default;
        // Locks `r` (null: the whole image) of `img` in `lock_mode` at once.
        Lock(Image& img, const Rect* r, int lock_mode);
        virtual ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

        Image* image = nullptr;
        Rect rect;
        std::int32_t mode = lock_write;
        std::uint8_t* buffer = nullptr; // first pixel of rect; null while nothing is locked
        std::int32_t pitch = 0;         // bytes from one row to the next
    };

    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    // A copy of this image with its own storage and palette, no clip, and this image's colour key.
    virtual std::unique_ptr<Image> clone() = 0;
    virtual void alloc() = 0;
    virtual void free() = 0;
    // Fills `lock` for `r` (null: the whole image). Throws oxlin::Exception for a rectangle that is inverted or not
    // inside the image, or when the image has no storage.
    virtual void lock(Lock& lock, const Rect* r, int mode) = 0;
    virtual void unlock(Lock& lock) = 0;

    // Sets the key in this image's own layout (an index when paletted) and its 0x00RRGGBB form.
    virtual void set_color_key(std::uint32_t key);
    // Switches keying off; the stored key values stay.
    virtual void clear_color_key();
    // The raw stored value at (x, y): an index for paletted and P8 images, 0 for codes 0 and 10 to 12. Throws
    // oxlin::Exception outside the image.
    virtual std::uint32_t get_pixel(int x, int y);
    virtual Rect* get_rect(Rect* out) const;
    // Bounding box of the pixels that differ from the stored key (alpha not 0 for Rgba8888; X bits ignored). The
    // key is used whether keying is on or not. (0, 0, 0, 0) when nothing counts; `out` untouched for code 0.
    virtual void opaque_bounds(Rect* out);
    // The one operation factory of the process.
    virtual ImageContext* context() const;

    // Gives the image a size, a format (deep copy of the palette) and fresh storage, dropping the colour key and
    // resetting an active clip to the whole image. Throws oxlin::Exception for a negative or oversized size, or a
    // palette on a format other than P8, before anything changes.
    void create(int new_width, int new_height, const PelFmt& new_format);
    // Key from a colour laid out as 0xAARRGGBB: the nearest index when paletted, else the native pixel; the colour
    // itself is kept as color_key_rgb.
    void set_color_key_rgb(const std::uint32_t& colour);
    // Restricts operations on this image as destination to `r`; null removes the clip.
    void set_clip(const Rect* r);

    // The whole image.
    Rect bounds() const { return Rect{0, 0, width, height}; }

    // Pixel operation entry points.
    // Sets `r` (null: the whole image) to a colour in this image's own layout.
    void fill(std::uint32_t colour, const Rect* r = nullptr);
    // Runs an operation on this image: defaults and clips its rectangle, then dispatches on this image's format.
    void apply(Op& op);
    // Runs a source operation: clips the destination rectangle, keeps the source rectangle in step, fills in the
    // operation's fields and applies it.
    void apply_with_source(const Rect& dst_rect, Image& src, const Rect* src_rect, BOp& op);
    // Calls the operation's slot for this image's format, without touching its rectangle.
    void dispatch(Op& op);
    // Copies `src_rect` of `src` (null: the whole source) with its top-left pixel at (x, y), converting every pixel
    // to this image's layout and skipping the source's key-coloured pixels when it has a colour key.
    void assign(int x, int y, Image& src, const Rect* src_rect = nullptr);
    // Makes this image a copy of `source` (which may be this image) at new_width x new_height, by the resampling
    // filter `filter` (see resample.h), in the source's format and palette. At the source's own size the copy is
    // exact and takes the source's colour key too. Throws oxlin::Exception, before this image changes, for a
    // missing source, for a size outside 1 to 32767 on either side when the size changes, and ("NOT IMPLEMENTED")
    // for an exact copy of a keyed image outside the RGB layouts (same size, or in place).
    void resize(Image* source, int new_width, int new_height, int filter);

    std::int32_t width = 0;
    std::int32_t height = 0;
    PelFmt format;
    bool has_color_key = false;
    std::uint32_t color_key_rgb = 0; // 0x00RRGGBB
    std::uint32_t color_key = 0;     // native layout, or index
    bool has_clip = false;
    Rect clip;

protected:
    // The rectangle a lock of `r` covers (null: the whole image); throws when it is not inside the image.
    Rect checked_lock_rect(const Rect* r) const;
};

// An image whose rows lie in ordinary memory, packed (pitch = bytes per pixel x width) unless attached.
class ImageRow : public Image {
public:
    ImageRow() = default;
    ImageRow(int w, int h, const PelFmt& fmt) { create(w, h, fmt); }
    ~ImageRow() override;

    std::unique_ptr<Image> clone() override;
    void alloc() override;
    void free() override;
    void lock(Lock& lock, const Rect* r, int mode) override;
    void unlock(Lock& lock) override;

    // Takes rows the caller owns (and keeps alive) with any pitch of at least one row's bytes.
    void attach(int w, int h, const PelFmt& fmt, std::uint8_t* rows, int row_pitch);

    std::uint8_t* pixels = nullptr;
    std::int32_t pitch = 0;
    bool owns_pixels = false;
};

} // namespace oxlin::g
