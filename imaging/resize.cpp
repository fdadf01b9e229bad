#include <memory>
#include <optional>

#include "imaging/image.h"
#include "imaging/resample.h"
#include "oxlin/core/exception.h"

namespace oxlin::g {

namespace {

// `to` becomes an exact copy of `from` at its size: the format, the colour key and every pixel. Pixels the source
// skips as key-coloured receive the key from a fill first. The fill exists for the RGB layouts only, so a keyed
// source of another layout is refused before `to` is touched.
void copy_image(Image& to, Image& from)
{
    const bool keyed = from.has_color_key;
    if (keyed && (from.format.palette != nullptr || !is_rgb_code(from.format.type)))
        oxlin::throw_not_implemented();
    to.create(from.width, from.height, from.format);
    if (keyed) {
        to.fill(from.color_key);
        to.has_color_key = true;
        to.color_key = from.color_key;
        to.color_key_rgb = from.color_key_rgb;
    }
    to.assign(0, 0, from);
}

bool resize_side_ok(int side) { return side >= 1 && side <= resample_max_side; }

} // namespace

void Image::resize(Image* source, int new_width, int new_height, int filter)
{
    if (source == nullptr)
        detail::fail("Image::resize: no source image");
    if (new_width == source->width && new_height == source->height) {
        if (source != this)
            copy_image(*this, *source);
        return;
    }
    if (!resize_side_ok(new_width) || !resize_side_ok(new_height) || !resize_side_ok(source->width) ||
        !resize_side_ok(source->height))
        detail::fail("Image::resize: image side outside 1 to 32767");

    // In place, the old pixels are read from a copy, since create releases them.
    std::unique_ptr<ImageRow> temporary;
    Image* from = source;
    if (source == this) {
        temporary = std::make_unique<ImageRow>();
        copy_image(*temporary, *this);
        from = temporary.get();
    }

    create(new_width, new_height, from->format);
    // This image is locked first and released first.
    std::optional<Lock> to;
    std::optional<Lock> read;
    to.emplace(*this, nullptr, lock_discard);
    read.emplace(*from, nullptr, lock_read);
    if (from->has_color_key)
        resample_keyed(new_width, new_height, filter, *to, *read, from->color_key, format, *from);
    else
        resample_plain(new_width, new_height, filter, *to, *read, from->color_key, format, *from);
    to.reset();
    read.reset();
}

} // namespace oxlin::g
