/*
 * Composes the level picture of a storage unit pixel by pixel and draws it over the unit's own
 * picture. The constructor turns content and mask into private ARGB copies, so later rebuilds no
 * longer need the source images. rebuild() joins the two copies for the current fill; it runs once
 * at construction and then from set_fill(), while draw() only puts out finished pictures.
 */
#include "game/vira/change_capacity_object.h"

#include <algorithm>
#include <vector>

#include "appframework/image/graphics.h"
#include "appframework/image/image.h"

namespace oxlin::brackenfold {

namespace {

// A pixel-exact copy (no blending onto the empty picture).
void copy_into(Kite::MemoryImage& target, Kite::Image* source)
{
    // A null source counts as 0 by 0: as content it leaves no pixels to fill, as mask it lets
    // nothing through.
    const int w = source ? source->GetWidth() : 0;
    const int h = source ? source->GetHeight() : 0;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Kite::Color c = source->GetPixel(x, y);
            px[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint32_t>(c.alpha & 0xFF) << 24 | static_cast<std::uint32_t>(c.red & 0xFF) << 16 |
                static_cast<std::uint32_t>(c.green & 0xFF) << 8 | static_cast<std::uint32_t>(c.blue & 0xFF);
        }
    target.SetBits(px.data(), w, h, true);
}

} // namespace

ChangeCapacityObject::ChangeCapacityObject(const std::shared_ptr<Kite::Image>& back_picture, Kite::Image* content,
                                           Kite::Image* mask, std::int32_t progress_height)
    : back_picture_(back_picture), progress_height_(progress_height)
{
    copy_into(content_image_, content);
    copy_into(mask_image_, mask);
    picture_size_ = math::Dimensions2<int>(mask_image_.GetWidth(), mask_image_.GetHeight());
    // Fill 0 is built at once, so the fill picture exists before the first set_fill().
    rebuild();
}

void ChangeCapacityObject::set_fill(float fill)
{
    if (fill == fill_)
        return;
    fill_ = std::clamp(fill, 0.0f, 1.0f);
    rebuild();
}

void ChangeCapacityObject::rebuild()
{
    ++rebuilds_;
    const int w = content_image_.GetWidth();
    const int h = content_image_.GetHeight();
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h, 0u);
    // The row on which the content's top row sits, rounded to the nearest. With a progress height
    // of 40, fill 0.25 gives 30.5 and so row 30, and fill 1 gives row 0. Fill 0 gives 40, the
    // progress height itself, which the test below takes as empty; a fill of 0.01 also rounds to
    // 40 and shows nothing yet.
    const auto line = static_cast<std::int64_t>((1.0f - fill_) * static_cast<float>(progress_height_) + 0.5f);
    if (line != progress_height_ && line < h && w > 0) {
        const std::int64_t first = std::max<std::int64_t>(line, 0);
        const std::uint32_t* content = content_image_.GetBits();
        const int mw = mask_image_.GetWidth();
        const int mh = mask_image_.GetHeight();
        const std::uint32_t* mask = mw > 0 && mh > 0 ? mask_image_.GetBits() : nullptr;
        // A fill line above the picture (a negative progress height) would read beyond the content.
        const std::int64_t last = std::min<std::int64_t>(h, static_cast<std::int64_t>(h) + line);
        for (std::int64_t y = first; y < last; ++y)
            for (int x = 0; x < w; ++x) {
                // The content's row y - line sits on row y; the mask stays fixed to the unit and lets nothing
                // through beyond its own size.
                const std::uint32_t c = content[static_cast<std::size_t>(y - line) * w + x];
                std::uint32_t mask_alpha = 0;
                if (mask && x < mw && y < mh)
                    mask_alpha = mask[static_cast<std::size_t>(y) * mw + x] >> 24;
                // Content and mask alpha multiply, while the colour stays as it is: 200 under a
                // mask alpha of 128 gives 100.
                const auto alpha = static_cast<std::uint32_t>(
                    static_cast<float>(c >> 24) * (static_cast<float>(mask_alpha) / 255.0f) + 0.5f);
                out[static_cast<std::size_t>(y) * w + x] = (c & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24);
            }
    }
    fill_picture_.SetBits(out.data(), w, h, true);
}

void ChangeCapacityObject::draw(Kite::Graphics* graphics)
{
    if (!graphics)
        return;
    if (back_picture_)
        graphics->DrawImage(back_picture_.get(), position_.x, position_.y);
    graphics->DrawImage(&fill_picture_, position_.x, position_.y);
}

} // namespace oxlin::brackenfold
