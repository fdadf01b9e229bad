/*
 * Draws one image inside a spot from the settings left by the setters. Each draw works out the
 * position first, puts a tint on the graphics if there is one, draws either scaled or cropped, and
 * then takes the tint off again.
 */
#include "oxlin_kite/gui/controls/image_spot.h"

#include <algorithm>

#include "appframework/image/graphics.h"

namespace oxlin::kite {

ImageSpot::ImageSpot() = default;
ImageSpot::~ImageSpot() = default;

void ImageSpot::set_image(const std::shared_ptr<Kite::Image>& image)
{
    image_ = image;
    base_image_ = image;
}

math::Dimensions2<int> ImageSpot::image_dimensions() const
{
    return image_ ? math::Dimensions2<int>(image_->GetWidth(), image_->GetHeight()) : math::Dimensions2<int>();
}

void ImageSpot::set_source_rect(int x, int y, int width, int height)
{
    source_rect_ = Kite::Rect(x, y, width, height);
    has_source_rect_ = true;
}

Kite::Rect ImageSpot::source_rect() const
{
    if (has_source_rect_)
        return source_rect_;
    const math::Dimensions2<int> size = image_dimensions();
    return Kite::Rect(0, 0, size.width, size.height);
}

void ImageSpot::on_draw(Kite::Graphics* g)
{
    if (!image_)
        return;
    const int iw = image_->GetWidth();
    const int ih = image_->GetHeight();
    const math::Dimensions2<int> size = dimensions();
    int x = rect().left;
    int y = rect().top;
    if (centered_) {
        // Half the free space goes on each side: a 40 pixel wide image in a 100 pixel wide spot
        // starts 30 pixels in.
        x = rect().left + (size.width - iw) / 2;
        y = rect().top + (size.height - ih) / 2;
    }
    const Kite::Color saved_color = g->GetColor();
    const bool saved_colorize = g->GetColorizeImages();
    // White means no tint: the graphics is then left alone, and whatever colour and colourising
    // the caller set stay in force.
    const bool tinted = color_ != Kite::Color::White;
    if (tinted) {
        g->SetColor(color_);
        g->SetColorizeImages(true);
    }
    if (scale_ != 1) {
        // The image keeps its centre.
        const float fw = static_cast<float>(iw);
        const float fh = static_cast<float>(ih);
        // Half the size lost by scaling is added to the corner. A 40 pixel wide image at scale 0.5
        // moves in by 10 and is drawn 20 wide, so its middle stays at 20. This branch does not
        // crop to the spot.
        const Kite::Rect dest(x + static_cast<int>((1 - scale_) * fw * 0.5f + 0.5f),
                              y + static_cast<int>((1 - scale_) * fh * 0.5f + 0.5f),
                              static_cast<int>(fw * scale_ + 0.5f), static_cast<int>(fh * scale_ + 0.5f));
        g->DrawImageMirror(image_.get(), dest, Kite::Rect(0, 0, iw, ih), mirrored_);
    } else {
        // The spot's size crops the image.
        g->DrawImageMirror(image_.get(), x, y, Kite::Rect(0, 0, std::min(size.width, iw), std::min(size.height, ih)),
                           mirrored_);
    }
    if (tinted) {
        g->SetColor(saved_color);
        g->SetColorizeImages(saved_colorize);
    }
}

} // namespace oxlin::kite
