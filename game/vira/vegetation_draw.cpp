// How a plant looks on its ridge: its picture, the red overlay that grows over it in the last quarter of a hunger
// period, its products, the water pot while it is hungry, and (for placing products) its node points.
#include <cstdint>

#include "appframework/base/color.h"
#include "appframework/image/graphics.h"
#include "appframework/image/memory_image.h"
#include "game/vira/vegetation.h"
#include "game/vira/ridge.h"
#include "kite_base/config/config_values.h"
#include "oxlin_kite/gui/skins/skin.h"

namespace oxlin::brackenfold {

namespace {

// Each node point is marked with a white cross of 3 x 3 pixels.
void draw_marker(Kite::Graphics* graphics, const math::Point2<int>& point)
{
    graphics->FillRect(point.x - 1, point.y, 3, 1);
    graphics->FillRect(point.x, point.y - 1, 1, 3);
}

} // namespace

std::shared_ptr<Kite::MemoryImage> make_wither_image(Kite::Image* picture)
{
    auto image = std::make_shared<Kite::MemoryImage>();
    if (!picture)
        return image;
    const int width = picture->GetWidth();
    const int height = picture->GetHeight();
    image->Create(width, height);
    {
        Kite::Graphics graphics(image.get());
        graphics.DrawImage(picture, 0, 0);
    }
    std::uint32_t* bits = image->GetBits();
    if (!bits)
        return image;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i)
        bits[i] = (bits[i] & 0xFF000000u) | 0x00FF0000u;
    image->BitsChanged();
    return image;
}

void Vegetation::draw_wither_overlay(Kite::Graphics* graphics, const math::Point2<int>& at)
{
    if (!(hunger_period_ > 0))
        return;
    const float h = hunger_time_left_ / hunger_period_;
    float v = ((1.0f - h) - 0.75f) * 3.0f;
    if (v <= 0) {
        wither_image_.reset();
        return;
    }
    if (v > 1.0f)
        v = 1.0f;
    if (!wither_image_)
        wither_image_ = make_wither_image(picture_.get());
    const int alpha = static_cast<int>(v * 255.0f);
    // Through the graphics, so the overlay lies on the plant wherever the plant is drawn (field or shop).
    const Kite::Color previous_color = graphics->GetColor();
    const bool previous_colorize = graphics->GetColorizeImages();
    graphics->SetColorizeImages(true);
    graphics->SetColor(Kite::Color(255, 255, 255, alpha));
    graphics->DrawImage(wither_image_.get(), at.x, at.y);
    graphics->SetColor(previous_color);
    graphics->SetColorizeImages(previous_colorize);
}

void Vegetation::draw(Kite::Graphics* graphics)
{
    if (!graphics)
        return;
    const math::Point2<int> at = origin();
    if (!picture_ && !name_.empty())
        picture_ = kite::get_skin().image("root/vegetations/" + name_);
    if (picture_) {
        graphics->DrawImage(picture_.get(), at.x, at.y);
        draw_wither_overlay(graphics, at);
    }
    products_.draw(graphics, at);
    if (hungry_ && ridge_) {
        if (!waterpot_image_)
            waterpot_image_ = kite::get_skin().image("root/waterpot");
        if (waterpot_image_)
            graphics->DrawImage(waterpot_image_.get(), ridge_->position().x - waterpot_image_->GetWidth() / 2,
                                ridge_->position().y - waterpot_image_->GetHeight() / 2);
    }
    if (kite::settings::product_placement.get()) {
        const Kite::Color previous = graphics->GetColor();
        graphics->SetColor(Kite::Color(255, 255, 255, 255));
        for (const auto& node : products_.nodes())
            draw_marker(graphics, at + math::Vector2<int>(node->offset.x, node->offset.y));
        graphics->SetColor(previous);
    }
}

std::shared_ptr<Kite::Image> Vegetation::image() const
{
    if (picture_ || name_.empty())
        return picture_;
    return kite::get_skin().image("root/vegetations/" + name_);
}

} // namespace oxlin::brackenfold
