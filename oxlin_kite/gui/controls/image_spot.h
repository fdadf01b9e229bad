#pragma once
// The spot that shows one image in its rectangle: at the corner or centred, cropped by the spot's size, or scaled
// about the image's centre, mirrored and tinted.
#include <memory>

#include "appframework/base/color.h"
#include "appframework/base/rect.h"
#include "oxlin_kite/gui/controls/basic_spot.h"

namespace Kite {
class Image;
}

namespace oxlin::kite {

class ImageSpot : public BasicSpot {
public:
    ImageSpot();
    ~ImageSpot() override;

    // Stores the image as the image and as the base image.
    void set_image(const std::shared_ptr<Kite::Image>& image);
    const std::shared_ptr<Kite::Image>& image() const { return image_; }
    const std::shared_ptr<Kite::Image>& base_image() const { return base_image_; }
    // (0, 0) without an image.
    math::Dimensions2<int> image_dimensions() const;
    // Kept for the owners that read it; drawing does not use it.
    void set_source_rect(int x, int y, int width, int height);
    void clear_source_rect() { has_source_rect_ = false; }
    // The source rectangle when set, else the whole image.
    Kite::Rect source_rect() const;
    void set_centered(bool centered) { centered_ = centered; }
    bool is_centered() const { return centered_; }
    const Kite::Color& color() const { return color_; }
    void set_color(const Kite::Color& color) { color_ = color; }
    float scale() const { return scale_; }
    void set_scale(float scale) { scale_ = scale; }
    void set_mirrored(bool mirrored) { mirrored_ = mirrored; }
    bool is_mirrored() const { return mirrored_; }

protected:
    void on_draw(Kite::Graphics* g) override;

private:
    std::shared_ptr<Kite::Image> image_;
    std::shared_ptr<Kite::Image> base_image_;
    Kite::Rect source_rect_;
    bool has_source_rect_ = false;
    bool centered_ = false;
    Kite::Color color_{255, 255, 255, 255};
    float scale_ = 1;
    bool mirrored_ = false;
};

} // namespace oxlin::kite
